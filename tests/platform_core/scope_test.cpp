// Named variables: publics, privates with dynamic scope across procedures
// and evaluated texts, and the stable cell of a name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core_test.h"
#include "platform/core/error.h"
#include "platform/core/eval.h"

namespace {

using plat::Value;

// What the procedures below saw, by label.
std::map<std::string, Value>& seen() {
  static std::map<std::string, Value> m;
  return m;
}
Value exists(const char* name) { return Value(dztest::var_exists(name)); }

Value sc_outer(plat::Args) {
  seen()["outer.before"] = exists("SC_X");
  plat::assign("SC_X", 1);  // not visible: a private of SC_OUTER
  seen()["outer.own"] = plat::var("SC_X");
  plat::call_name("SC_INNER");
  seen()["outer.after_inner"] = plat::var("SC_X");
  seen()["outer.inner_private_gone"] = Value(!dztest::var_exists("SC_Y"));
  return Value("outer done");
}

Value sc_inner(plat::Args) {
  seen()["inner.reads"] = plat::eval(Value("SC_X + 1"));
  plat::eval(Value("SC_X := 5"));     // the caller's private
  plat::eval(Value("SC_Y := 9"));     // not visible: a private of SC_INNER
  seen()["inner.own"] = plat::var("SC_Y");
  seen()["inner.deeper"] = plat::call_name("T_EVAL", {Value("SC_X * 10 + SC_Y")});
  return Value();
}

class ScopeTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    seen().clear();
    plat::register_proc("SC_OUTER", sc_outer);
    plat::register_proc("SC_INNER", sc_inner);
  }
  Value at(const std::string& label) {
    auto it = seen().find(label);
    EXPECT_NE(it, seen().end()) << label;
    return it == seen().end() ? Value("missing") : it->second;
  }
};

TEST_F(ScopeTest, PrivatesAreVisibleToCalleesAndReleasedOnReturn) {
  // Entered from C++ and from an evaluated text: the same scoping.
  for (const char* how : {"call", "eval"}) {
    SCOPED_TRACE(how);
    seen().clear();
    Value r = std::string(how) == "call" ? plat::call_name("sc_outer") : plat::eval(Value("sc_outer()"));
    EXPECT_TRUE(r.identical(Value("outer done")));
    EXPECT_TRUE(at("outer.before").identical(Value(false)));
    EXPECT_TRUE(at("outer.own").identical(Value(1)));
    EXPECT_TRUE(at("inner.reads").identical(Value(2)));
    EXPECT_TRUE(at("inner.own").identical(Value(9)));
    EXPECT_TRUE(at("inner.deeper").identical(Value(59)));
    EXPECT_TRUE(at("outer.after_inner").identical(Value(5)));
    EXPECT_TRUE(at("outer.inner_private_gone").identical(Value(true)));
    EXPECT_FALSE(dztest::var_exists("SC_X"));
    EXPECT_FALSE(dztest::var_exists("SC_Y"));
    EXPECT_EQ(expect_error([] { plat::var("SC_X"); }).gen(), plat::EG_NOVAR);
  }
}

TEST_F(ScopeTest, PrivateHidesTheOuterBindingUntilItsProcedureReturns) {
  plat::declare_public("SH_P");
  plat::assign("SH_P", 1);
  plat::register_proc("SH_A", [](plat::Args) {
    plat::declare_private(plat::intern("SH_P"), 2);
    seen()["a.own"] = plat::eval(Value("SH_P"));
    plat::call_name("SH_B");
    seen()["a.after_b"] = plat::var("SH_P");
    // A second private of the same name in the same activation.
    plat::declare_private(plat::intern("SH_P"), 4);
    seen()["a.second"] = plat::var("SH_P");
    return Value();
  });
  plat::register_proc("SH_B", [](plat::Args) {
    seen()["b.sees"] = plat::var("SH_P");
    plat::eval(Value("SH_P := SH_P + 1"));
    return Value();
  });
  plat::eval(Value("SH_A()"));
  EXPECT_TRUE(at("a.own").identical(Value(2)));
  EXPECT_TRUE(at("b.sees").identical(Value(2)));
  EXPECT_TRUE(at("a.after_b").identical(Value(3)));
  EXPECT_TRUE(at("a.second").identical(Value(4)));
  EXPECT_TRUE(plat::var("SH_P").identical(Value(1)));  // the public again
}

TEST_F(ScopeTest, AssigningAnUnknownNameCreatesAPrivateOfTheCurrentProcedure) {
  // With no procedure active the variable is kept for good.
  plat::assign("TOP_V", 1);
  plat::eval(Value("TOP_W := 2"));
  EXPECT_TRUE(plat::var("TOP_V").identical(Value(1)));
  EXPECT_TRUE(plat::var("TOP_W").identical(Value(2)));

  // Inside a frame, the variable goes with it.
  {
    plat::FrameGuard frame("T_FRAME");
    plat::eval(Value("FG_V := 3"));
    EXPECT_TRUE(plat::var("FG_V").identical(Value(3)));
    plat::call_name("T_EVAL", {Value("FG_V := FG_V + 1")});  // the frame's private
    EXPECT_TRUE(plat::var("FG_V").identical(Value(4)));
    plat::call_name("T_EVAL", {Value("FG_INNER := 1")});  // T_EVAL's own
    EXPECT_FALSE(dztest::var_exists("FG_INNER"));
  }
  EXPECT_FALSE(dztest::var_exists("FG_V"));
  EXPECT_TRUE(dztest::var_exists("TOP_V"));

  // A variable created in an evaluated text called from a procedure belongs
  // to that procedure, and is visible to what it calls next.
  plat::register_proc("NP_A", [](plat::Args) {
    plat::eval(Value("NP_V := 'mine'"));
    return plat::call_name("T_EVAL", {Value("NP_V + '!'")});
  });
  EXPECT_TRUE(plat::eval(Value("NP_A()")).identical(Value("mine!")));
  EXPECT_FALSE(dztest::var_exists("NP_V"));
}

TEST_F(ScopeTest, PublicsStartFalseAndAreDeclaredOnce) {
  plat::declare_public("PUB_A");
  EXPECT_TRUE(plat::var("PUB_A").identical(Value(false)));
  plat::assign("pub_a", 5);
  plat::declare_public("Pub_A");  // already visible: left as it is
  EXPECT_TRUE(plat::var("PUB_A").identical(Value(5)));

  // A public declared inside a procedure outlives it.
  plat::register_proc("PUB_MAKER", [](plat::Args) {
    plat::declare_public("PUB_IN");
    plat::eval(Value("PUB_IN := 'kept'"));
    return Value();
  });
  plat::call_name("PUB_MAKER");
  EXPECT_TRUE(plat::var("PUB_IN").identical(Value("kept")));

  // Declaring a name that is private to an active procedure leaves the
  // private as it is.
  plat::register_proc("PUB_OVER_PRIVATE", [](plat::Args) {
    plat::assign("PRIV_Q", 3);
    plat::declare_public("PRIV_Q");
    seen()["private kept"] = plat::var("PRIV_Q");
    plat::call_name("PUB_DECLARER");
    seen()["private kept after callee"] = plat::var("PRIV_Q");
    return Value();
  });
  plat::register_proc("PUB_DECLARER", [](plat::Args) {
    plat::declare_public("PRIV_Q");
    seen()["callee sees"] = plat::var("PRIV_Q");
    return Value();
  });
  plat::call_name("PUB_OVER_PRIVATE");
  EXPECT_TRUE(at("private kept").identical(Value(3)));
  EXPECT_TRUE(at("callee sees").identical(Value(3)));
  EXPECT_TRUE(at("private kept after callee").identical(Value(3)));
}

TEST_F(ScopeTest, ReadingAnUnknownNameRaisesAndTheTestDoesNot) {
  EXPECT_FALSE(dztest::var_exists("NEVER_SET_Z"));
  plat::ErrorObject e = expect_error([] { plat::var("never_set_z"); });
  EXPECT_EQ(e.gen(), plat::EG_NOVAR);
  EXPECT_NE(plat::describe(e.description).find("NEVER_SET_Z"), std::string::npos);
  EXPECT_EQ(expect_error([] { plat::var(plat::intern("NEVER_SET_Z")); }).gen(), plat::EG_NOVAR);
  EXPECT_FALSE(dztest::var_exists("NEVER_SET_Z"));  // neither read created it
}

TEST_F(ScopeTest, NamesAreCaseInsensitive) {
  plat::assign("MixedCase_V", 1);
  EXPECT_TRUE(plat::var("MIXEDCASE_V").identical(Value(1)));
  EXPECT_TRUE(plat::var("mixedcase_v").identical(Value(1)));
  EXPECT_TRUE(plat::eval(Value("mIxEdCaSe_V + 1")).identical(Value(2)));
  EXPECT_EQ(plat::intern("abc_q"), plat::intern("ABC_Q"));
  EXPECT_EQ(plat::intern("abc_q")->name, "ABC_Q");
}

TEST_F(ScopeTest, APublicHasOneStableCellReadAfreshByHolders) {
  plat::Symbol* s = plat::intern("qx_as_t");
  plat::declare_public(s);
  Value* cell = s->cell();
  ASSERT_NE(cell, nullptr);
  plat::assign("QX_AS_T", 7);
  EXPECT_EQ(s->cell(), cell);
  EXPECT_TRUE(plat::var(s).identical(Value(7)));
  plat::eval(Value("QX_AS_T := 8"));
  EXPECT_EQ(s->cell(), cell);
  EXPECT_TRUE(cell->identical(Value(8)));
  // A new list replaces the old one in the same cell.
  plat::assign("QX_AS_T", Value::new_list());
  EXPECT_TRUE(plat::var(s).is_list());
  // Inside a procedure with a private of that name, the holder sees the private.
  plat::register_proc("CELL_SHADOW", [](plat::Args) {
    plat::declare_private(plat::intern("QX_AS_T"), "private");
    return plat::var(plat::intern("qx_as_t"));
  });
  EXPECT_TRUE(plat::call_name("CELL_SHADOW").identical(Value("private")));
  EXPECT_EQ(s->cell(), cell);
  EXPECT_TRUE(plat::var(s).is_list());
}

TEST_F(ScopeTest, PrivatesAreReleasedWhenAnErrorUnwinds) {
  plat::register_proc("UNW_A", [](plat::Args) {
    plat::assign("UNW_V", 1);
    return plat::eval(Value("T_EVAL('UNW_W := 2') + NO_SUCH_VAR_U"));
  });
  EXPECT_EQ(expect_error([] { plat::call_name("UNW_A"); }).gen(), plat::EG_NOVAR);
  EXPECT_EQ(plat::call_depth(), 0);
  EXPECT_FALSE(dztest::var_exists("UNW_V"));
  EXPECT_FALSE(dztest::var_exists("UNW_W"));
}

}  // namespace
