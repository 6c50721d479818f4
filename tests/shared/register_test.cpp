// The shared folder, the open/close of the shared file, and the server
// register written at link level 2, on real files and real processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dezed/store/shared.h"
#include "platform/dbf/dbf.h"
#include "platform/os/textfile.h"
#include "support/child_process.h"
#include "support/dbfread.h"
#include "support/dezed_fixture.h"
#include "support/tmpdir.h"

namespace dztest {
namespace {

using plat::Value;
namespace dbf = plat::dbf;

// The records of the register as our own reader sees them.
std::vector<std::string> read_register(const std::string& path) {
  return read_with_ours(path, {"QX_F1", "QX_F2", "QX_F3"});
}

class SharedTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dbf::close_all();
    dbf::select_area(1);
    qx1 = dir.copy_fixture("QX1.DBF");
    dir.copy_fixture("QX2.DBF");
    dz::QX_SVSP(dir.path());
  }
  void TearDown() override {
    dbf::close_all();
    dbf::select_area(1);
    DezedTest::TearDown();
  }

  TmpDir dir;
  std::string qx1;
};

TEST_F(SharedTest, FolderIsKeptAsGiven) {
  EXPECT_EQ(dz::QX_GVSP().str(), dir.path());
  dz::QX_SVSP("C:\\shared\\");
  EXPECT_EQ(dz::QX_GVSP("ignored").str(), "C:\\shared\\");
}

TEST_F(SharedTest, RegistersOnlyAtLinkLevelTwo) {
  // Level 3 is stored as 2 with the gateway on; its client definition is
  // not what is tested here.
  ProcStandIn gateway("QX_L3STARTUP", [](plat::Args) { return Value(); });
  struct Case {
    const char* level;
    bool registers;
  } cases[] = {{"1", false}, {"0", false}, {"2.5", false}, {"2", true}, {"3", true}, {" 2x", true}};
  int expected = 0;
  for (const Case& c : cases) {
    dz::QX_SVSL(c.level);
    dz::QX_NEWSERVER(std::string("S") + c.level, "Slave", "000");
    if (c.registers) ++expected;
    EXPECT_EQ(static_cast<int>(read_register(qx1).size()), expected) << "level " << c.level;
  }
  EXPECT_EQ(read_register(qx1),
            (std::vector<std::string>{"S2|Slave|000", "S3|Slave|000", "S 2x|Slave|000"}));
  EXPECT_EQ(con().output(), "");
}

TEST_F(SharedTest, RecordIsReadableByAnIndependentReader) {
  dz::QX_SVSL("2");
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  dz::QX_NEWSERVER(std::string(50, 'N'), "Master", "  7 ");
  auto ours = read_register(qx1);
  auto theirs = read_with_dbfread(qx1);
  // Texts longer than the field are cut to its width (40 for the name).
  std::vector<std::string> want = {"Server1|Slave|000", std::string(40, 'N') + "|Master|  7"};
  EXPECT_EQ(ours, want);
  EXPECT_EQ(theirs, want);
  // The server rows themselves keep the texts as given.
  EXPECT_EQ(field(dz::sym::QX_SERVERS, 2, dz::SRV_NAME).str(), std::string(50, 'N'));
}

TEST_F(SharedTest, LeavesTheFreedWorkAreaCurrent) {
  dbf::select_area(1);
  dbf::open(dir.copy_fixture("SAMPLE.DBF"));
  dz::QX_SVSL("2");
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  // The register was opened in the first free area (2), which stays current.
  EXPECT_EQ(dbf::current_area(), 2);
  EXPECT_EQ(dbf::alias(), "");
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  EXPECT_EQ(dz::sysmem(dz::SHARED_FILE_ALIAS).str(), "");
  dbf::select_alias("SAMPLE");
  EXPECT_EQ(dbf::current_area(), 1);
}

TEST_F(SharedTest, SecondOpenReselectsTheOpenFile) {
  dz::QX_OVFILE("QX1.DBF");
  int area = dbf::current_area();
  EXPECT_TRUE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  EXPECT_EQ(dz::sysmem(dz::SHARED_FILE_ALIAS).str(), "QX1");
  dbf::select_free_area();
  dz::QX_OVFILE("QX2.DBF");  // the name is ignored while a file is open
  EXPECT_EQ(dbf::current_area(), area);
  EXPECT_EQ(dbf::alias(), "QX1");
  dz::QX_CVFILE();
  EXPECT_EQ(dbf::current_area(), area);
  EXPECT_FALSE(dbf::used());
  // With nothing open the close changes nothing, not even the current area.
  dbf::select_area(5);
  dz::QX_CVFILE();
  EXPECT_EQ(dbf::current_area(), 5);
}

TEST_F(SharedTest, ApplicationTableUnderTheSameAliasRaises) {
  dbf::select_area(1);
  dbf::open(dir.copy_fixture("SAMPLE.DBF"), "QX1");
  auto e = expect_error([] { dz::QX_OVFILE("QX1.DBF"); });
  EXPECT_NE(plat::describe(e.description).find("Alias already in use"), std::string::npos)
      << error_text(e);
}

TEST_F(SharedTest, MissingFileRaisesTheOpenError) {
  std::remove(qx1.c_str());
  dz::QX_SVSL("2");
  auto e = expect_error([] { dz::QX_NEWSERVER("Server1", "Slave", "000"); });
  EXPECT_EQ(e.gen(), plat::EG_OPEN) << error_text(e);
  EXPECT_EQ(e.oscode.num(), 2);
  // The server exists all the same: the row comes before the registration.
  EXPECT_EQ(rows(dz::sym::QX_SERVERS), 1u);
}

TEST_F(SharedTest, EmptyFolderOpensAtTheRoot) {
  if (plat::textfile::exists("\\QX1.DBF")) GTEST_SKIP() << "/QX1.DBF exists here";
  dz::QX_SVSP("");
  auto e = expect_error([] { dz::QX_OVFILE("QX1.DBF"); });
  EXPECT_EQ(e.gen(), plat::EG_OPEN) << error_text(e);
  EXPECT_EQ(plat::describe(e.filename), "\"/QX1.DBF\"") << error_text(e);
}

TEST_F(SharedTest, NonTextValuesLeaveNoRecord) {
  dz::QX_SVSL("2");
  struct Case {
    Value name, type, eigen;
  } cases[] = {{5.0, "Slave", "000"}, {"S", Value(), "000"}, {"S", "Slave", true}};
  for (const Case& c : cases) {
    auto e = expect_error([&] { dz::QX_NEWSERVER(c.name, c.type, c.eigen); });
    EXPECT_EQ(e.gen(), plat::EG_ARG) << error_text(e);
    EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  }
  EXPECT_TRUE(read_register(qx1).empty());
  EXPECT_EQ(read_with_dbfread(qx1).size(), 0u);
}

TEST_F(SharedTest, SecondOnClosesTheOpenSharedFile) {
  dz::QX_OVFILE("QX1.DBF");
  dz::QX_ON();
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  dz::QX_SVSP(dir.path());
  dz::QX_OVFILE("QX1.DBF");  // no "Alias already in use"
  EXPECT_EQ(dbf::alias(), "QX1");
  dz::QX_CVFILE();
}

TEST_F(SharedTest, LockHeldByAnotherProcessRegistersNothing) {
  auto child = hold_file_lock(qx1);
  ASSERT_TRUE(child);
  dz::QX_SVSL("2");
  // Tried again until the bound has passed on the installed clock (the
  // test's fake one, whose pauses pass at once).
  double start = clk().monotonic();
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  double waited = clk().monotonic() - start;
  EXPECT_GE(waited, dz::shared::kLockWaitSeconds);
  EXPECT_LT(waited, dz::shared::kLockWaitSeconds + 0.01);
  EXPECT_EQ(con().output(), "\nLock Process Failed");
  EXPECT_EQ(rows(dz::sym::QX_SERVERS), 1u);  // created all the same
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  child->send("done");
  EXPECT_EQ(child->wait(), 0);
  EXPECT_TRUE(read_register(qx1).empty());
}

TEST_F(SharedTest, ProcessesRegisteringAtOnceWriteWholeRecords) {
  constexpr int kProcs = 12;
  constexpr int kServers = 20;
  std::string folder = dir.path();
  std::vector<std::unique_ptr<ChildProcess>> kids;
  for (int p = 0; p < kProcs; ++p) {
    kids.push_back(std::make_unique<ChildProcess>([this, p, folder](ChildProcess& self) {
      self.await();  // start together
      dz::QX_ON();
      dz::QX_SVSP(folder);
      dz::QX_SVSL("2");
      int ok = 0;
      for (int s = 0; s < kServers; ++s) {
        std::size_t before = con().output().size();
        dz::QX_NEWSERVER("P" + std::to_string(p) + "S" + std::to_string(s), "Slave", "000");
        std::string said = con().output().substr(before);
        if (said.empty()) {
          ++ok;
          self.reply("P" + std::to_string(p) + "S" + std::to_string(s));
        } else if (said != "\nLock Process Failed") {
          return 3;
        }
      }
      self.reply("end " + std::to_string(ok));
      return 0;
    }));
  }
  for (auto& k : kids) k->send("go");
  std::multiset<std::string> registered;
  for (auto& k : kids) {
    for (;;) {
      std::string line = k->receive(60);
      ASSERT_FALSE(line.empty()) << "a child stopped answering";
      if (line.rfind("end ", 0) == 0) break;
      registered.insert(line + "|Slave|000");
    }
    EXPECT_EQ(k->wait(), 0);
  }
  auto ours = read_register(qx1);
  std::multiset<std::string> in_file(ours.begin(), ours.end());
  EXPECT_EQ(in_file, registered);
  auto theirs = read_with_dbfread(qx1);
  EXPECT_EQ(std::multiset<std::string>(theirs.begin(), theirs.end()), registered);
  EXPECT_GT(registered.size(), 0u);
}

TEST_F(SharedTest, EightProcessesRegisteringAtOnceAreAllRegistered) {
  // Each refused file lock is tried again (in real time here) until the
  // others' registrations are through: none is lost.
  constexpr int kProcs = 8;
  std::string folder = dir.path();
  std::vector<std::unique_ptr<ChildProcess>> kids;
  for (int p = 0; p < kProcs; ++p) {
    kids.push_back(std::make_unique<ChildProcess>([this, p, folder](ChildProcess& self) {
      plat::set_clock(nullptr);
      dz::QX_ON();
      dz::QX_SVSP(folder);
      dz::QX_SVSL("2");
      self.reply("ready");
      if (self.await() != "go") return 2;
      dz::QX_NEWSERVER("P" + std::to_string(p), "Slave", "000");
      std::string said = con().output();  // on one line: its line breaks as "/"
      std::replace(said.begin(), said.end(), '\n', '/');
      self.reply("said:" + said);
      return 0;
    }));
  }
  for (auto& k : kids) ASSERT_EQ(k->receive(), "ready");
  for (auto& k : kids) k->send("go");
  std::multiset<std::string> want;
  for (int p = 0; p < kProcs; ++p) {
    EXPECT_EQ(kids[static_cast<std::size_t>(p)]->receive(), "said:");
    EXPECT_EQ(kids[static_cast<std::size_t>(p)]->wait(), 0);
    want.insert("P" + std::to_string(p) + "|Slave|000");
  }
  auto ours = read_register(qx1);
  EXPECT_EQ(std::multiset<std::string>(ours.begin(), ours.end()), want);
  auto theirs = read_with_dbfread(qx1);
  EXPECT_EQ(std::multiset<std::string>(theirs.begin(), theirs.end()), want);
}

TEST_F(SharedTest, LockReleasedWithinTheBoundRegistersOnce) {
  plat::set_clock(nullptr);  // the holder lets go in real time
  auto holder = hold_lock(qx1, 0, 0.3);  // lets go after 0.3 s
  ASSERT_TRUE(holder);
  dz::QX_SVSL("2");
  double start = plat::clock().monotonic();
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  double waited = plat::clock().monotonic() - start;
  EXPECT_EQ(holder->wait(), 0);
  EXPECT_EQ(con().output(), "");
  EXPECT_GE(waited, 0.2);
  EXPECT_LT(waited, dz::shared::kLockWaitSeconds);
  EXPECT_EQ(read_register(qx1), std::vector<std::string>{"Server1|Slave|000"});
}

TEST_F(SharedTest, RegisterWithoutAFieldRaisesAndStaysAsItWas) {
  // A register that lacks QX_F3: the fault is named, nothing is appended,
  // the file is closed and no lock is left.
  dbf::create(qx1, {{"QX_F1", 'C', 40}, {"QX_F2", 'C', 20}});
  std::string before = read_bytes(qx1);
  dz::QX_SVSL("2");
  auto e = expect_error([] { dz::QX_NEWSERVER("Server1", "Slave", "000"); });
  EXPECT_EQ(e.gen(), plat::EG_NOVAR) << error_text(e);
  EXPECT_NE(plat::describe(e.description).find("QX_F3"), std::string::npos) << error_text(e);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  EXPECT_FALSE(dbf::used());
  EXPECT_EQ(read_bytes(qx1), before);
  auto holder = hold_file_lock(qx1);  // another process gets the lock at once
  EXPECT_TRUE(holder);
  if (holder) {
    holder->send("done");
    EXPECT_EQ(holder->wait(), 0);
  }
}

}  // namespace
}  // namespace dztest
