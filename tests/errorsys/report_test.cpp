// Reported errors, each in a child process since a report ends it: the log
// record byte for byte, the boxes, the exit code, and what changes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "errorsys/log_settings.h"
#include "platform/dbf/dbf.h"
#include "support/fake_clock.h"
#include "support/report_support.h"
#include "support/tmpdir.h"

namespace {

using plat::Value;
using dztest::ChildResult;

// The description "Variable does not exist" is followed by ": NOSUCH". Tests that pass another
// description keep that ending, and a filename set on the error takes NOSUCH's place.
const char* const kMessage = "Error BASE/1003  Variable does not exist: NOSUCH";
// The line is counted from where the resistance starts: INNER fails at 7 and its map starts at 5,
// so 7 - 5 = 2. Offset 2 falls in the step "Second", which covers 2 to 2.
const char* const kInnerMap = "Called From:  Goal: G Step: Second Resistance: Circuits\\A\\B\\C Line: 2 ( INNER() , 7 ) \r\n";

// inner_body gets nothing but its call arguments, so the error to raise reaches it through this
// global. It must be set before INNER is called.
plat::ErrorObject g_raised = dztest::test_error();

// INNER raises at its line 7; OUTER calls it.
Value inner_body(plat::Args) {
  plat::set_line(7);
  plat::fail(g_raised);
}
Value outer_body(plat::Args) {
  plat::set_line(3);
  return plat::call_name("INNER");
}

// A framework with one binding and a map for INNER, then OUTER is called.
void report_from_inner(const plat::ErrorObject& e) {
  g_raised = e;
  plat::register_proc("INNER", inner_body);
  plat::register_proc("OUTER", outer_body);
  dz::QX_ON();
  // The row ties the procedure name "INNER()" to a path. The goal and steps below are filed under
  // that same path, so the spelling must agree in all of them.
  plat::append(dz::tbl(dz::sym::QX_RESISTANCES), Value::list_of({1, "INNER()", "Circuits\\A\\B\\C"}));
  errorsys::QX_ESARES("Circuits\\A\\B\\C", 5);
  errorsys::QX_ESAGOAL("Circuits\\A\\B\\C", "G");
  // The two numbers are the first and last offset of a step, counted from the resistance's start
  // and both included: 0 to 1 here, 2 to 2 for the next.
  errorsys::QX_ESASTEP("Circuits\\A\\B\\C", "First", 0, 1);
  errorsys::QX_ESASTEP("Circuits\\A\\B\\C", "Second", 2, 2);
  plat::call_name("OUTER");
}

// The last argument holds one entry per call frame, innermost first: INNER with its map, then the
// unmapped OUTER as an empty text.
std::string record(const std::string& time, const std::string& message = kMessage) {
  return dztest::log_record("01/01/27", time, message, {kInnerMap, ""});
}

// The stop box as standard error shows it.
std::string box(const std::string& title, const std::string& text) { return title + "\n" + text; }
// The box differs from the log in its line ends, plain "\n" for "\r\n", and OUTER's empty entry
// adds no line to it.
const std::string kDetailBox = std::string(kMessage) + "\n\nError Details:\n" +
                               "Called From:  Goal: G Step: Second Resistance: Circuits\\A\\B\\C Line: 2 ( INNER() , 7 ) \n";

// The temporary folder belongs to one test, so a log starts out absent. The child writes it, and
// the parent reads it once the child has ended.
class ReportTest : public ::testing::Test {
 protected:
  std::string log() const { return dir.file("ErrorLog.htm"); }
  // The clock is given in seconds since midnight, so 12 * 3600 is logged as 12:00:00.
  ChildResult report(const plat::ErrorObject& e, double clock_seconds = 12 * 3600,
                     const std::function<void()>& before = {}) {
    return dztest::run_child([&] {
      dztest::start_reporting(log(), std::make_unique<dztest::FakeClock>(clock_seconds));
      // Runs after start_reporting, so that a switch or log name set here replaces what that call
      // set up, and before the error is raised.
      if (before) before();
      report_from_inner(e);
    });
  }
  dztest::TmpDir dir;
};

TEST_F(ReportTest, FirstAndSecondRecordByteForByte) {
  ChildResult first = report(dztest::test_error());
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, box("Runtime Error", kDetailBox));
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + record("12:00:00"));

  // 46800 + 300 + 9 seconds is 13:05:09. The second process finds the log in place and appends its
  // record without another header.
  ChildResult second = report(dztest::test_error(), 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + record("12:00:00") + record("13:05:09"));
}

// The report closes every table first: pending changes reach the file.
TEST_F(ReportTest, ReportClosesTheTables) {
  const std::string table = dir.file("T.DBF");
  ChildResult r = report(dztest::test_error(), 12 * 3600, [&] { dztest::leave_pending_record(table); });
  EXPECT_EQ(r.exit_code, 1);
  // The field comes back padded with blanks to its width of ten.
  EXPECT_EQ(dztest::table_names(table), std::vector<std::string>{"Kept      "});
}

TEST_F(ReportTest, OsCodeEndsTheMessage) {
  plat::ErrorObject e = dztest::test_error();
  e.gencode = plat::EG_OPEN;
  e.oscode = 32;  // a sharing violation that may not default is reported
  ChildResult r = report(e);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + record("12:00:00", std::string(kMessage) + " (DOS Error 32)"));
}

// A table that is not there: the real open error of the DBF layer.
TEST_F(ReportTest, MissingTableIsAnOrdinaryReport) {
  ChildResult r = dztest::run_child([&] {
    dztest::start_reporting(log());
    // Gives the error a calling frame, but no framework is started and no map defined, so the
    // details part below is expected to be empty.
    plat::FrameGuard frame("OPENER", 12);
    plat::dbf::open(dir.file("MISSING.DBF"));
  });
  EXPECT_EQ(r.exit_code, 1);
  std::string text = dztest::read_bytes(log());
  // The message ends at the first closing paragraph tag, so the text just before it must be the
  // system code, 2 for a file not found.
  std::string::size_type end = text.find("</p><BR>\r\n");
  ASSERT_NE(end, std::string::npos) << text;
  const std::string dos = " (DOS Error 2)";
  EXPECT_EQ(text.substr(end - dos.size(), dos.size()), dos) << text;
  EXPECT_NE(text.find("Error Details:\r\n<BR>\r\n<BR>\r\n<HR>\r\n</BODY></HTML>"), std::string::npos) << text;
}

TEST_F(ReportTest, WarningIsReportedLikeAnError) {
  ChildResult r = report(dztest::test_error("Careful", 1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + record("12:00:00", "Warning BASE/1003  Careful: NOSUCH"));
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(r.err.rfind("Runtime Error\nWarning BASE/1003  Careful: NOSUCH\n\nError Details:\n", 0), 0u) << r.err;
}

TEST_F(ReportTest, DetailFlagOffShowsTheMessageOnly) {
  ChildResult r = report(dztest::test_error(), 12 * 3600, [] { errorsys::LSHOWDETAILERROR(false); });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, box("Runtime Error", std::string(kMessage) + "\n"));
  // The flag affects the box alone; the log record keeps its call details.
  EXPECT_EQ(dztest::read_bytes(log()), dztest::log_header() + record("12:00:00"));
}

// The kit's own error routine passes its text alone: shown whatever the flag.
TEST_F(ReportTest, ShowErrorWithTextAlone) {
  ChildResult r = dztest::run_child([&] {
    dztest::start_reporting(log());
    errorsys::LSHOWDETAILERROR(false);
    errorsys::SHOWERROR("Kit failure\r\nsecond line");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, box("Runtime Error", "Kit failure\nsecond line\n"));
  // This path writes no log, although logging was started.
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(ReportTest, LogSwitchOffTouchesNoFile) {
  ChildResult r = report(dztest::test_error(), 12 * 3600, [] { errorsys::set_log_on(false); });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, box("Runtime Error", kDetailBox));
  // An empty folder shows that not even the header was written.
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(ReportTest, LogThatCannotBeCreatedShowsTheErrorBoxFirst) {
  const std::string name = dir.file("no-such-folder/ErrorLog.htm");
  ChildResult r = report(dztest::test_error(), 12 * 3600, [&] { errorsys::SETERRORLOGFILE(name); });
  EXPECT_EQ(r.exit_code, 1);
  // A log that fails to open costs one extra box; the report still follows with the same exit
  // code.
  EXPECT_EQ(r.err, box("Error", "Can`t open errorlog file " + name + "\n") + box("Runtime Error", kDetailBox));
  EXPECT_TRUE(dir.entries().empty());
}

// Outside texts cannot become markup in the log; the box stays plain.
TEST_F(ReportTest, LogTextsAreEscaped) {
  ChildResult r = dztest::run_child([&] {
    dztest::start_reporting(log());
    plat::register_proc("INNER", inner_body);
    g_raised = dztest::test_error("Bad <b>\"x\" & y</b>");
    g_raised.filename = "/tmp/<a>.dbf";
    dz::QX_ON();
    plat::append(dz::tbl(dz::sym::QX_RESISTANCES), Value::list_of({1, "INNER()", "Circuits\\<i>"}));
    // With a start of 0 the line stays 7, and without steps the entry has no "Step:" part.
    errorsys::QX_ESARES("Circuits\\<i>", 0);
    errorsys::QX_ESAGOAL("Circuits\\<i>", "A & \"B\"");
    plat::call_name("INNER");
  });
  EXPECT_EQ(r.exit_code, 1);
  const std::string plain_message = "Error BASE/1003  Bad <b>\"x\" & y</b>: /tmp/<a>.dbf";
  const std::string plain_map = "Called From:  Goal: A & \"B\" Resistance: Circuits\\<i> Line: 7 ( INNER() , 7 ) \r\n";
  EXPECT_EQ(dztest::read_bytes(log()),
            dztest::log_header() +
                dztest::log_record("01/01/27", "12:00:00",
                                   "Error BASE/1003  Bad &lt;b&gt;&quot;x&quot; &amp; y&lt;/b&gt;: /tmp/&lt;a&gt;.dbf",
                                   {"Called From:  Goal: A &amp; &quot;B&quot; Resistance: Circuits\\&lt;i&gt; Line: 7 ( "
                                    "INNER() , 7 ) \r\n"}));
  // Cuts the two characters "\r\n" off the map text and puts the box's "\n" in their place.
  EXPECT_EQ(r.err, box("Runtime Error", plain_message + "\n\nError Details:\n" + plain_map.substr(0, plain_map.size() - 2) + "\n"));
}

// A map entry of the wrong type fails inside the handler, again at every
// nested call, until the runtime gives up with exit code 1.
TEST_F(ReportTest, RecursionLimitEndsWithExitCode1) {
  ChildResult r = dztest::run_child([&] {
    dztest::start_reporting(log());
    plat::register_proc("INNER", inner_body);
    dz::QX_ON();
    plat::append(dz::tbl(dz::sym::QX_RESISTANCES), Value::list_of({1, "INNER()", "A"}));
    // The start should be a number to subtract from the line; a text makes building the details
    // fail.
    errorsys::QX_ESARES("A", "not a number");
    plat::call_name("INNER");
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "Too many recursive error handler calls\nUnrecoverable error 9003: \nToo many recursive error handler calls\n");
  EXPECT_EQ(r.err.find("Runtime Error"), std::string::npos);
  // Each handler call began a record of its own.
  std::string text = dztest::read_bytes(log());
  std::size_t records = 0;
  // Counts record openings; p + 1 moves the search past the match just found.
  for (std::size_t p = text.find("<p class=\"updated\">"); p != std::string::npos; p = text.find("<p class=\"updated\">", p + 1))
    ++records;
  EXPECT_EQ(records, static_cast<std::size_t>(plat::kMaxHandlerDepth));
  EXPECT_EQ(text.rfind(dztest::log_header(), 0), 0u);
}

// Processes reporting at the same moment each leave one whole record, after
// one header.
TEST_F(ReportTest, ProcessesReportingAtOnceKeepWholeRecords) {
  constexpr int kProcesses = 6;
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> pids;
  std::vector<std::string> expected;
  dztest::TmpDir io;
  for (int i = 0; i < kProcesses; ++i) {
    std::string description = "Process " + std::to_string(i) + " failed";
    expected.push_back(record("12:00:00", "Error BASE/1003  " + description + ": NOSUCH"));
    pids.push_back(dztest::start_child(
        [&, description] {
          // The child must close its own copy of the write end, or its read below would wait
          // forever for an end of file.
          close(gate[1]);
          dztest::start_reporting(log());
          char c;
          while (read(gate[0], &c, 1) > 0) {  // every process starts when the gate opens
          }
          report_from_inner(dztest::test_error(description));
        },
        io.file("out" + std::to_string(i)), io.file("err" + std::to_string(i))));
  }
  close(gate[0]);
  // Nothing is ever written to the pipe. Closing the last write end gives each waiting read an end
  // of file, which opens the gate.
  close(gate[1]);
  for (int i = 0; i < kProcesses; ++i)
    EXPECT_EQ(dztest::collect(pids[i], io.file("out" + std::to_string(i)), io.file("err" + std::to_string(i))).exit_code, 1);

  std::string text = dztest::read_bytes(log());
  ASSERT_EQ(text.rfind(dztest::log_header(), 0), 0u) << text;
  // Only one header is removed, so a second one would stick to a record and fail the comparison.
  std::string rest = text.substr(dztest::log_header().size());
  std::vector<std::string> found;
  const std::string end = "</BODY></HTML>";
  for (std::size_t p = 0; p < rest.size();) {
    std::size_t e = rest.find(end, p);
    // A remainder without the closing tag means a record was cut short or mixed with another.
    ASSERT_NE(e, std::string::npos) << rest.substr(p);
    found.push_back(rest.substr(p, e + end.size() - p));
    p = e + end.size();
  }
  // The processes may write in any order, so both lists are sorted before they are compared.
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

}  // namespace
