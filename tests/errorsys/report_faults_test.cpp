// Reports when the disk fills or a system call fails, made to happen through
// the platform's table of system calls: while the log record is written,
// while a framework operation commits a shared table, and while the report
// itself closes the tables. Each report runs in a child, bounded in time,
// ends with exit code 1 and leaves each file byte for byte as it was.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <list>

#include "dezed/dezed.h"
#include "support/dbfread.h"
#include "support/faults.h"
#include "support/report_support.h"
#include "support/tmpdir.h"

namespace {

using dztest::Call;
using dztest::ChildResult;
using dztest::FailCall;
using dztest::Failure;

const char* const kMessage = "Error BASE/1003  Variable does not exist: NOSUCH";
constexpr double kLimit = 20;

std::string runtime_box() { return std::string("Runtime Error\n") + kMessage + "\n\nError Details:\n"; }
std::string one_record() { return dztest::log_record("01/01/27", "12:00:00", kMessage, {""}); }

// A failure to make at a system call: FailCall's arguments.
struct Fault {
  Call call;
  int nth, err;
  Failure how;
  std::string file;
};

class ReportFaultTest : public ::testing::Test {
 protected:
  std::string log() const { return dir.file("ErrorLog.htm"); }
  // A report raised in the procedure FAILS; in the child, `before` runs
  // first, then the faults are put in place until the process ends.
  ChildResult report(const std::vector<Fault>& faults = {}, const std::function<void()>& before = {}) {
    ChildResult r = dztest::run_child(
        [&] {
          dztest::start_reporting(log());
          if (before) before();
          std::list<FailCall> failing;
          for (const Fault& f : faults) failing.emplace_back(f.call, f.nth, f.err, f.how, f.file);
          plat::FrameGuard frame("FAILS", 3);
          plat::fail(dztest::test_error());
        },
        kLimit);
    EXPECT_FALSE(r.timed_out);
    return r;
  }
  // The server "Server1" made at link level 2 with its register in `shared`,
  // the fault in place from just before.
  ChildResult register_server(const std::string& shared, const Fault& fault) {
    ChildResult r = dztest::run_child(
        [&] {
          dztest::start_reporting(log());
          dz::QX_ON();
          dz::QX_SVSP(shared);
          dz::QX_SVSL("2");
          FailCall failing(fault.call, fault.nth, fault.err, fault.how, fault.file);
          dz::QX_NEWSERVER("Server1", "Slave", "000");
        },
        kLimit);
    EXPECT_FALSE(r.timed_out);
    return r;
  }
  dztest::TmpDir dir;
};

// A write of the record fails: the log is cut back to where the record
// began, and the report goes on to its box and exit code.
TEST_F(ReportFaultTest, AFailedLogWriteLeavesTheLogAsItWas) {
  ASSERT_EQ(report().exit_code, 1);
  const std::string before = dztest::read_bytes(log());
  ASSERT_EQ(before, dztest::log_header() + one_record());
  struct Case {
    const char* what;
    int nth, err;
    Failure how;
  } cases[] = {
      {"disk fills in the middle of the record", 3, ENOSPC, Failure::torn},
      {"disk full at the date line", 1, ENOSPC, Failure::once},
      {"I/O error at the closing text", 6, EIO, Failure::once},
      {"every write fails", 1, EIO, Failure::from},
  };
  for (const Case& c : cases) {
    ChildResult r = report({Fault{Call::write, c.nth, c.err, c.how, log()}});
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.err, runtime_box()) << c.what;
    EXPECT_EQ(dztest::read_bytes(log()), before) << c.what;
  }
}

// A new log whose header cannot be written is left empty; the next report
// writes the header and its record.
TEST_F(ReportFaultTest, ANewLogThatCannotBeWrittenIsLeftEmpty) {
  ChildResult r = report({Fault{Call::write, 2, ENOSPC, Failure::torn, log()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, runtime_box());
  EXPECT_TRUE(std::filesystem::exists(log()));
  EXPECT_EQ(dztest::read_bytes(log()), "");
  ASSERT_EQ(report().exit_code, 1);
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + one_record());
}

// The system refuses the log's lock: the record is written all the same.
TEST_F(ReportFaultTest, ARefusedLogLockStillWritesTheRecord) {
  ASSERT_EQ(report().exit_code, 1);
  ChildResult r = report({Fault{Call::lock, 1, ENOLCK, Failure::from, log()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + one_record() + one_record());
}

// Without the lock another process may be appending: a failed write then
// cuts nothing, and the rest of the record is skipped.
TEST_F(ReportFaultTest, WithoutTheLockAFailedWriteCutsNothing) {
  ASSERT_EQ(report().exit_code, 1);
  const std::string before = dztest::read_bytes(log());
  ChildResult r = report({Fault{Call::lock, 1, ENOLCK, Failure::from, log()},
                          Fault{Call::write, 3, ENOSPC, Failure::from, log()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, runtime_box());
  // The date and message lines stay; nothing after them is written.
  const std::string record = one_record();
  EXPECT_EQ(dztest::read_bytes(log()), before + record.substr(0, record.find("Error Details:")));
}

// A log that is a file but cannot be opened: no log lines and no message.
TEST_F(ReportFaultTest, ALogFileThatCannotBeOpenedIsPassedOverQuietly) {
  ASSERT_EQ(report().exit_code, 1);
  const std::string before = dztest::read_bytes(log());
  ChildResult r = report({Fault{Call::open, 1, EACCES, Failure::from, log()}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, runtime_box());
  EXPECT_EQ(dztest::read_bytes(log()), before);
}

// A server registered at link level 2 whose commit fails: the register is
// as it was, and the write error is reported with its code.
TEST_F(ReportFaultTest, AFailedCommitOfTheRegisterIsReported) {
  struct Case {
    const char* what;
    Call call;
    int nth, err;
    Failure how;
    const char* dos;
  } cases[] = {
      {"disk fills in the record write", Call::write, 1, ENOSPC, Failure::torn, " (DOS Error 112)"},
      {"I/O error on the header's count", Call::write, 2, EIO, Failure::once, " (DOS Error 31)"},
  };
  for (const Case& c : cases) {
    dztest::TmpDir shared;
    const std::string qx1 = shared.copy_fixture("QX1.DBF");
    const std::string before = dztest::read_bytes(qx1);
    std::remove(log().c_str());
    ChildResult r = register_server(shared.path(), Fault{c.call, c.nth, c.err, c.how, qx1});
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.err.rfind("Runtime Error\nError DBF/1024  Write error", 0), 0u) << c.what << r.err;
    EXPECT_NE(dztest::read_bytes(log()).find(std::string(c.dos) + "</p><BR>\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(dztest::read_bytes(qx1), before) << c.what;
  }
}

// The flush to disk of the register's commit fails: reported; the record
// was written whole before it.
TEST_F(ReportFaultTest, AFailedFlushToDiskIsReported) {
  dztest::TmpDir shared;
  const std::string qx1 = shared.copy_fixture("QX1.DBF");
  const std::vector<std::string> before = dztest::read_with_dbfread(qx1);
  ChildResult r = register_server(shared.path(), Fault{Call::fsync, 1, EIO, Failure::once, qx1});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(dztest::read_bytes(log()).find("Write error"), std::string::npos);
  std::vector<std::string> after = dztest::read_with_dbfread(qx1);
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back(), "Server1|Slave|000");
}

// The report closes the tables, and writing a pending new record fails
// there: the error is reported in a record of its own, the table is as it
// was, and the report still ends with exit code 1.
TEST_F(ReportFaultTest, AFailedAppendWhileTheReportClosesTheTables) {
  const std::string table = dir.file("T.DBF");
  plat::dbf::create(table, {{"NAME", 'C', 10}});
  const std::string before = dztest::read_bytes(table);
  ChildResult r = report({Fault{Call::write, 1, ENOSPC, Failure::torn, table}}, [&] {
    plat::dbf::open(table);
    plat::dbf::append_blank();
    plat::dbf::field_put("NAME", "Lost");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dztest::read_bytes(table), before);
  const std::string text = dztest::read_bytes(log());
  EXPECT_EQ(text.rfind(dztest::log_header() + one_record(), 0), 0u) << text;
  EXPECT_NE(text.find("Write error", one_record().size()), std::string::npos) << text;
}

}  // namespace
