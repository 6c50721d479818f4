// Reports whose error log is not a plain file: a symbolic link, a dangling
// link, a folder, a FIFO (with no reader, or with a filled pipe that another
// process holds open), a device; and a log in a folder whose name holds a
// backslash. Each report runs in a child, bounded in time, and must end
// with exit code 1 and leave every other file as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/child_process.h"
#include "support/report_support.h"
#include "support/tmpdir.h"

namespace {

using dztest::ChildResult;

const char* const kMessage = "Error BASE/1003  Variable does not exist: NOSUCH";
constexpr double kLimit = 20;  // seconds a report may take before it counts as hung

std::string runtime_box() { return std::string("Runtime Error\n") + kMessage + "\n\nError Details:\n"; }
std::string error_box(const std::string& name) { return "Error\nCan`t open errorlog file " + name + "\n"; }
std::string one_record() { return dztest::log_record("01/01/27", "12:00:00", kMessage, {""}); }

struct Timed {
  ChildResult result;
  double seconds;
};

// A report raised in the procedure FAILS, with the log at `log`.
Timed report(const std::string& log) {
  auto t0 = std::chrono::steady_clock::now();
  ChildResult r = dztest::run_child(
      [&] {
        dztest::start_reporting(log);
        plat::FrameGuard frame("FAILS", 3);
        plat::fail(dztest::test_error());
      },
      kLimit);
  return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()};
}

// A child that fills the FIFO's pipe and holds it open until told.
std::unique_ptr<dztest::ChildProcess> fill_and_hold(const std::string& fifo) {
  auto child = std::make_unique<dztest::ChildProcess>([fifo](dztest::ChildProcess& self) {
    int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return 1;
    char block[4096] = {};
    while (write(fd, block, sizeof block) > 0) {
    }
    if (errno != EAGAIN) return 2;
    self.reply("full");
    self.await(6 * kLimit);  // held open for as long as the reports may take
    close(fd);
    return 0;
  });
  if (child->receive(10) != "full") return nullptr;
  return child;
}

class HostileLogTest : public ::testing::Test {
 protected:
  std::string log() const { return dir.file("ErrorLog.htm"); }
  // Two reports in a row: each shows the "Error" box with the path tried,
  // then the "Runtime Error" box, and ends at once with exit code 1.
  void expect_unopenable(const std::string& what) {
    for (int i = 0; i < 2; ++i) {
      Timed t = report(log());
      EXPECT_FALSE(t.result.timed_out) << what;
      EXPECT_LT(t.seconds, 10) << what;
      EXPECT_EQ(t.result.exit_code, 1) << what;
      EXPECT_EQ(t.result.err, error_box(log()) + runtime_box()) << what;
    }
  }
  dztest::TmpDir dir;
};

TEST_F(HostileLogTest, ALinkIsNotFollowed) {
  const std::string other = dir.file("other.htm");
  dztest::write_bytes(other, "someone else's file");
  ASSERT_EQ(symlink(other.c_str(), log().c_str()), 0);
  expect_unopenable("a link to a file");
  EXPECT_EQ(dztest::read_bytes(other), "someone else's file");
}

TEST_F(HostileLogTest, ADanglingLinkIsNotFollowed) {
  const std::string target = dir.file("made-through-the-link.htm");
  ASSERT_EQ(symlink(target.c_str(), log().c_str()), 0);
  expect_unopenable("a dangling link");
  struct stat st;
  EXPECT_NE(lstat(target.c_str(), &st), 0);  // nothing made through the link
  EXPECT_EQ(lstat(log().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(HostileLogTest, AFolderIsNoLog) {
  ASSERT_EQ(mkdir(log().c_str(), 0700), 0);
  expect_unopenable("a folder");
}

TEST_F(HostileLogTest, AFifoWithNoReaderIsNoLog) {
  ASSERT_EQ(mkfifo(log().c_str(), 0600), 0);
  expect_unopenable("a FIFO with no reader");
}

TEST_F(HostileLogTest, AFifoWithAFilledPipeDoesNotHangTheReport) {
  ASSERT_EQ(mkfifo(log().c_str(), 0600), 0);
  std::unique_ptr<dztest::ChildProcess> holder = fill_and_hold(log());
  ASSERT_NE(holder, nullptr);
  expect_unopenable("a FIFO whose pipe is full");
  holder->send("done");
  EXPECT_EQ(holder->wait(), 0);
}

TEST_F(HostileLogTest, ADeviceIsNoLog) {
  if (mknod(log().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device here";
  expect_unopenable("a device");
}

// The log's folder is a Linux path: a "\" in it is part of a folder's name.
TEST_F(HostileLogTest, ABackslashInTheFolderIsPartOfItsName) {
  const std::string folder = dir.file("a\\b");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string name = folder + "/ErrorLog.htm";
  Timed t = report(name);
  EXPECT_EQ(t.result.exit_code, 1);
  EXPECT_EQ(t.result.err, runtime_box());
  EXPECT_EQ(dztest::read_bytes(name), dztest::log_header() + one_record());
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a\\b"});
}

// With no folder of that name, the log cannot be made, and the box names
// the path that was tried; the folder "a/b" is not touched.
TEST_F(HostileLogTest, ABackslashIsNeverTakenForASeparator) {
  ASSERT_EQ(mkdir(dir.file("a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("a/b").c_str(), 0700), 0);
  const std::string name = dir.file("a\\b") + "/ErrorLog.htm";
  Timed t = report(name);
  EXPECT_EQ(t.result.exit_code, 1);
  EXPECT_EQ(t.result.err, error_box(name) + runtime_box());
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("a/b")));
}

}  // namespace
