// Firing a slot: which hooks run, as which server, and the allow answer.
#include "hooks/hook_fixture.h"

namespace hooktest {
namespace {

namespace s = dz::sym;

// The network "SERVER1" with the member "Member" (2) and two data servers
// D1 (3) and D2 (4) registered in it; "Outsider" (5) joined the later
// network "OTHER" (6), and "Alone" (7) is in no network. Member is active.
class Firing : public HookTest {
 protected:
  void SetUp() override {
    HookTest::SetUp();
    net_ = started("Server1", "Network");
    member_ = started("Member", "Slave");
    d1_ = started("D1", "Data");
    d2_ = started("D2", "Data");
    other_net_ = started("Other", "Network");
    outsider_ = started("Outsider", "Slave");
    alone_ = server("Alone", "Slave");
    dztest::set_active(member_);
  }
  double net_ = 0, member_ = 0, d1_ = 0, d2_ = 0, other_net_ = 0, outsider_ = 0, alone_ = 0;
};

TEST_F(Firing, WithHooksOffNothingIsCalledAndTheAnswerIsTrue) {
  handler(d1_, 1, "A");
  EXPECT_TRUE(fire(1));
  EXPECT_EQ(joined(), "");
  // The slot is not even looked at while hooks are off.
  EXPECT_EQ(plat::describe(dz::QX_SYSRUN(0.0)), ".T.");
  EXPECT_EQ(plat::describe(dz::QX_SYSRUN(Value("x"))), ".T.");
  dz::QX_SYSON();
  expect_error([] { dz::QX_SYSRUN(0.0); });
  expect_error([] { dz::QX_SYSRUN(24.0); });
  EXPECT_TRUE(fire(1));
  EXPECT_EQ(joined(), "A@3");
}

TEST_F(Firing, EachHookRunsAsItsOwnServerAndTheFirerIsActiveAgain) {
  handler(d1_, 5, "A");
  // Bound under an upper-cased address: the call ignores case.
  plat::register_proc("T_B", plat::find_proc("T_A")->fn);
  dztest::set_active(d2_);
  dz::QX_NEWR("T_B()", plat::upper(address(5)));
  // Bound for the firer, which has no hook: never called.
  dztest::set_active(member_);
  dz::QX_NEWR("T_M()", address(5));
  dz::QX_SYSON();
  EXPECT_TRUE(fire(5));
  EXPECT_EQ(joined(), "A@3 B@4");
  EXPECT_EQ(dz::active().num(), member_);
  // The network server is listed in its own network, so it fires them too.
  calls().clear();
  dztest::set_active(net_);
  fire(5);
  EXPECT_EQ(joined(), "A@3 B@4");
  EXPECT_EQ(dz::active().num(), net_);
}

TEST_F(Firing, OnlyTheHooksOfTheFirersNetworkRun) {
  handler(d1_, 2, "A");
  handler(d2_, 2, "B");
  dz::QX_SYSON();
  struct Case {
    double firer;
    const char* calls;
  };
  // Event servers join no network: their own hooks do not run for them.
  const Case cases[] = {{member_, "A@3 B@4"}, {outsider_, ""}, {other_net_, ""},
                        {alone_, ""},         {d1_, ""},      {net_, "A@3 B@4"}};
  for (const Case& c : cases) {
    calls().clear();
    dztest::set_active(c.firer);
    EXPECT_TRUE(fire(2));
    EXPECT_EQ(joined(), c.calls) << c.firer;
  }
}

TEST_F(Firing, NetworkNamesAreComparedTrimmedAndUpperCased) {
  handler(d1_, 9, "A");
  dztest::set_active(d1_);
  plat::register_proc("T_Z", plat::find_proc("T_A")->fn);
  dz::QX_NEWR("T_Z()", "Z");
  dz::QX_SYSADD(9.0, "z", 0.0, " server1\t");   // trailing tab stays: no match
  dz::QX_SYSADD(9.0, "Z", 0.0, "\t server1  ");  // trimmed: matches
  dz::QX_SYSADD(9.0, "Z", 0.0, "SERVER");        // whole names only
  dz::QX_SYSADD(9.0, "Z", 0.0, "");              // servers in no network only
  dztest::set_active(member_);
  dz::QX_SYSON();
  fire(9);
  EXPECT_EQ(joined(), "A@3 Z@3");
  calls().clear();
  dztest::set_active(alone_);
  fire(9);
  EXPECT_EQ(joined(), "Z@3");
}

TEST_F(Firing, TheAnswerIsTheAllowFlagOfTheLastHookThatRan) {
  struct Case {
    bool first_refuses, second_refuses, app_refuses_before;
    bool answer;
  };
  const Case cases[] = {{true, false, false, true},
                        {false, true, false, false},
                        {false, false, false, true},
                        {true, true, false, false},
                        {false, false, true, true}};  // only the first hook takes it
  handler(d1_, 13, "A");
  handler(d2_, 13, "B");
  dz::QX_SYSON();
  for (const Case& c : cases) {
    actions().clear();
    if (c.first_refuses) actions()["A"] = [] { dz::QX_SFOFF(); };
    if (c.second_refuses) actions()["B"] = [] { dz::QX_SFOFF(); };
    if (c.app_refuses_before) dz::QX_SFOFF();
    EXPECT_EQ(fire(13), c.answer) << c.first_refuses << c.second_refuses << c.app_refuses_before;
    EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".T.");
  }
  // The application's refusal with a single hook that leaves the flag.
  dz::QX_SYSDEL(13.0, "", 7.0, "");
  dztest::set_active(d1_);
  dz::QX_SYSADD(13.0, address(13), 7.0, "SERVER1");
  dztest::set_active(member_);
  actions().clear();
  calls().clear();
  dz::QX_SFOFF();
  EXPECT_FALSE(fire(13));
  EXPECT_EQ(joined(), "A@3");
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".T.");
}

// Two veto servers registered while "OTHER" was being built; the first
// of them to refuse is overruled by the second, never the other way round.
TEST_F(Firing, ALaterHookOverrulesAnEarlierRefusal) {
  double v1 = started("V1", "Veto");
  double v2 = started("V2", "Super Veto");
  EXPECT_EQ(hook_text(21, 2), plat::describe(Value::list_of({address(21), 12.0, "OTHER", v2})));
  handler(v1, 21, "A");
  handler(v2, 21, "B");
  dz::QX_SYSON();
  dztest::set_active(outsider_);
  actions()["A"] = [] { dz::QX_SFOFF(); };
  EXPECT_TRUE(fire(21));
  actions().clear();
  actions()["B"] = [] { dz::QX_SFOFF(); };
  EXPECT_FALSE(fire(21));
  EXPECT_EQ(joined(), "A@8 B@9 A@8 B@9");
  EXPECT_EQ(dz::active().num(), outsider_);
  calls().clear();
  dztest::set_active(member_);  // SERVER1's member: these hooks are not its network's
  EXPECT_TRUE(fire(21));
  EXPECT_EQ(joined(), "");
}

TEST_F(Firing, WithNoMatchingHookTheAnswerIsTrueAndTheFlagIsLeft) {
  handler(d1_, 22, "A");
  dz::QX_SYSON();
  dz::QX_SFOFF();
  dztest::set_active(outsider_);
  EXPECT_TRUE(fire(22));
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".F.");
  EXPECT_EQ(joined(), "");
  // Hooks whose address has no binding call nothing, yet take the answer.
  dztest::set_active(member_);
  EXPECT_EQ(count(14), 2u);  // D1 and D2 bound nothing in slot 14
  EXPECT_TRUE(fire(14));
  EXPECT_EQ(joined(), "");
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".T.");
}

TEST_F(Firing, SwitchingOffInsideAHookStopsOnlyTheNextFiring) {
  handler(d1_, 1, "A");
  handler(d2_, 1, "B");
  actions()["A"] = [] { dz::QX_SYSOFF(); };
  dz::QX_SYSON();
  fire(1);
  EXPECT_EQ(joined(), "A@3 B@4");
  calls().clear();
  EXPECT_TRUE(fire(1));
  EXPECT_EQ(joined(), "");
}

TEST_F(Firing, AHookAddedByARunningHookRunsInTheSameFiring) {
  handler(d1_, 4, "A");
  handler(d2_, 4, "B");
  actions()["A"] = [this] {
    dztest::set_active(d2_);
    dz::QX_SYSADD(4.0, address(4), 7.0, "SERVER1");
    actions().erase("A");
  };
  dz::QX_SYSON();
  fire(4);
  EXPECT_EQ(joined(), "A@3 B@4 B@4");
  EXPECT_EQ(count(4), 3u);
  EXPECT_EQ(dz::active().num(), member_);
}

// Hooks that remove hooks or empty every table while the slot is fired:
// the walk reads the slot afresh and stops where it ends.
TEST_F(Firing, HooksThatChangeTheSlotUnderwayAreSafe) {
  handler(d1_, 6, "A");
  handler(d2_, 6, "B");
  actions()["A"] = [] { dz::QX_SYSDEL(6.0, "", 7.0, ""); };
  dz::QX_SYSON();
  fire(6);
  EXPECT_EQ(joined(), "A@3");
  EXPECT_EQ(count(6), 0u);

  calls().clear();
  handler(d1_, 8, "C");
  handler(d2_, 8, "D");
  actions()["C"] = [] { dz::QX_ON(); };
  EXPECT_TRUE(fire(8));
  EXPECT_EQ(joined(), "C@3");
  EXPECT_EQ(total_hooks(), 0u);
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".T.");
}

TEST_F(Firing, AHookWithANetworkNameThatIsNoTextRaises) {
  handler(d1_, 10, "A");
  dz::QX_SYSADD(10.0, address(10), 7.0, 5.0);
  dz::QX_SYSON();
  auto e = expect_error([] { dz::QX_SYSRUN(10.0); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
  EXPECT_EQ(joined(), "A@3");  // the hooks before it ran
}

TEST_F(Firing, AnErrorInAHookIsNotCaughtAndTheFirerIsActiveAgain) {
  handler(d1_, 11, "A");
  handler(d2_, 11, "B");
  actions()["A"] = [] { plat::fail(plat::EG_ARG, 1, "hook failed", "T_A"); };
  dz::QX_SYSON();
  auto e = expect_error([] { dz::QX_SYSRUN(11.0); });
  EXPECT_EQ(plat::describe(e.description), "\"hook failed\"");
  EXPECT_EQ(joined(), "A@3");
  EXPECT_EQ(dz::active().num(), member_);
}

TEST_F(Firing, AHookThatFiresItsOwnSlotEndsInARuntimeError) {
  handler(d1_, 12, "A");
  // Fired again as Member from inside the hook, which so runs again.
  actions()["A"] = [this] {
    dztest::set_active(member_);
    dz::QX_SYSRUN(12.0);
  };
  dz::QX_SYSON();
  auto e = expect_error([] { dz::QX_SYSRUN(12.0); });
  EXPECT_GT(calls().size(), 10u) << dztest::error_text(e);
  EXPECT_EQ(dz::active().num(), member_);
}

}  // namespace
}  // namespace hooktest
