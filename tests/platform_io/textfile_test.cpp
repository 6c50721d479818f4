#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <vector>

#include "platform/textfile.h"
#include "support/child_process.h"
#include "support/tmpdir.h"

namespace {

namespace tf = plat::textfile;

TEST(TextFile, CreateWriteCloseRead) {
  dztest::TmpDir dir;
  std::string p = dir.file("log.htm");
  EXPECT_FALSE(tf::exists(p));
  int h = tf::create(p);
  ASSERT_GT(h, 0);
  EXPECT_EQ(tf::last_error(), 0);
  EXPECT_EQ(tf::write(h, "<HTML>\r\n"), 8);
  EXPECT_EQ(tf::write(h, "line\r\n"), 6);
  EXPECT_TRUE(tf::close(h));
  EXPECT_TRUE(tf::exists(p));
  EXPECT_EQ(tf::read_all(p).value_or("?"), "<HTML>\r\nline\r\n");

  // Creating again empties the file.
  h = tf::create(p);
  ASSERT_GT(h, 0);
  EXPECT_TRUE(tf::close(h));
  EXPECT_EQ(tf::read_all(p).value_or("?"), "");
}

TEST(TextFile, OpenSeekToEndAndAppend) {
  dztest::TmpDir dir;
  std::string p = dir.file("a.txt");
  dztest::write_bytes(p, "one\r\n");
  int h = tf::open(p);
  ASSERT_GT(h, 0);
  EXPECT_EQ(tf::seek_end(h), 5);
  tf::write(h, "two\r\n");
  tf::close(h);
  h = tf::open_append(p);
  ASSERT_GT(h, 0);
  tf::write(h, "three");
  tf::close(h);
  EXPECT_EQ(dztest::read_bytes(p), "one\r\ntwo\r\nthree");
}

TEST(TextFile, HandlesAreAboveZeroAndDistinct) {
  dztest::TmpDir dir;
  int a = tf::create(dir.file("a"));
  int b = tf::create(dir.file("b"));
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  tf::write(a, "A");
  tf::write(b, "B");
  tf::close(a);
  tf::close(b);
  EXPECT_EQ(dztest::read_bytes(dir.file("a")), "A");
  EXPECT_EQ(dztest::read_bytes(dir.file("b")), "B");
  // A closed handle is no longer a file.
  EXPECT_FALSE(tf::close(a));
  EXPECT_EQ(tf::last_error(), 6);
  EXPECT_EQ(tf::write(a, "x"), 0);
  EXPECT_EQ(tf::seek_end(0), -1);
}

TEST(TextFile, FailuresGiveMinusOneAndTheLastError) {
  dztest::TmpDir dir;
  struct Case {
    std::string what, path;
    int error;
  } cases[] = {
      {"missing file", dir.file("none.txt"), 2},
      {"missing folder", dir.file("nodir/none.txt"), 3},
      {"a folder", dir.path(), 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tf::open(c.path), -1) << c.what;
    EXPECT_EQ(tf::last_error(), c.error) << c.what;
    EXPECT_EQ(tf::open_append(c.path), -1) << c.what;
    EXPECT_EQ(tf::last_error(), c.error) << c.what;
  }
  EXPECT_FALSE(tf::read_all(dir.file("none.txt")).has_value());
  EXPECT_EQ(tf::last_error(), 2);
  EXPECT_EQ(tf::create(dir.file("nodir/x.txt")), -1);
  EXPECT_EQ(tf::last_error(), 3);
  int h = tf::create(dir.file("ok.txt"));
  EXPECT_EQ(tf::last_error(), 0);  // success clears it
  tf::close(h);
}

TEST(TextFile, AccessDeniedIsFive) {
  if (geteuid() == 0) GTEST_SKIP() << "root may open any file";
  dztest::TmpDir dir;
  std::string p = dir.file("ro.txt");
  dztest::write_bytes(p, "x");
  chmod(p.c_str(), 0400);
  EXPECT_EQ(tf::open(p), -1);
  EXPECT_EQ(tf::last_error(), 5);
}

TEST(TextFile, CreateNewOnlyWhenNoFileExists) {
  dztest::TmpDir dir;
  std::string p = dir.file("new.txt");
  int h = tf::create_new(p);
  ASSERT_GT(h, 0);
  tf::write(h, "first");
  tf::close(h);
  EXPECT_EQ(tf::create_new(p), -1);
  EXPECT_EQ(tf::last_error(), 80);
  EXPECT_EQ(dztest::read_bytes(p), "first");  // left as it was
}

TEST(TextFile, BackslashPathsAreMapped) {
  dztest::TmpDir dir;
  std::string sys = dir.path() + "\\sub.txt";
  int h = tf::create(sys);
  ASSERT_GT(h, 0);
  tf::write(h, "mapped");
  tf::close(h);
  EXPECT_EQ(dztest::read_bytes(dir.file("sub.txt")), "mapped");
  EXPECT_TRUE(tf::exists(sys));
}

// Several processes append lines to one file at once: every line lands
// whole at the end, none overwrites another.
TEST(TextFile, TwoProcessesAppendingLandAtTheEnd) {
  dztest::TmpDir dir;
  std::string p = dir.file("shared.log");
  dztest::write_bytes(p, "HEADER\r\n");
  constexpr int kProcs = 4, kLines = 200;
  std::vector<std::unique_ptr<dztest::ChildProcess>> kids;
  for (int k = 0; k < kProcs; ++k) {
    kids.push_back(std::make_unique<dztest::ChildProcess>([&, k](dztest::ChildProcess& self) {
      int h = tf::open_append(p);
      if (h <= 0) return 1;
      self.await();  // start together
      for (int i = 0; i < kLines; ++i) {
        std::string line = "P" + std::to_string(k) + " L" + std::to_string(i) + " " + std::string(40, 'x') + "\r\n";
        if (tf::write(h, line) != static_cast<std::int64_t>(line.size())) return 2;
      }
      tf::close(h);
      return 0;
    }));
  }
  for (auto& c : kids) c->send("go");
  for (auto& c : kids) EXPECT_EQ(c->wait(), 0);

  std::string text = dztest::read_bytes(p);
  ASSERT_EQ(text.substr(0, 8), "HEADER\r\n");
  std::istringstream in(text.substr(8));
  std::map<std::string, int> seen;
  std::string line;
  int lines = 0;
  // A whole line: "P<k> L<i> " then 40 x and CR, nothing else.
  auto whole = [](const std::string& l) {
    std::size_t sp = l.find(' ', 3);
    return l.size() > 4 && l[0] == 'P' && l[2] == ' ' && l[3] == 'L' && sp != std::string::npos &&
           l.substr(sp + 1) == std::string(40, 'x') + "\r";
  };
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_TRUE(whole(line)) << line;
    ++seen[line];
  }
  EXPECT_EQ(lines, kProcs * kLines);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcs * kLines));
}

}  // namespace
