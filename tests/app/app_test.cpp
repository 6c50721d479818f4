// The application in-process: its initialisation, MAIN's road and the
// state it leaves, the command-line words and STARTSERVER.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "app/app.h"
#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"
#include "support/report_support.h"
#include "support/runtime_fixture.h"
#include "support/tmpdir.h"

namespace {

using plat::Value;
// Runs the application's initialisation, MAIN and STARTSERVER in the test process and checks the
// tables, variables, console output and fake time they leave. The fixture registers the procedures
// of three modules; a test then calls INIT_VARNOKE_TELSIRA_S, which fills the error map, and MAIN,
// which builds the server and runs the step function. Tests of app::run swap the body of
// R8555908324_1 and work in a child process, so the parent judges them by streams, exit code and
// files.
const char* const kAddr = "Circuits\\Main\\Main\\Main";

class AppTest : public dztest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    app::register_procs();
    dz::register_procs();
    errorsys::register_procs();
  }
  const Value& table(plat::Symbol* s) { return dz::tbl(s); }
};

TEST_F(AppTest, InitRecordsTheErrorMap) {
  app::INIT_VARNOKE_TELSIRA_S();
  const Value& res = table(dz::sym::QX_ESRES);
  ASSERT_EQ(plat::len(res), 1u);
  EXPECT_EQ(plat::at(res, 1, 1).str(), kAddr);
  EXPECT_EQ(plat::at(res, 1, 2).num(), 45);
  const Value& goal = table(dz::sym::QX_ESGOAL);
  ASSERT_EQ(plat::len(goal), 1u);
  EXPECT_EQ(plat::at(goal, 1, 2).str(), "Main");
  const Value& steps = table(dz::sym::QX_ESSTEP);
  ASSERT_EQ(plat::len(steps), 4u);
  const char* texts[] = {"The First Step", "mytime = System Time", "Print Text (NEW LINE) mytime", "WAIT ( 10 SECONDS)"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plat::at(steps, i + 1, 1).str(), kAddr);
    EXPECT_EQ(plat::at(steps, i + 1, 2).str(), texts[i]);
    EXPECT_EQ(plat::at(steps, i + 1, 3).num(), i);
    // Both numbers in row i + 1 equal i. Row 3, the print, carries 2, which is 47 - 45, the
    // distance of its statement from the base line.
    EXPECT_EQ(plat::at(steps, i + 1, 4).num(), i);
  }
  // The framework is on, with no server yet.
  EXPECT_EQ(plat::len(table(dz::sym::QX_SERVERS)), 0u);
  EXPECT_EQ(dz::active().num(), 0);
}

TEST_F(AppTest, MainBuildsItsServerAndRunsTheStepOnce) {
  app::INIT_VARNOKE_TELSIRA_S();
  // 50709 seconds after midnight. The step reads the time before it waits, so the output shows
  // 14:05:09 while the clock ends ten seconds later.
  clk() = dztest::FakeClock(14 * 3600 + 5 * 60 + 9);
  app::MAIN();
  EXPECT_TRUE(errors.empty());
  // One line break and the time; one wait of ten seconds that nothing ended.
  EXPECT_EQ(con().output(), "\n14:05:09");
  ASSERT_EQ(con().waits(), 1);
  for (const auto& op : con().ops()) {
    EXPECT_TRUE(op.kind == "write" || op.kind == "wait") << op.kind;
    if (op.kind == "wait") {
      EXPECT_EQ(op.text, "10");
    }
  }
  EXPECT_EQ(clk().time_of_day(), "14:05:19");

  const Value& servers = table(dz::sym::QX_SERVERS);
  // ASSERT leaves the test when the count is wrong, so row 1 is not read from an empty table.
  ASSERT_EQ(plat::len(servers), 1u);
  EXPECT_EQ(plat::at(servers, 1, dz::SRV_NAME).str(), "Server1");
  EXPECT_EQ(plat::at(servers, 1, dz::SRV_TYPE).str(), "Slave");
  EXPECT_EQ(plat::at(servers, 1, dz::SRV_EIGEN).str(), "000");
  EXPECT_EQ(dz::active().num(), 1);
  const Value& circuits = table(dz::sym::QX_CIRCUITS);
  ASSERT_EQ(plat::len(circuits), 1u);
  EXPECT_EQ(plat::at(circuits, 1, 3).str(), "Main");
  EXPECT_EQ(plat::at(circuits, 1, 5).str(), "OFF");
  ASSERT_EQ(plat::len(table(dz::sym::QX_BRANCHES)), 1u);
  EXPECT_EQ(plat::at(table(dz::sym::QX_BRANCHES), 1, 4).str(), "Main");
  ASSERT_EQ(plat::len(table(dz::sym::QX_RES)), 1u);
  EXPECT_EQ(plat::at(table(dz::sym::QX_RES), 1, 5).str(), "Main");
  const Value& bindings = table(dz::sym::QX_RESISTANCES);
  ASSERT_EQ(plat::len(bindings), 1u);
  EXPECT_EQ(plat::at(bindings, 1, 1).num(), 1);
  EXPECT_EQ(plat::at(bindings, 1, 2).str(), "R8555908324_1()");
  // The same text stands in QX_ESRES and in the step rows that INIT wrote, so the binding and the
  // error map meet on this address.
  EXPECT_EQ(plat::at(bindings, 1, 3).str(), kAddr);
  // Definition flags 4, 3, 3; link level 1; no trace.
  EXPECT_EQ(plat::var("QX_FLAG").num(), 4);
  EXPECT_EQ(plat::var("QX_FLAG2").num(), 3);
  EXPECT_EQ(plat::var("QX_FLAG3").num(), 3);
  EXPECT_EQ(dz::sysmem(dz::LINK_LEVEL).num(), 1);
  EXPECT_FALSE(plat::var("QX_VISIBLE").log());
  // The publics stay, the privates went with their procedures.
  EXPECT_TRUE(plat::var("TRUE").log());
  EXPECT_FALSE(plat::var("FALSE").log());
  for (const char* p : {"SP1", "SP8", "MYTIME"}) EXPECT_FALSE(dztest::var_exists(p)) << p;
}

TEST_F(AppTest, KeyEndsTheWaitAtOnceAndIsConsumed) {
  app::INIT_VARNOKE_TELSIRA_S();
  // Two keys are queued to tell a wait that takes one key from a wait that empties the queue: x
  // ends the wait, y must still be there afterwards.
  con().add_keys("xy");
  app::MAIN();
  EXPECT_EQ(con().output(), "\n12:00:00");
  ASSERT_EQ(con().waits(), 1);
  EXPECT_EQ(con().ops().back().a, 'x');
  EXPECT_EQ(clk().time_of_day(), "12:00:00");  // no time passed
  EXPECT_EQ(plat::wait_key(0), 'y');           // only one key was taken
}

// A public TRUE that already exists and holds a text must not stop MAIN, which still has to leave
// it logical true.
TEST_F(AppTest, MainReusesExistingPublics) {
  plat::declare_public("TRUE");
  plat::assign("TRUE", "kept?");
  app::INIT_VARNOKE_TELSIRA_S();
  app::MAIN();
  EXPECT_TRUE(plat::var("TRUE").log());
}

// The line the step function stands at when each of its statements runs.
std::vector<int> g_lines;
// Called from inside the clock and console overrides, where frame 0 is still the step function, so
// the line read is that of the statement using the device. The start value 0 matches none of the
// expected lines.
void note_line() {
  int line = 0;
  plat::frame_at(0, nullptr, &line);
  g_lines.push_back(line);
}

TEST_F(AppTest, StepFunctionReportsItsLines) {
  struct LineClock : dztest::FakeClock {
    std::string time_of_day() override {
      note_line();
      return FakeClock::time_of_day();
    }
  };
  struct LineConsole : dztest::RecordingConsole {
    // The print may reach the console in several writes, for instance the line break and then the
    // time, and each adds an entry.
    void write(std::string_view t) override {
      note_line();
      RecordingConsole::write(t);
    }
    int wait_key(double s) override {
      note_line();
      return RecordingConsole::wait_key(s);
    }
  };
  g_lines.clear();
  auto old_console = plat::set_console(std::make_unique<LineConsole>());
  auto old_clock = plat::set_clock(std::make_unique<LineClock>());
  app::R8555908324_1();
  // The fixture's devices go back before the first ASSERT, which could otherwise leave the test
  // with the local ones still installed.
  plat::set_console(std::move(old_console));
  plat::set_clock(std::move(old_clock));
  ASSERT_GE(g_lines.size(), 3u);
  EXPECT_EQ(g_lines.front(), 46);
  // Checks the entries between first and last. For 46, 47, 47, 48 these are indexes 1 and 2; the
  // size check above guarantees at least one.
  for (std::size_t i = 1; i + 1 < g_lines.size(); ++i) EXPECT_EQ(g_lines[i], 47);
  EXPECT_EQ(g_lines.back(), 48);
}

TEST(ProgramWords, LimitsAndRuntimeOptions) {
  // Words that begin with two slashes are dropped, even a bare "//". One leading slash, slashes at
  // the end and an empty word are kept.
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> want;
  } cases[] = {
      {{"prog"}, {}},
      {{"prog", "a", "//INFO", "b", "//", "/x", "c//"}, {"a", "b", "/x", "c//"}},
      {{"prog", "", "two words"}, {"", "two words"}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv;
    for (const auto& a : c.argv) argv.push_back(a.c_str());
    EXPECT_EQ(app::program_words(static_cast<int>(argv.size()), argv.data()), c.want);
  }
  // At most 128 words with the program path: 127 reach the program.
  std::vector<std::string> many{"prog"};
  // Gives 200 entries, prog and w1 to w199. Cutting at 128 drops the last 72, so w127 is the final
  // word left.
  for (int i = 1; i < 200; ++i) many.push_back("w" + std::to_string(i));
  std::vector<const char*> argv;
  for (const auto& a : many) argv.push_back(a.c_str());
  auto words = app::program_words(static_cast<int>(argv.size()), argv.data());
  ASSERT_EQ(words.size(), 127u);
  EXPECT_EQ(words.back(), "w127");
}

// The step function replaced by one that prints what MAIN keeps of the
// command line; the whole program runs in a child.
Value show_params_body(plat::Args) {
  std::string s;
  for (int i = 1; i <= 8; ++i) {
    const Value& v = plat::var("SP" + std::to_string(i));
    s += (v.is_nil() ? std::string("NIL") : "'" + v.as_str("SP") + "'") + (i < 8 ? "," : "");
  }
  // Goes straight to standard output, which the parent captures; text sent to the child's
  // recording console would not show up there.
  plat::os::write_stream(1, s);
  return Value();
}

// Options are removed before the words are numbered, so "//x" takes no place and "3" becomes SP3.
// With ten words left, "9" and "10" are not kept.
TEST(ProgramParams, FirstEightWordsBecomeSp1ToSp8) {
  struct Case {
    std::vector<std::string> argv;
    const char* want;
  } cases[] = {
      {{"prog"}, "NIL,NIL,NIL,NIL,NIL,NIL,NIL,NIL"},
      {{"prog", "one", "//opt", "two", "three"}, "'one','two','three',NIL,NIL,NIL,NIL,NIL"},
      {{"prog", "1", "2", "//x", "3", "4", "5", "6", "7", "8", "9", "10"}, "'1','2','3','4','5','6','7','8'"},
  };
  for (const Case& c : cases) {
    dztest::ChildResult r = dztest::run_child([&] {
      plat::reset_variables_for_tests();
      plat::set_console(std::make_unique<dztest::RecordingConsole>());
      plat::set_clock(std::make_unique<dztest::FakeClock>());
      app::register_procs();  // before run() so the replacement below stands
      std::vector<const char*> argv;
      for (const auto& a : c.argv) argv.push_back(a.c_str());
      std::vector<std::string> words = app::program_words(static_cast<int>(argv.size()), argv.data());
      // Registered once: the registrations that run() makes keep this.
      plat::find_proc("R8555908324_1")->fn = show_params_body;
      int code = -1;
      code = app::run(words);
      // _exit neither flushes stdio buffers nor runs exit handlers, so the buffers are flushed by
      // hand first.
      std::fflush(nullptr);
      _exit(code);
    });
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, c.want);
  }
}

// The program's end: every table closed (pending changes written), and a
// quit request ends the program the same way with its exit code.
std::string g_table;
Value leave_table_body(plat::Args) {
  dztest::leave_pending_record(g_table);
  return Value();
}
// There is no return statement because quit does not come back to its caller.
Value quit_body(plat::Args) {
  dztest::leave_pending_record(g_table);
  plat::quit(3);
}

TEST(ProgramEnd, TablesAreClosedAndQuitEndsNormally) {
  struct Case {
    plat::ProcFn step;
    int exit_code;
  } cases[] = {{leave_table_body, 0}, {quit_body, 3}};
  for (const Case& c : cases) {
    dztest::TmpDir dir;
    // The replaced bodies take no path argument, so they read it from this global. It must be set
    // before the child starts.
    g_table = dir.file("T.DBF");
    dztest::ChildResult r = dztest::run_child([&] {
      plat::reset_variables_for_tests();
      plat::set_console(std::make_unique<dztest::RecordingConsole>());
      plat::set_clock(std::make_unique<dztest::FakeClock>());
      app::register_procs();
      plat::find_proc("R8555908324_1")->fn = c.step;
      int code = app::run({});
      std::fflush(nullptr);
      _exit(code);
    });
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.err, "");
    // Read from disk after the child has ended, so the record counts only if it was really
    // written. The name comes back padded with blanks to ten characters.
    EXPECT_EQ(dztest::table_names(g_table), std::vector<std::string>{"Kept      "});
  }
}

TEST_F(AppTest, StartServerFiresTheRunLoop) {
  app::INIT_VARNOKE_TELSIRA_S();
  con().add_keys("k");
  app::MAIN();
  // The server's main resistance notes the call and shuts the server down;
  // a start-up by kind that runs no circuits ends the run loop at once.
  static int main_calls;
  // The static keeps its value when the test is repeated in one process, so it is set to 0 each
  // time. Being static also lets the lambda use it without a capture.
  main_calls = 0;
  plat::register_proc("TEST_SERVER_MAIN", [](plat::Args) -> Value {
    ++main_calls;
    dz::QX_SHUTDOWN();
    return Value();
  });
  plat::Proc* syswork = plat::find_proc("QX_SYSWORK");
  // The function is copied before the name is registered again, so that it can be put back after
  // the run.
  plat::ProcFn saved = syswork ? syswork->fn : nullptr;
  plat::register_proc("QX_SYSWORK", [](plat::Args) -> Value { return Value(false); });
  dz::QX_NEWR("TEST_SERVER_MAIN()", "Circuits\\Test");
  dz::QX_SMSR("Circuits\\Test");
  EXPECT_TRUE(app::STARTSERVER().is_nil());
  if (saved) plat::register_proc("QX_SYSWORK", saved);
  EXPECT_EQ(main_calls, 1);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : dztest::error_text(errors[0]));
}

}  // namespace
