#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "platform/os/textfile.h"
#include "support/child_process.h"
#include "support/faults.h"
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

// A refused open is access denied, code 5: as the system refuses it, and
// for a real read-only file. Root may open any file, so as root that file is
// met by a child that has given up root.
TEST(TextFile, AccessDeniedIsFive) {
  dztest::TmpDir dir;
  std::string p = dir.file("ro.txt");
  dztest::write_bytes(p, "x");
  {
    dztest::FailCall denied(dztest::Call::open, 1, EACCES);
    EXPECT_EQ(tf::open(p), -1);
    EXPECT_EQ(tf::last_error(), 5);
  }
  chmod(p.c_str(), 0400);
  auto open_result = [&p] { return std::to_string(tf::open(p)) + " " + std::to_string(tf::last_error()); };
  if (geteuid() != 0) {
    EXPECT_EQ(open_result(), "-1 5");
    return;
  }
  // The child's own file, read-only, in a folder it may pass through.
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
  chmod(dir.path().c_str(), 0711);
  dztest::ChildProcess child([&](dztest::ChildProcess& self) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      self.reply("root kept");
      return 0;
    }
    self.reply(open_result());
    return 0;
  });
  const std::string result = child.receive();
  EXPECT_EQ(child.wait(), 0);
  if (result == "root kept") GTEST_SKIP() << "the real refusal needs a process that can give up root";
  EXPECT_EQ(result, "-1 5");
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

// A path holding a NUL byte names no file: never the shorter path before
// the NUL, which here is a file that exists.
TEST(TextFile, APathWithANulByteIsNotFound) {
  dztest::TmpDir dir;
  std::string p = dir.file("real.txt");
  dztest::write_bytes(p, "kept");
  const std::string nul(1, '\0');
  for (const std::string& path : {p + nul + "x", p + nul, nul + p, dir.path() + nul + "/real.txt"}) {
    EXPECT_FALSE(tf::read_all(path).has_value());
    EXPECT_EQ(tf::last_error(), 3);
    for (int (*opener)(std::string_view) : {&tf::create, &tf::open}) {
      EXPECT_EQ(opener(path), -1);
      EXPECT_EQ(tf::last_error(), 3);
    }
    EXPECT_EQ(tf::create_new(path), -1);
    EXPECT_EQ(tf::last_error(), 3);
    EXPECT_EQ(tf::open_append(path), -1);
    EXPECT_EQ(tf::last_error(), 3);
    EXPECT_FALSE(tf::exists(path));
    EXPECT_FALSE(tf::is_file(path));
  }
  EXPECT_EQ(dztest::read_bytes(p), "kept");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"real.txt"});
}

// Appending takes only a regular file, and at once: a link (even one to a
// regular file), a FIFO that no one reads, a folder or a device is refused
// without waiting, and nothing is written through it.
TEST(TextFile, AppendTakesOnlyARegularFile) {
  dztest::TmpDir dir;
  const std::string target = dir.file("target.txt");
  dztest::write_bytes(target, "target");
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
    bool exists;
  } cases[] = {
      {"a link to a regular file", [&](const std::string& n) { return symlink(target.c_str(), n.c_str()) == 0; }, true},
      {"a dangling link", [&](const std::string& n) { return symlink(dir.file("none").c_str(), n.c_str()) == 0; }, true},
      {"a FIFO", [](const std::string& n) { return mkfifo(n.c_str(), 0600) == 0; }, true},
      {"a folder", [](const std::string& n) { return mkdir(n.c_str(), 0700) == 0; }, true},
      {"a device", [](const std::string& n) { return mknod(n.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, true},
  };
  int made = 0;
  for (const Case& c : cases) {
    std::string name = dir.file(std::string("log") + std::to_string(made++));
    if (!c.make(name)) {
      std::printf("skipped: cannot make %s here\n", c.what);
      continue;
    }
    EXPECT_EQ(tf::exists(name), c.exists) << c.what;
    EXPECT_FALSE(tf::is_file(name)) << c.what;
    EXPECT_EQ(tf::open_append(name), -1) << c.what;
    EXPECT_NE(tf::last_error(), 0) << c.what;
  }
  EXPECT_EQ(dztest::read_bytes(target), "target");
  EXPECT_FALSE(tf::exists(dir.file("none")));
  EXPECT_TRUE(tf::is_file(target));
}

// A host path is used as it is: its "\" is part of a name.
TEST(TextFile, HostPathsAreNotMapped) {
  dztest::TmpDir dir;
  ASSERT_EQ(mkdir(dir.file("a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(dir.file("a\\b").c_str(), 0700), 0);
  const std::string name = dir.file("a\\b") + "/log.htm";
  int h = tf::create_new(name, tf::PathKind::host);
  ASSERT_GT(h, 0);
  tf::write(h, "here");
  tf::close(h);
  EXPECT_EQ(dztest::read_bytes(dir.file("a\\b/log.htm")), "here");
  EXPECT_TRUE(tf::exists(name, tf::PathKind::host));
  EXPECT_FALSE(tf::exists(dir.file("a/b/log.htm")));
  h = tf::open_append(name, tf::PathKind::host);
  ASSERT_GT(h, 0);
  tf::write(h, " too");
  tf::close(h);
  EXPECT_EQ(dztest::read_bytes(name), "here too");
}

TEST(TextFile, TruncateCutsBack) {
  dztest::TmpDir dir;
  std::string p = dir.file("t.txt");
  dztest::write_bytes(p, "keep this");
  int h = tf::open_append(p);
  ASSERT_GT(h, 0);
  tf::write(h, " and not this");
  EXPECT_TRUE(tf::truncate(h, 9));
  tf::close(h);
  EXPECT_EQ(dztest::read_bytes(p), "keep this");
  EXPECT_FALSE(tf::truncate(h, 0));  // closed
  EXPECT_EQ(tf::last_error(), 6);
}

// The whole-file lock: granted when free, refused after the time given
// while another process holds it, and dropped by closing.
TEST(TextFile, LockWaitsABoundedTime) {
  dztest::TmpDir dir;
  std::string p = dir.file("l.txt");
  dztest::write_bytes(p, "x");
  dztest::ChildProcess holder([&](dztest::ChildProcess& self) {
    int h = tf::open_append(p);
    if (h <= 0 || !tf::lock(h, 0)) return 1;
    self.reply("locked");
    self.await();
    tf::close(h);
    self.reply("closed");
    self.await();
    return 0;
  });
  ASSERT_EQ(holder.receive(), "locked");
  int h = tf::open_append(p);
  ASSERT_GT(h, 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(tf::lock(h, 0.2));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(waited, 0.2);
  EXPECT_LT(waited, 5.0);
  holder.send("close");
  ASSERT_EQ(holder.receive(), "closed");
  EXPECT_TRUE(tf::lock(h, 0));
  tf::close(h);
  holder.send("done");
  EXPECT_EQ(holder.wait(), 0);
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
