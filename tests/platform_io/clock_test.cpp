/*
 * Checks a fake clock that moves only when a test moves it, and the real clock, which is reached
 * by installing a null pointer. Tests that swap the installed clock keep the pointer set_clock
 * returns and hand it back at the end. The real clock's readings differ from run to run, so they
 * are checked by shape and range.
 */
#include <gtest/gtest.h>


#include "platform/os/clock.h"
#include "support/fake_clock.h"

namespace {

// True when `s` has the shape of `pattern`, where '9' stands for a digit.
bool shaped(const std::string& s, const std::string& pattern) {
  // Equal lengths keep pattern[i] in range in the loop.
  if (s.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (pattern[i] == '9' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != pattern[i]) return false;
  return true;
}

TEST(FakeClock, ShowsItsTimeAndMovesOnlyWhenAdvanced) {
  // The text drops the fraction: 9.75 seconds show as 09, and 19.75 after the sleep as 19.
  dztest::FakeClock c(14 * 3600 + 5 * 60 + 9.75, "03/04/27");
  EXPECT_EQ(c.time_of_day(), "14:05:09");
  EXPECT_DOUBLE_EQ(c.seconds(), 14 * 3600 + 5 * 60 + 9.75);
  EXPECT_EQ(c.date(), "03/04/27");
  double m = c.monotonic();
  EXPECT_EQ(c.time_of_day(), "14:05:09");
  c.sleep(10);
  EXPECT_EQ(c.time_of_day(), "14:05:19");
  EXPECT_DOUBLE_EQ(c.monotonic(), m + 10);
  c.advance(-5);  // time never goes back
  EXPECT_DOUBLE_EQ(c.monotonic(), m + 10);
}

TEST(FakeClock, WrapsAtMidnight) {
  dztest::FakeClock c(86400 - 5);
  EXPECT_EQ(c.time_of_day(), "23:59:55");
  // 86395 + 10 = 86405, which is 5 seconds into the next day.
  c.sleep(10);
  EXPECT_EQ(c.time_of_day(), "00:00:05");
  EXPECT_DOUBLE_EQ(c.seconds(), 5);
}

TEST(Clock, InstallingAFakeReplacesTheRealOne) {
  auto old = plat::set_clock(std::make_unique<dztest::FakeClock>(3600));
  EXPECT_EQ(plat::clock().time_of_day(), "01:00:00");
  plat::clock().sleep(3600 * 5);  // returns at once
  EXPECT_EQ(plat::clock().time_of_day(), "06:00:00");
  plat::set_clock(std::move(old));
}

TEST(RealClock, FormatsLocalTimeAndDate) {
  auto old = plat::set_clock(nullptr);  // the real clock
  // Fetched after the swap, since an earlier reference would name the replaced clock.
  plat::Clock& c = plat::clock();
  std::string t = c.time_of_day();
  ASSERT_TRUE(shaped(t, "99:99:99")) << t;
  EXPECT_LT(std::stoi(t.substr(0, 2)), 24);
  EXPECT_LT(std::stoi(t.substr(3, 2)), 60);
  EXPECT_LT(std::stoi(t.substr(6, 2)), 60);
  std::string d = c.date();
  ASSERT_TRUE(shaped(d, "99/99/99")) << d;
  EXPECT_GE(std::stoi(d.substr(0, 2)), 1);
  EXPECT_LE(std::stoi(d.substr(0, 2)), 12);
  EXPECT_GE(std::stoi(d.substr(3, 2)), 1);
  EXPECT_LE(std::stoi(d.substr(3, 2)), 31);
  double s = c.seconds();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
  // The time of day and the seconds tell the same time (unless a second
  // boundary passed between the two reads).
  t = c.time_of_day();
  int hms = std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(3, 2)) * 60 + std::stoi(t.substr(6, 2));
  // "14:05:09" gives 50709, while seconds() may carry a fraction; the tolerance covers that and a
  // second boundary.
  EXPECT_NEAR(hms, c.seconds(), 2.0);
  plat::set_clock(std::move(old));
}

TEST(RealClock, SleepsAndMeasuresMonotonically) {
  auto old = plat::set_clock(nullptr);
  plat::Clock& c = plat::clock();
  double a = c.monotonic();
  c.sleep(0.05);
  double b = c.monotonic();
  EXPECT_GE(b - a, 0.049);
  EXPECT_LT(b - a, 2.0);
  c.sleep(-1);  // nothing to sleep
  EXPECT_GE(c.monotonic(), b);
  plat::set_clock(std::move(old));
}

}  // namespace
