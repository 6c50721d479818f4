// The handler's parts that return: the one-line message, the detail flag,
// the soft cases, the kit's state and the log procedures one by one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "errorsys/log_settings.h"
#include "platform/core/eval.h"
#include "platform/kit/kit.h"
#include "platform/os/textfile.h"
#include "support/faults.h"
#include "support/report_support.h"
#include "support/runtime_fixture.h"
#include "support/tmpdir.h"

namespace {

using plat::Value;
namespace kit = plat::kit;

// Exercises the error handler where it returns to its caller, so these tests can run in the test
// process itself. Error objects are turned into runtime values and passed to the message builder
// or the handler, while the log tests follow a handle from opening through line writes to the
// closing text. The log name, log switch, detail flag and network error flag are shared state, so
// a test sets the ones it depends on first. Each test gets its own temporary folder, where an
// unwanted log would show up.
class HandlerTest : public dztest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    errorsys::register_procs();
    kit::register_procs();
    kit::INIT();
  }
  std::string message(const plat::ErrorObject& e) {
    return errorsys::ERRORMESSAGE(errorsys::error_value(e)).as_str("message");
  }
  dztest::TmpDir dir;
};

TEST_F(HandlerTest, ErrorMessagePieces) {
  struct Case {
    Value severity, subsystem, subcode, description, filename, operation;
    const char* want;
  } cases[] = {
      {2, "DBFNTX", 1001, "Open error", "C:\\X.DBF", "USE", "Error DBFNTX/1001  Open error: C:\\X.DBF"},
      {3, "BASE", 1081, "Argument error", "", "+", "Error BASE/1081  Argument error: +"},
      {2, "BASE", 2, "Bound", " \t\r\n", Value(), "Error BASE/2  Bound"},
      {1, "TERM", 0, "Careful", Value(), "", "Warning TERM/0  Careful"},
      {0, "TERM", 0, Value(), Value(), Value(), "Warning TERM/0"},
      {2, Value(5), Value("x"), Value(7), Value(), Value(), "Error ???" "/???"},
      {2, "", 1.5, "", "", "", "Error /1.5  "},
  };
  for (const Case& c : cases) {
    plat::ErrorObject e;
    e.severity = c.severity;
    e.subsystem = c.subsystem;
    e.subcode = c.subcode;
    e.description = c.description;
    e.filename = c.filename;
    e.operation = c.operation;
    EXPECT_EQ(message(e), c.want);
  }
}

TEST_F(HandlerTest, ErrorObjectRoundTrip) {
  plat::ErrorObject e = dztest::test_error();
  // These fields are given values of different types, number, logical and text, so a conversion
  // that drops or retypes one shows up in the comparison below.
  e.oscode = 32;
  e.can_default = true;
  e.filename = "F";
  plat::ErrorObject back = errorsys::error_from_value(errorsys::error_value(e));
  EXPECT_TRUE(back.severity.identical(e.severity));
  EXPECT_TRUE(back.gencode.identical(e.gencode));
  EXPECT_TRUE(back.subsystem.identical(e.subsystem));
  EXPECT_TRUE(back.subcode.identical(e.subcode));
  EXPECT_TRUE(back.description.identical(e.description));
  EXPECT_TRUE(back.filename.identical(e.filename));
  EXPECT_TRUE(back.operation.identical(e.operation));
  EXPECT_TRUE(back.oscode.identical(e.oscode));
  EXPECT_TRUE(back.can_default.identical(e.can_default));
  // A list of two numbers does not have the shape of an error value, so it must raise rather than
  // give a message.
  expect_error([] { errorsys::ERRORMESSAGE(Value::list_of({1, 2})); });
}

TEST_F(HandlerTest, DetailFlagReturnsTheOldValue) {
  EXPECT_TRUE(errorsys::LSHOWDETAILERROR().log());  // true from start-up
  // A call with an argument sets the flag but returns what it held before, so this gives true and
  // the next call false. The last calls put it back to true.
  EXPECT_TRUE(errorsys::LSHOWDETAILERROR(false).log());
  EXPECT_FALSE(errorsys::LSHOWDETAILERROR().log());
  EXPECT_FALSE(errorsys::LSHOWDETAILERROR(true).log());
  EXPECT_TRUE(errorsys::LSHOWDETAILERROR().log());
}

// The soft cases give the failing operation its result and touch nothing.
TEST_F(HandlerTest, SoftCasesReturnAndLogNothing) {
  // The log is pointed into the empty test folder so that any write by the handler would leave an
  // entry there.
  errorsys::SETERRORLOGFILE(dir.file("ErrorLog.htm"));
  plat::ErrorObject zero;
  zero.gencode = plat::EG_ZERODIV;
  EXPECT_EQ(errorsys::DEFERROR(errorsys::error_value(zero)).num(), 0);
  // A zero divisor is not a network failure, so the flag stays clear, unlike in the two cases that
  // follow.
  EXPECT_FALSE(plat::network_error());

  plat::ErrorObject open;
  open.gencode = plat::EG_OPEN;
  open.oscode = 32;
  open.can_default = true;
  Value r = errorsys::DEFERROR(errorsys::error_value(open));
  ASSERT_TRUE(r.is_logical());
  EXPECT_FALSE(r.log());
  EXPECT_TRUE(plat::network_error());

  // Cleared again, because the open error above has set it and the check after the append error
  // would otherwise prove nothing.
  plat::set_network_error(false);
  plat::ErrorObject append;
  append.gencode = plat::EG_APPENDLOCK;
  append.can_default = true;
  r = errorsys::DEFERROR(errorsys::error_value(append));
  ASSERT_TRUE(r.is_logical());
  EXPECT_FALSE(r.log());
  EXPECT_TRUE(plat::network_error());
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_EQ(con().output(), "");
}

// Through the installed handler: a division by zero gives 0 and goes on.
TEST_F(HandlerTest, ZeroDivisorThroughTheInstalledHandler) {
  // SetUp does not install the handler; from here on errors raised by the evaluator reach it.
  errorsys::ERRORSYS();
  errorsys::SETERRORLOGFILE(dir.file("ErrorLog.htm"));
  EXPECT_EQ(plat::eval("7 / 0").num(), 0);
  // The handler's 0 stands in for the failed "7 % 0" alone, and the evaluation goes on to add 1.
  EXPECT_EQ(plat::eval("7 % 0 + 1").num(), 1);
  plat::ErrorObject open;
  open.gencode = plat::EG_OPEN;
  open.oscode = 32;
  open.can_default = true;
  // raise hands the handler's return value back to the code that raised the error.
  EXPECT_FALSE(plat::raise(open).log());
  EXPECT_TRUE(plat::network_error());
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(HandlerTest, KitStateAfterInit) {
  const Value& data = plat::var("_ZORP_SYSDATA");
  ASSERT_EQ(plat::len(data), 415u);
  // These slots must already be lists, empty but not nil, once INIT has run.
  for (int e = 135; e <= 139; ++e) {
    ASSERT_TRUE(kit::sysdata(e).is_list()) << e;
    EXPECT_EQ(plat::len(kit::sysdata(e)), 0u) << e;
  }
  EXPECT_TRUE(errorsys::log_on());
  // The default log name: the program's folder as it is, then "/ErrorLog.htm".
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(kit::GETEXEFILENAME().str(), exe);
  EXPECT_EQ(errorsys::log_file(), std::filesystem::path(exe).parent_path().string() + "/ErrorLog.htm");
}

TEST_F(HandlerTest, LogNameSetting) {
  errorsys::SETERRORLOGFILE("/x/y.htm");
  EXPECT_EQ(errorsys::log_file(), "/x/y.htm");
  std::string folder = kit::CFILEPATH(kit::GETEXEFILENAME()).str();
  errorsys::SETERRORLOGFILE("");
  EXPECT_EQ(errorsys::log_file(), folder + "/ErrorLog.htm");
  // A real name is set again first; otherwise the default from the empty name would still be in
  // force and the blank one would show nothing.
  errorsys::SETERRORLOGFILE("/x/y.htm");
  errorsys::SETERRORLOGFILE("   ");  // blank counts as not set
  EXPECT_EQ(errorsys::log_file(), folder + "/ErrorLog.htm");
}

TEST_F(HandlerTest, FolderOfAPath) {
  // The folder is what stands before the last "/", or "." when there is none. "/Prog" gives an
  // empty text, so adding "/ErrorLog.htm" to it still names a file in the root folder.
  struct Case {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/usr/local/bin/Prog", "/usr/local/bin"},  // case kept
      {"/Prog", ""},
      {"a/b/", "a/b"},
      // A host path: "\\" is part of a name, never a separator.
      {"/opt/a\\b/prog", "/opt/a\\b"},
      {"/opt/dir/pro\\g", "/opt/dir"},
      {"C:\\APPS\\PROG.EXE", "."},
      {"prog", "."},
      {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::CFILEPATH(c.path).str(), c.folder) << c.path;
}

TEST_F(HandlerTest, NothingToReleaseAndNoControlsRegistered) {
  EXPECT_TRUE(kit::RELEASEHOTKEY(0, 1).is_nil());
  EXPECT_TRUE(kit::ERASEFONTDEF(1).is_nil());
  EXPECT_EQ(plat::len(kit::sysdata(kit::CTL_HANDLE)), 0u);
}

// The log procedures one by one.
TEST_F(HandlerTest, LogProcedures) {
  const std::string name = dir.file("ErrorLog.htm");
  errorsys::SETERRORLOGFILE(name);
  Value h = errorsys::HTML_ERRORLOG();
  ASSERT_GT(h.num(), 0);
  errorsys::HTML_LINETEXT(h, "text  ");
  // Only blanks at the very end are cut. The line feed stops the trimming, so the tab and blank
  // before the line break stay.
  errorsys::HTML_LINETEXT(h, "keeps\t \r\n  ");
  errorsys::HTML_LINETEXT(h, "");
  errorsys::HTML_LINE(h);
  errorsys::HTML_END(h);
  EXPECT_EQ(dztest::read_bytes(name),
            dztest::log_header() + "text<BR>\r\nkeeps\t \r\n<BR>\r\n<BR>\r\n<HR>\r\n</BODY></HTML>");

  // An existing log is appended to, header and all left alone.
  h = errorsys::HTML_ERRORLOG();
  ASSERT_GT(h.num(), 0);
  errorsys::HTML_LINETEXT(h, "more");
  errorsys::HTML_END(h);
  EXPECT_EQ(dztest::read_bytes(name), dztest::log_header() +
                                         "text<BR>\r\nkeeps\t \r\n<BR>\r\n<BR>\r\n<HR>\r\n</BODY></HTML>"
                                         "more<BR>\r\n</BODY></HTML>");
  // Writing to no log is skipped.
  errorsys::HTML_LINETEXT(-1, "x");
  errorsys::HTML_LINE(0);
  errorsys::HTML_END(-1);
}

TEST_F(HandlerTest, InitNeverEmptiesAnExistingFile) {
  const std::string name = dir.file("ErrorLog.htm");
  {
    // The unnamed stream is destroyed at the end of this statement, so the text is on file before
    // HTML_INI looks at it.
    std::ofstream(name) << "old records";
  }
  // HTML_INI only starts new logs: a file that already exists gives -1 instead of being truncated.
  // Appending to one is done through HTML_ERRORLOG.
  EXPECT_EQ(errorsys::HTML_INI(name, "T").num(), -1);
  EXPECT_EQ(dztest::read_bytes(name), "old records");
  EXPECT_EQ(con().output(), "");
}

// A log that exists but is still empty (another process has just made it
// and not yet written its header) gets the header from whoever writes first.
TEST_F(HandlerTest, AnEmptyLogGetsTheHeaderFirst) {
  const std::string name = dir.file("ErrorLog.htm");
  { std::ofstream touch(name); }
  errorsys::SETERRORLOGFILE(name);
  // An existing file normally gets no header here, so it is the size, not mere existence, that
  // decides.
  Value h = errorsys::HTML_ERRORLOG();
  ASSERT_GT(h.num(), 0);
  errorsys::HTML_END(h);
  EXPECT_EQ(dztest::read_bytes(name), dztest::log_header() + "</BODY></HTML>");
}

TEST_F(HandlerTest, InitWritesTheTwoHeaderLines) {
  const std::string name = dir.file("log.htm");
  Value h = errorsys::HTML_INI(name, "My Title");
  ASSERT_GT(h.num(), 0);
  errorsys::HTML_END(h);
  std::string text = dztest::read_bytes(name);
  // rfind from position 0 can match only at the start, so this is a prefix test. The style text
  // between the two checked pieces is left open.
  EXPECT_EQ(text.rfind("<HTML><HEAD><TITLE>My Title</TITLE></HEAD><style> body{", 0), 0u);
  EXPECT_NE(text.find("</style><BODY>\r\n<H1 Align=Center>My Title</H1><BR>\r\n</BODY></HTML>"), std::string::npos);
}

TEST_F(HandlerTest, SwitchOffTouchesNoFile) {
  const std::string name = dir.file("ErrorLog.htm");
  errorsys::SETERRORLOGFILE(name);
  errorsys::set_log_on(false);
  // With the switch off both ways of opening give -1 before anything is created.
  EXPECT_EQ(errorsys::HTML_ERRORLOG().num(), -1);
  EXPECT_EQ(errorsys::HTML_INI(name, "T").num(), -1);
  EXPECT_TRUE(dir.entries().empty());
  // A handle from before: its writes are skipped too.
  errorsys::set_log_on(true);
  Value h = errorsys::HTML_ERRORLOG();
  errorsys::set_log_on(false);
  errorsys::HTML_LINETEXT(h, "skipped");
  // The switch is tested at each write, not just at opening. It has to be on again here for the
  // closing text to reach the file.
  errorsys::set_log_on(true);
  errorsys::HTML_END(h);
  EXPECT_EQ(dztest::read_bytes(name), dztest::log_header() + "</BODY></HTML>");
}

// A log file that exists but cannot be opened (here: the system refuses
// the open) gives no handle; the report then goes on without a log.
TEST_F(HandlerTest, ALogThatExistsButCannotBeOpenedGivesNoHandle) {
  const std::string name = dir.file("ErrorLog.htm");
  dztest::write_bytes(name, "old records");
  errorsys::SETERRORLOGFILE(name);
  {
    // From the first open of this file on, the call fails with EACCES. The fault lasts only as
    // long as this object, so the inner block ends it before the file is read back.
    dztest::FailCall refused(dztest::Call::open, 1, EACCES, dztest::Failure::from, name);
    EXPECT_EQ(errorsys::HTML_ERRORLOG().num(), -1);
  }
  // Nothing is shown on the console either: the caller learns of the failure only from the -1.
  EXPECT_EQ(con().output(), "");
  EXPECT_EQ(dztest::read_bytes(name), "old records");
}

}  // namespace
