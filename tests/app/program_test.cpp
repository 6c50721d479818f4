// The program itself, run as a child process.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <regex>

#include "support/child_process.h"
#include "support/tmpdir.h"

namespace {

// Runs the built program as a child with the real clock and a given standard input, then checks
// its exit code, output, duration and working directory. The tests take the time before and after
// run_vt, and expect_time_line requires the printed time to lie between the two.
const std::string kProgram = DZ_BINARY_DIR "/varnoke-telsira";

int seconds_of_day(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

// stdout is a line break and "hh:mm:ss" between the two moments.
void expect_time_line(const std::string& out, std::time_t before, std::time_t after) {
  std::smatch m;
  // regex_match must cover the whole output, so even a line break at the end fails.
  ASSERT_TRUE(std::regex_match(out, m, std::regex("\n([0-9]{2}):([0-9]{2}):([0-9]{2})"))) << "[" << out << "]";
  int s = std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
  int lo = seconds_of_day(before), hi = seconds_of_day(after);
  // Example across midnight: from 23:59:58 (86398) to 00:00:03 (3), both 86399 and 1 pass, but
  // 43200 does not.
  if (lo <= hi) EXPECT_TRUE(s >= lo && s <= hi) << out;
  else EXPECT_TRUE(s >= lo || s <= hi) << out;  // across midnight
}

struct ProgramRun {
  dztest::ChildResult result;
  double seconds;
};

ProgramRun run_vt(const std::vector<std::string>& args, const std::string& cwd, const std::string& input) {
  std::vector<std::string> argv{kProgram};
  argv.insert(argv.end(), args.begin(), args.end());
  // A steady clock keeps changes of the system time out of the duration.
  auto t0 = std::chrono::steady_clock::now();
  dztest::ChildResult r = dztest::run_program(argv, cwd, input);
  return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()};
}

TEST(Program, KeyEndsTheRunAtOnce) {
  const std::vector<std::vector<std::string>> arg_sets = {
      {},
      {"one", "two", "three"},
      {"//INFO", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "//F:20"},
  };
  for (const auto& args : arg_sets) {
    dztest::TmpDir cwd;
    std::time_t before = std::time(nullptr);
    ProgramRun r = run_vt(args, cwd.path(), "k");
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(r.result.err, "");
    expect_time_line(r.result.out, before, after);
    // Well under the ten-second wait, so a run that missed the key fails.
    EXPECT_LT(r.seconds, 5.0);
    EXPECT_TRUE(cwd.entries().empty());  // no file touched
  }
}

// End of input is not a key, so the wait runs its full length.
TEST(Program, ClosedInputEndsAfterTenSeconds) {
  dztest::TmpDir cwd;
  std::time_t before = std::time(nullptr);
  ProgramRun r = run_vt({}, cwd.path(), "");
  std::time_t after = std::time(nullptr);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  expect_time_line(r.result.out, before, after);
  EXPECT_GE(r.seconds, 9.9);
  EXPECT_LT(r.seconds, 15.0);
  EXPECT_TRUE(cwd.entries().empty());
}

}  // namespace
