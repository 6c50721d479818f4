// Procedures by name: the registry, arguments, frames and the call stack,
// the call depth bound, and the bare-name call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test.h"
#include "platform/core/error.h"
#include "platform/core/eval.h"
#include "platform/core/proc.h"

namespace {

using plat::Value;

// Follows a call from its name to the registry entry, into a frame and back out, by return or by
// error. The registered procedures capture nothing, so what they see travels back through
// function-local statics: stack_seen(), recursion_text() and deepest(). Those outlive a test, so a
// test sets or refills them before it reads them. T_COUNT, T_PICK, T_DEPTH, T_EVAL and T_ADD1 have
// to be registered before a test body uses them.
class ProcsTest : public coretest::CoreTest {};

TEST_F(ProcsTest, RegistryFindsNamesWithoutRegardToCase) {
  plat::Proc* p = plat::register_proc("t_Reg_One", [](plat::Args) { return Value(1); });
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "T_REG_ONE");
  EXPECT_EQ(plat::find_proc("T_REG_ONE"), p);
  EXPECT_EQ(plat::find_proc("t_reg_one"), p);
  EXPECT_EQ(plat::find_proc("NO_SUCH_PROC_R"), nullptr);
  EXPECT_TRUE(plat::call_name("T_reg_ONE").identical(Value(1)));

  // Registering again replaces the function, under the same entry.
  EXPECT_EQ(plat::register_proc("T_REG_ONE", [](plat::Args) { return Value(2); }), p);
  // The entry is updated in place, so a Proc pointer taken earlier, such as p, stays good while
  // both call paths reach the new function.
  EXPECT_TRUE(plat::call_name("t_reg_one").identical(Value(2)));
  EXPECT_TRUE(plat::eval(Value("T_REG_ONE()")).identical(Value(2)));

  // Names that are no C++ identifier are kept exactly.
  plat::Proc* d = plat::register_proc("INIT_T_APP$", [](plat::Args) { return Value("dollar"); });
  EXPECT_EQ(d->name, "INIT_T_APP$");
  EXPECT_TRUE(plat::call_name("init_t_app$").identical(Value("dollar")));
  plat::register_proc("_SETT_LOG", [](plat::Args) { return Value("underscore"); });
  EXPECT_TRUE(plat::call_name("_sett_log").identical(Value("underscore")));
  EXPECT_TRUE(plat::eval(Value("_sett_log()")).identical(Value("underscore")));
}

TEST_F(ProcsTest, CallingAnUnregisteredNameRaises) {
  for (const char* name : {"NO_SUCH_PROC_R", "no_such_proc_r", "", "A B"}) {
    SCOPED_TRACE(name);
    plat::ErrorObject e = expect_error([&] { plat::call_name(name); });
    EXPECT_EQ(e.gen(), plat::EG_NOFUNC);
    EXPECT_NE(plat::describe(e.description).find(plat::upper(name)), std::string::npos);
  }
}

TEST_F(ProcsTest, ArgumentsArePositionalWithTheirCount) {
  struct Case {
    std::vector<Value> args;
    int count;
  };
  const std::vector<Case> cases = {
      {{}, 0}, {{Value()}, 1}, {{Value(), Value()}, 2}, {{1, "a", true}, 3},
  };
  plat::Proc* count = plat::find_proc("T_COUNT");
  plat::Proc* pick = plat::find_proc("T_PICK");
  for (const auto& c : cases) {
    EXPECT_TRUE(plat::call(count, c.args.data(), c.args.size()).identical(Value(c.count)));
  }
  // The first argument is the position to return, and is itself position 0: in {2, "a", "b"}
  // position 2 is "b", while 3 is one past the end.
  EXPECT_TRUE(plat::call(pick, {2, "a", "b"}).identical(Value("b")));
  EXPECT_TRUE(plat::call(pick, {3, "a", "b"}).is_nil());   // missing reads as no value
  EXPECT_TRUE(plat::call(pick, {99}).is_nil());
  EXPECT_TRUE(plat::invoke(pick, 1, "x").identical(Value("x")));
  // With a count of 0 the null pointer must not be followed, so the index has to be compared with
  // the count before the array is read.
  plat::Args none(nullptr, 0);
  EXPECT_TRUE(none[0].is_nil());
  EXPECT_TRUE(none[1000].is_nil());
}

// Each procedure records the stack it sees.
std::vector<std::string>& stack_seen() {
  static std::vector<std::string> v;
  return v;
}
// Walks from level 0, the innermost frame, outwards until frame_at returns false, and keeps
// entries as name:line. Clearing first means that stack_seen() holds the latest snapshot alone.
void record_stack() {
  stack_seen().clear();
  std::string name;
  int line = 0;
  for (int level = 0; plat::frame_at(level, &name, &line); ++level)
    stack_seen().push_back(name + ":" + std::to_string(line));
}

TEST_F(ProcsTest, EveryCallRunsInAFrameOnTheCallStack) {
  plat::register_proc("FR_A", [](plat::Args) {
    // set_line marks the innermost frame. This 10 is still there when FR_C takes the snapshot,
    // since FR_B and FR_C write 20 and 30 to frames of their own; 11 comes after the snapshot and
    // so is not seen.
    plat::set_line(10);
    plat::call_name("FR_B");
    plat::set_line(11);
    return Value();
  });
  plat::register_proc("FR_B", [](plat::Args) {
    plat::set_line(20);
    // The evaluated text adds no frame: FR_C:30 stands directly on FR_B:20.
    return plat::eval(Value("fr_c()"));
  });
  plat::register_proc("FR_C", [](plat::Args) {
    plat::set_line(30);
    record_stack();
    return Value();
  });
  {
    plat::FrameGuard main("MAIN", 5);
    plat::call_name("FR_A");
    EXPECT_EQ(stack_seen(), (std::vector<std::string>{"FR_C:30", "FR_B:20", "FR_A:10", "MAIN:5"}));
    record_stack();
    EXPECT_EQ(stack_seen(), (std::vector<std::string>{"MAIN:5"}));
    plat::set_line(6);
    record_stack();
    EXPECT_EQ(stack_seen(), (std::vector<std::string>{"MAIN:6"}));
    EXPECT_EQ(plat::call_depth(), 1);
  }
  EXPECT_EQ(plat::call_depth(), 0);
  std::string name = "untouched";
  EXPECT_FALSE(plat::frame_at(0, &name, nullptr));
  EXPECT_FALSE(plat::frame_at(-1, &name, nullptr));
  EXPECT_EQ(name, "untouched");
  plat::set_line(99);  // no frame: nothing to set, no failure

  // The depth seen inside a procedure counts its own frame.
  EXPECT_TRUE(plat::call_name("T_DEPTH").identical(Value(1)));
  // T_EVAL's frame is the first and T_DEPTH's the second; the two evaluated texts add nothing.
  EXPECT_TRUE(plat::eval(Value("T_EVAL('T_DEPTH()')")).identical(Value(2)));
}

TEST_F(ProcsTest, TheStackUnwindsOnAnError) {
  plat::register_proc("FR_FAIL", [](plat::Args) {
    plat::set_line(7);
    record_stack();
    return plat::eval(Value("1 + 'a'"));
  });
  plat::ErrorObject e = expect_error([] { plat::eval(Value("T_EVAL('FR_FAIL()')")); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
  EXPECT_EQ(stack_seen(), (std::vector<std::string>{"FR_FAIL:7", "T_EVAL:0"}));
  EXPECT_EQ(plat::call_depth(), 0);
}

// A procedure declared for C++ callers: the body runs in a frame under its
// registered name, as a call from a text does.
PLAT_PROC(t_macro_proc, "T_MACRO$PROC")
plat::Value t_macro_proc_body(plat::Args a) {
  record_stack();
  return Value(a.count());
}

TEST_F(ProcsTest, DeclaredProceduresRunUnderTheirRegisteredName) {
  EXPECT_TRUE(t_macro_proc(1, "two", Value()).identical(Value(3)));
  EXPECT_EQ(stack_seen(), (std::vector<std::string>{"T_MACRO$PROC:0"}));
  EXPECT_EQ(plat::find_proc("t_macro$proc"), t_macro_proc_proc());
  EXPECT_TRUE(plat::call_name("T_MACRO$PROC", {1}).identical(Value(1)));
  EXPECT_TRUE(t_macro_proc().identical(Value(0)));
}

// ---- The call depth bound ----

Value recurse_call(plat::Args) { return plat::call(plat::find_proc("DP_CALL"), {}); }

std::string& recursion_text() {
  static std::string t;
  return t;
}
int& deepest() {
  static int d = 0;
  return d;
}
Value recurse_eval(plat::Args) {
  // Recorded before going deeper, because the evaluation ends in an error and nothing after it
  // runs.
  deepest() = std::max(deepest(), plat::call_depth());
  return plat::eval(Value(recursion_text()));
}

TEST_F(ProcsTest, CallDepthIsBoundedByARuntimeError) {
  plat::register_proc("DP_CALL", recurse_call);
  plat::register_proc("DP_EVAL", recurse_eval);
  plat::ErrorObject e = expect_error([] { plat::call_name("DP_CALL"); });
  EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e);
  EXPECT_EQ(plat::call_depth(), 0);

  // Through evaluated texts: eval -> procedure -> eval -> ... The texts are
  // nested as deep as a text may be, so each level uses much stack.
  const std::vector<std::string> texts = {
      "DP_EVAL()",
      "dp_eval() + 0",
      "T_EVAL('DP_EVAL()')",
      "DP_EVAL()" + coretest::repeat("+1", 195),
      coretest::repeat("T_ADD1(", 60) + "DP_EVAL()" + coretest::repeat(")", 60),
  };
  // Depth counts frames, not rounds: "T_EVAL('DP_EVAL()')" adds two per round, one for T_EVAL and
  // one for DP_EVAL.
  for (const auto& t : texts) {
    SCOPED_TRACE(t.substr(0, 40));
    recursion_text() = t;
    deepest() = 0;
    plat::ErrorObject e2 = expect_error([&] { plat::eval(Value(t)); });
    EXPECT_EQ(e2.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e2);
    EXPECT_EQ(plat::call_depth(), 0);
    // A costly text may run short of stack before the frame count is reached, so a range is
    // checked; more than 10 shows that the recursion did get going.
    EXPECT_GT(deepest(), 10);
    EXPECT_LE(deepest(), plat::kMaxCallDepth);
  }
  // Shallow texts reach the bound itself.
  recursion_text() = "DP_EVAL()";
  deepest() = 0;
  expect_error([] { plat::eval(Value("DP_EVAL()")); });
  // The body still runs at depth kMaxCallDepth, and the next call is refused before its body
  // starts.
  EXPECT_EQ(deepest(), plat::kMaxCallDepth);
  // Nothing is left behind: the program goes on normally.
  EXPECT_TRUE(plat::eval(Value("T_ADD1(1)")).identical(Value(2)));
}

// A procedure with a large frame of its own: the frame count alone would
// let 1000 of them overflow the stack.
Value big_frame(plat::Args a) {
  // This takes 64 KiB per call, so 1000 calls would need 62.5 MiB. The volatile writes to the
  // first and last byte are kept by the compiler, and the read after the call keeps the array live
  // across it.
  volatile char buf[64 * 1024];
  buf[0] = 1;
  buf[sizeof buf - 1] = static_cast<char>(a.count());
  deepest() = std::max(deepest(), plat::call_depth());
  Value r = plat::call(plat::find_proc("DP_BIG"), {});
  return Value(r.num() + buf[0]);
}

TEST_F(ProcsTest, LargeFramesRaiseBeforeTheStackRunsOut) {
  plat::register_proc("DP_BIG", big_frame);
  deepest() = 0;
  plat::ErrorObject e = expect_error([] { plat::call_name("DP_BIG"); });
  EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e);
  EXPECT_GT(deepest(), 10);
  // Strictly below the bound: here the check on the remaining stack raises, not the frame count,
  // though the code is the same EG_COMPLEXITY.
  EXPECT_LT(deepest(), plat::kMaxCallDepth);
  EXPECT_EQ(plat::call_depth(), 0);
}

TEST_F(ProcsTest, TheHandlerCanStillCallProceduresAtTheBound) {
  plat::register_proc("DP_CALL", recurse_call);
  int depth_in_handler = -1;
  std::string stack_top;
  plat::set_error_handler([&](const plat::ErrorObject& e) -> Value {
    // The error system reports through procedures of its own.
    depth_in_handler = static_cast<int>(plat::call_name("T_DEPTH").num());
    plat::frame_at(0, &stack_top, nullptr);
    throw plat::UnhandledError{e};
  });
  plat::ErrorObject e = expect_error([] { plat::call_name("DP_CALL"); });
  EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY);
  // kMaxCallDepth frames of DP_CALL still stand, plus T_DEPTH's own. During the handler a call
  // beyond the bound has to be let through, or reporting the error would raise it again.
  EXPECT_EQ(depth_in_handler, plat::kMaxCallDepth + 1);
  EXPECT_EQ(stack_top, "DP_CALL");
  EXPECT_EQ(plat::call_depth(), 0);
}

// ---- Bare-name calls ----

TEST_F(ProcsTest, BareNameCall) {
  plat::register_proc("NET_START_T", [](plat::Args a) { return Value(a.count() + 100); });
  plat::register_proc("_NET_START_U", [](plat::Args) { return Value("u"); });
  struct Good {
    const char* text;
    Value want;
  };
  const std::vector<Good> good = {
      {"NET_START_T", 100}, {"net_start_t", 100}, {"Net_Start_T", 100},
      {"NET_START_T   ", 100}, {"_net_start_u ", "u"},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    EXPECT_TRUE(plat::call_bare_name(Value(g.text)).identical(g.want));
    EXPECT_EQ(plat::call_depth(), 0);
  }
  struct Bad {
    Value text;
    int gen;
  };
  // Three kinds of failure: a value that is no text gives EG_ARG, a text that is no plain name
  // EG_SYNTAX, and a well-formed name without an entry EG_NOFUNC. Parentheses are refused even
  // when empty, though eval takes them.
  const std::vector<Bad> bad = {
      {Value("NET_START_T()"), plat::EG_SYNTAX},
      {Value(" NET_START_T"), plat::EG_SYNTAX},
      {Value("NET_START_T\t"), plat::EG_SYNTAX},
      {Value("NET_START_T\r\n"), plat::EG_SYNTAX},
      {Value("NET START"), plat::EG_SYNTAX},
      {Value("NET_START_T(1)"), plat::EG_SYNTAX},
      {Value("1NET"), plat::EG_SYNTAX},
      {Value("NET-START"), plat::EG_SYNTAX},
      {Value(""), plat::EG_SYNTAX},
      {Value("   "), plat::EG_SYNTAX},
      {Value("NO_SUCH_START_T"), plat::EG_NOFUNC},
      {Value("no_such_start_t  "), plat::EG_NOFUNC},
      {Value(), plat::EG_ARG},
      {Value(5), plat::EG_ARG},
      {Value::new_list(), plat::EG_ARG},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(plat::describe(b.text));
    plat::ErrorObject e = expect_error([&] { plat::call_bare_name(b.text); });
    EXPECT_EQ(e.gen(), b.gen) << dztest::error_text(e);
  }
}

}  // namespace
