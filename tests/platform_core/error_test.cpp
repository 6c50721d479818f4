// Runtime errors and the program-wide handler: what the handler's outcomes
// do to the failing operation, the nesting bound (in a child process, where
// the runtime ends the process), the network-error flag and program end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core_test.h"
#include "platform/core/error.h"
#include "platform/core/eval.h"

namespace {

using plat::Value;

// The give-up hook is program-wide, so it is put back after each test; otherwise a throwing hook
// would outlive the test that set it.
class ErrorTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    plat::set_give_up_hook(nullptr);
    CoreTest::TearDown();
  }
};

plat::ErrorObject open_error(bool can_default, int oscode) {
  plat::ErrorObject e;
  e.gencode = plat::EG_OPEN;
  e.subsystem = "DBFNTX";
  e.subcode = 1001;
  e.description = "Open error";
  e.filename = "QX2.DBF";
  e.oscode = oscode;
  e.can_default = can_default;
  return e;
}

TEST_F(ErrorTest, TheErrorObjectAndItsShorthands) {
  plat::ErrorObject d;
  EXPECT_TRUE(d.severity.identical(Value(2)));
  EXPECT_TRUE(d.subsystem.identical(Value("CORE")));
  EXPECT_TRUE(d.can_default.identical(Value(false)));
  EXPECT_TRUE(d.oscode.identical(Value(0)));
  EXPECT_EQ(d.gen(), 0);
  // Text in gencode makes gen() give 0 instead of raising a further error.
  d.gencode = "not a number";
  EXPECT_EQ(d.gen(), 0);

  plat::ErrorObject e = expect_error([] { plat::fail(plat::EG_WRITE, 7, "Write error", "FWRITE", "TERM"); });
  EXPECT_EQ(e.gen(), plat::EG_WRITE);
  EXPECT_TRUE(e.subcode.identical(Value(7)));
  EXPECT_TRUE(e.subsystem.identical(Value("TERM")));
  EXPECT_TRUE(e.description.identical(Value("Write error")));
  EXPECT_TRUE(e.operation.identical(Value("FWRITE")));
  EXPECT_EQ(expect_error([] { plat::bound_error("op"); }).gen(), plat::EG_BOUND);
  EXPECT_EQ(expect_error([] { plat::type_error("op", "bad"); }).gen(), plat::EG_ARG);
  // Only the three raised errors count; filling in d by hand reaches no handler.
  ASSERT_EQ(errors.size(), 3u);  // each reached the handler once
}

TEST_F(ErrorTest, HandlerOutcomes) {
  struct Case {
    const char* what;
    std::function<Value(const plat::ErrorObject&)> handler;
    std::function<Value()> op;
    Value want;       // the operation's result, when it returns
    bool unwinds;     // the operation does not go on
  };
  // In the first case the handler's 0 stands in for 10 / 0 and the rest of the text still runs, 0
  // + 1 = 1, so the wanted value is 1 and not the substitute itself.
  const std::vector<Case> cases = {
      {"substitute becomes the result",
       [](const plat::ErrorObject&) { return Value(0); },
       [] { return plat::eval(Value("10 / 0 + 1")); }, 1, false},
      {"substitute of another type",
       [](const plat::ErrorObject&) { return Value("none"); },
       [] { return plat::eval(Value("10 % 0")); }, "none", false},
      {"may-default operation fails with its default result",
       [](const plat::ErrorObject&) { return Value(false); },
       [] { return plat::raise(open_error(true, 32)); }, false, false},
      {"an operation that cannot go on unwinds even when the handler returns",
       [](const plat::ErrorObject&) { return Value(0); },
       [] { return plat::eval(Value("1 + 'a'")); }, Value(), true},
      {"an unknown name unwinds even when the handler returns",
       [](const plat::ErrorObject&) { return Value(0); },
       [] { return plat::eval(Value("NO_SUCH_VAR_H")); }, Value(), true},
      {"the handler's own unwinding",
       [](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; },
       [] { return plat::eval(Value("1 / 0")); }, Value(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    // Installed anew for each case because it captures that case's calls and c by reference.
    plat::set_error_handler([&](const plat::ErrorObject& e) {
      ++calls;
      // The running handler counts itself, so a call that is not nested sees depth 1.
      EXPECT_EQ(plat::handler_depth(), 1);
      return c.handler(e);
    });
    bool unwound = false;
    Value got;
    try {
      got = c.op();
    } catch (const plat::UnhandledError&) {
      unwound = true;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(unwound, c.unwinds);
    if (!c.unwinds) {
      EXPECT_TRUE(got.identical(c.want)) << plat::describe(got);
    }
    // Both depths must be back at 0 whether the operation returned or unwound, or the next case
    // would start with depth left over.
    EXPECT_EQ(plat::handler_depth(), 0);
    EXPECT_EQ(plat::call_depth(), 0);
  }
}

TEST_F(ErrorTest, WithoutAHandlerErrorsUnwind) {
  plat::set_error_handler(nullptr);
  // With no handler, can_default gives no default result: the same error object that yields false
  // in HandlerOutcomes unwinds here.
  EXPECT_EQ(expect_error([] { plat::raise(open_error(true, 32)); }).gen(), plat::EG_OPEN);
  EXPECT_EQ(expect_error([] { plat::eval(Value("1/0")); }).gen(), plat::EG_ZERODIV);
  EXPECT_EQ(expect_error([] { plat::eval(Value("(")); }).gen(), plat::EG_SYNTAX);
}

TEST_F(ErrorTest, NetworkErrorFlagSetByTheHandler) {
  plat::set_error_handler([](const plat::ErrorObject& e) -> Value {
    // An open error is soft only with oscode 32 and can_default both set; an append lock needs
    // can_default alone.
    bool soft = (e.gen() == plat::EG_OPEN && e.oscode.identical(Value(32)) && e.can_default.log()) ||
                (e.gen() == plat::EG_APPENDLOCK && e.can_default.log());
    if (!soft) throw plat::UnhandledError{e};
    plat::set_network_error(true);
    return false;
  });
  EXPECT_FALSE(plat::network_error());
  EXPECT_TRUE(plat::raise(open_error(true, 32)).identical(Value(false)));
  EXPECT_TRUE(plat::network_error());
  // The flag stays set until it is cleared, so clearing it lets the later check prove that the
  // lock error sets it again.
  plat::set_network_error(false);
  EXPECT_FALSE(plat::network_error());

  plat::ErrorObject lock;
  lock.gencode = plat::EG_APPENDLOCK;
  lock.can_default = true;
  EXPECT_TRUE(plat::raise(lock).identical(Value(false)));
  EXPECT_TRUE(plat::network_error());
  plat::set_network_error(false);

  // Not the soft cases: the flag stays as it was.
  EXPECT_EQ(expect_error([] { plat::raise(open_error(false, 32)); }).gen(), plat::EG_OPEN);
  // Here only the oscode is wrong, as only can_default is wrong in the call before, so each
  // condition is tested by itself.
  EXPECT_EQ(expect_error([] { plat::raise(open_error(true, 2)); }).gen(), plat::EG_OPEN);
  EXPECT_FALSE(plat::network_error());
}

// An error raised while the handler runs calls the handler again, nested.
int g_entries = 0;
// Kept at file scope because nesting_handler is a plain function that captures nothing; the test
// zeroes both counters before use.
int g_deepest = 0;
Value nesting_handler(const plat::ErrorObject&) {
  ++g_entries;
  g_deepest = std::max(g_deepest, plat::handler_depth());
  // The type mismatch raises inside this eval, so the handler is entered again before it can
  // return. Nothing here stops the chain but the runtime's bound.
  return plat::eval(Value("1 + 'raised inside the handler'"));
}

// Thrown by the test's give-up hook so that giving up can be caught in this process. A type of its
// own keeps it apart from UnhandledError.
struct GaveUp {
  std::string message;
};

TEST_F(ErrorTest, NestedHandlerCallsAreBoundedInProcess) {
  g_entries = g_deepest = 0;
  plat::set_error_handler(nesting_handler);
  plat::set_give_up_hook([](const std::string& m) { throw GaveUp{m}; });
  try {
    plat::eval(Value("1/0"));
    ADD_FAILURE() << "the runtime did not give up";
  } catch (const GaveUp& g) {
    EXPECT_EQ(g.message, "Too many recursive error handler calls");
  }
  // 1/0 enters the handler at depth 1 and each entry raises one more error, so entries and depth
  // rise together to 8. The ninth error gives up without entering the handler. The literal 8 below
  // also pins the value of the constant.
  EXPECT_EQ(g_entries, plat::kMaxHandlerDepth);
  EXPECT_EQ(g_deepest, 8);
  EXPECT_EQ(plat::handler_depth(), 0);
  EXPECT_EQ(plat::call_depth(), 0);

  // Handler calls that are not nested are not counted together.
  int calls = 0;
  plat::set_error_handler([&](const plat::ErrorObject&) {
    ++calls;
    return Value(0);
  });
  // Twenty is well past the bound of 8, so a count that did not fall after each call would give up
  // in this loop.
  for (int i = 0; i < 20; ++i) plat::eval(Value("1/0"));
  EXPECT_EQ(calls, 20);

  // Seven nested calls inside the eighth are allowed.
  calls = 0;
  plat::set_error_handler([&](const plat::ErrorObject&) {
    ++calls;
    // Depths 1 to 7 raise again through 2 % 0 and depth 8 gives 5. Each level hands that 5 back as
    // the substitute for its own error, so the outer 1/0 gives 5 after 8 calls.
    if (plat::handler_depth() < plat::kMaxHandlerDepth) return plat::eval(Value("2 % 0"));
    return Value(5);
  });
  EXPECT_TRUE(plat::eval(Value("1/0")).identical(Value(5)));
  EXPECT_EQ(calls, 8);
}

// exited stays false and code stays -1 when the pipe cannot be made or a signal kills the child,
// so a test must check exited before it trusts code.
struct ChildResult {
  bool exited = false;
  int code = -1;
  std::string err;
};

// Runs `body` in a child process with its standard error captured.
ChildResult run_child(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // Output still buffered at the fork would be held by both processes and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Descriptor 2 now keeps the write end open, so the original descriptor can be closed.
    dup2(fds[1], 2);
    close(fds[1]);
    body();
    _exit(99);  // the body should have ended the process
  }
  // The parent's own copy of the write end must be closed, or read would not see end of file and
  // the loop below would never finish.
  close(fds[1]);
  ChildResult r;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child blocked on a full pipe could not exit.
  waitpid(pid, &status, 0);
  r.exited = WIFEXITED(status);
  r.code = r.exited ? WEXITSTATUS(status) : -1;
  return r;
}

// Goes straight to descriptor 2, past any stdio buffer that _exit would drop.
void write_err(const std::string& s) {
  ssize_t ignored = write(2, s.data(), s.size());
  (void)ignored;
}

TEST_F(ErrorTest, TheNinthNestedHandlerCallEndsTheProcessWithCode1) {
  ChildResult r = run_child([] {
    plat::set_give_up_hook(nullptr);  // the runtime's own
    plat::set_error_handler([](const plat::ErrorObject&) {
      write_err("handler " + std::to_string(plat::handler_depth()) + "\n");
      return plat::eval(Value("NO_SUCH_VAR_IN_HANDLER"));
    });
    plat::eval(Value("1/0"));
    write_err("the operation went on\n");
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Too many recursive error handler calls\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("handler 8\n"), std::string::npos) << r.err;
  // The handler prints its depth on entry, so the missing line shows that the ninth call is
  // stopped before the handler runs.
  EXPECT_EQ(r.err.find("handler 9"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("went on"), std::string::npos) << r.err;
}

TEST_F(ErrorTest, AHandlerThatEndsTheProcessNeverReturns) {
  ChildResult r = run_child([] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value {
      write_err("ending on " + plat::describe(e.description) + "\n");
      std::fflush(nullptr);
      // Code 0 tells this end apart from the 1 of giving up and the 99 that run_child uses when
      // the body returns.
      _exit(0);
    });
    plat::eval(Value("T_ADD1(NO_SUCH_VAR_END)"));
    write_err("the operation went on\n");
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("ending on \"Variable does not exist: NO_SUCH_VAR_END\""), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("went on"), std::string::npos) << r.err;
}

// Program end on request: every active procedure returns at once.
Value quitter(plat::Args a) {
  // Made while the procedure is active, so the test can check that unwinding drops the variable
  // too.
  plat::assign("QUIT_PRIVATE", 1);
  // quit leaves by throwing QuitRequest, so no return value follows.
  plat::quit(static_cast<int>(a[0].as_num("T_QUIT")));
}

TEST_F(ErrorTest, QuitRequestUnwindsEveryActiveProcedure) {
  plat::register_proc("T_QUIT", quitter);
  // The second text runs T_QUIT beneath two nested T_EVAL calls and while T_ADD1 waits for its
  // argument; the third quits from the right side of an operator.
  const std::vector<std::string> texts = {
      "T_QUIT(3)",
      "T_EVAL('T_EVAL(\"T_ADD1(T_QUIT(3))\")')",
      ".T. .AND. T_QUIT(3)",
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    int code = -1;
    try {
      // The guard is destroyed as the exception leaves the try block, so the depth read afterwards
      // must be 0 again.
      plat::FrameGuard main("MAIN");
      plat::eval(Value(t));
      ADD_FAILURE() << "returned normally";
    } catch (const plat::QuitRequest& q) {
      code = q.exit_code;
    }
    EXPECT_EQ(code, 3);
    EXPECT_EQ(plat::call_depth(), 0);
    EXPECT_FALSE(dztest::var_exists("QUIT_PRIVATE"));
  }
  // A handler may end the program this way too.
  plat::set_error_handler([](const plat::ErrorObject&) -> Value { plat::quit(4); });
  int code = -1;
  try {
    plat::eval(Value("T_EVAL('1/0')"));
  } catch (const plat::QuitRequest& q) {
    code = q.exit_code;
  }
  EXPECT_EQ(code, 4);
  // QuitRequest passes through the running handler as well as the frame of T_EVAL, so both counts
  // have to come down.
  EXPECT_EQ(plat::handler_depth(), 0);
  EXPECT_EQ(plat::call_depth(), 0);
}

}  // namespace
