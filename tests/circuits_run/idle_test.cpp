// Idle resistances and the timed wait.
#include <cmath>

#include "probes.h"

using namespace runtest;
using plat::Value;

namespace {

class Idle : public RunTest {};

// Returns the whole log since set-up or the last clear, not just what this call added.
std::string doevents() {
  dz::QX_DOEVENTS();
  return probes().joined();
}

TEST_F(Idle, AddresAppendsTheActiveServerAndAddress) {
  dz::QX_ADDRES("Idle\\Before");  // no server active: index 0
  server("S1");
  EXPECT_TRUE(dz::QX_ADDRES("Idle\\X").is_nil());
  dz::QX_ADDRES("Idle\\X");  // no duplicate check
  // Each row pairs the server index that was active at registration with the address: 0 before any
  // server exists, 1 once S1 is active.
  EXPECT_EQ(plat::describe(dz::tbl(dz::sym::QX_IDLE)),
            "{{0, \"Idle\\Before\"}, {1, \"Idle\\X\"}, {1, \"Idle\\X\"}}");
}

TEST_F(Idle, EmptyTableCallsNothingAndLeavesTheActiveServer) {
  server("S1");
  // A text is no valid server index, so this also shows that an empty table never leads to the
  // active server being looked up.
  dz::active() = "not a server";
  EXPECT_EQ(doevents(), "");
  EXPECT_EQ(dz::active().str(), "not a server");
}

TEST_F(Idle, EachRowRunsAsItsOwnServerAndTheCallerIsRestored) {
  server("S1");
  server("S2");
  idle("J");
  dz::active() = 1;
  idle("I");
  EXPECT_EQ(doevents(), "J@2 I@1");
  EXPECT_EQ(dz::active().num(), 1);
}

TEST_F(Idle, ActiveServerIsRestoredWhateverTheRowsDid) {
  server("S1");
  server("S2");
  idle("I");
  // The row runs as server 2 and leaves server 1 active; the caller's 2 must come back all the
  // same.
  probes().on("I", [](int) { dz::active() = 1; });
  EXPECT_EQ(doevents(), "I@2");
  EXPECT_EQ(dz::active().num(), 2);
}

TEST_F(Idle, AddressRegisteredDuringTheCallRunsInTheSameCall) {
  server("S1");
  idle("I");
  probes().on("I", [](int n) {
    if (n == 1) idle("J");
  });
  EXPECT_EQ(doevents(), "I@1 J@1");
  probes().log.clear();
  EXPECT_EQ(doevents(), "I@1 J@1");
}

TEST_F(Idle, AddressRegisteredTwiceRunsTwice) {
  server("S1");
  idle("I");
  dz::QX_ADDRES("Idle\\I");
  EXPECT_EQ(doevents(), "I@1 I@1");
}

TEST_F(Idle, UnboundAddressCallsNothing) {
  server("S1");
  // No procedure is bound to this address: its row is passed over without an error and the next
  // row still runs.
  dz::QX_ADDRES("Idle\\Nothing");
  idle("I");
  EXPECT_EQ(doevents(), "I@1");
}

// Which rows run when servers are shut down: a row is skipped exactly
// when its own server is shut down, whichever server calls.
struct ShutCase {
  bool s1_shut, s2_shut;
  double caller;
  const char* calls;
};
void PrintTo(const ShutCase& c, std::ostream* os) {
  *os << "S1 " << (c.s1_shut ? "shut" : "on") << ", S2 " << (c.s2_shut ? "shut" : "on")
      << ", caller " << c.caller;
}

class IdleShutdown : public RunTest, public ::testing::WithParamInterface<ShutCase> {};

TEST_P(IdleShutdown, RowsOfShutDownServersAreSkipped) {
  server("S1");
  idle("I");
  server("S2");
  idle("J");
  dz::active() = 1;
  idle("I");
  dz::server_field(1, dz::SHUTDOWN_FLAG) = GetParam().s1_shut;
  dz::server_field(2, dz::SHUTDOWN_FLAG) = GetParam().s2_shut;
  dz::active() = GetParam().caller;
  EXPECT_EQ(doevents(), GetParam().calls);
  EXPECT_EQ(dz::active().num(), GetParam().caller);
}

INSTANTIATE_TEST_SUITE_P(Idle, IdleShutdown,
                         ::testing::Values(ShutCase{false, false, 1, "I@1 J@2 I@1"},
                                           ShutCase{true, false, 1, "J@2"},
                                           ShutCase{true, false, 2, "J@2"},
                                           ShutCase{false, true, 1, "I@1 I@1"},
                                           ShutCase{false, true, 2, "I@1 I@1"},
                                           ShutCase{true, true, 1, ""},
                                           ShutCase{false, false, 0, "I@1 J@2 I@1"}));

// A row whose server index names no server row runs with that index active;
// its missing server counts as not shut down.
TEST_F(Idle, RowOfAMissingServerRunsAndIsNeverTestedAgainstARow) {
  idle("I");  // index 0: no server yet
  server("S1");
  // Shuts down S1, which is also the calling server below. Rows wrongly tested against its row
  // would be skipped and missing from the log.
  dz::QX_SHUTDOWN();
  dz::active() = 99;
  idle("I");  // index 99, bound for server 99
  // A fraction is not cut down to server 1, which is shut down; otherwise this row would not run.
  dz::active() = 1.5;
  idle("I");
  dz::active() = 1;
  EXPECT_EQ(doevents(), "I@0 I@99 I@1.5");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(dz::active().num(), 1);
}

TEST_F(Idle, ShutdownFlagThatIsNotLogicalRaises) {
  server("S1");
  idle("I");
  dz::active_field(dz::SHUTDOWN_FLAG) = "yes";
  auto e = expect_error([] { dz::QX_DOEVENTS(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
}

TEST_F(Idle, NestedDoeventsEndsInTheDepthError) {
  server("S1");
  idle("I");
  // The probe limit raises EG_ARG; it is set high so that the nesting meets the platform's depth
  // bound first, which raises EG_COMPLEXITY.
  probes().limit = 100000;
  probes().on("I", [](int) { dz::QX_DOEVENTS(); });
  auto e = expect_error([] { dz::QX_DOEVENTS(); });
  EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e);
  // The error must unwind every nested level, or later calls would start with part of the depth
  // used up.
  EXPECT_EQ(plat::call_depth(), 0);
}

TEST_F(Idle, RepstartAndRependDoNothing) {
  server("S1");
  // With an idle row present, the empty log shows that neither call runs idle resistances.
  idle("I");
  EXPECT_TRUE(dz::QX_REPSTART().is_nil());
  EXPECT_TRUE(dz::QX_REPEND("ignored").is_nil());
  EXPECT_EQ(probes().joined(), "");
}

// ---- The timed wait ----

struct WaitCase {
  const char* text;
  double seconds;  // how long the wait lasts
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }

class SleepWait : public RunTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SleepWait, WaitsTheLeadingNumberOfSeconds) {
  server("S1");
  idle("I");
  probes().limit = 1000000;
  double start = clk().monotonic();
  EXPECT_TRUE(dz::QX_SLEEPT(GetParam().text).is_nil());
  EXPECT_NEAR(clk().monotonic() - start, GetParam().seconds, 1e-6);
  // A positive wait may overshoot by a hair but never ends early, and it runs the idle rows at
  // least once, even for 0.0004 seconds. A zero wait runs none.
  if (GetParam().seconds > 0) {
    EXPECT_GE(clk().monotonic() - start, GetParam().seconds);
    EXPECT_GE(probes().counts["I"], 1);
  } else {
    EXPECT_EQ(probes().counts["I"], 0);
  }
}

// Leading blanks and a plus sign are accepted and text after the number is ignored, so "  3
// seconds" waits 3. A negative number or a text that starts with no number waits 0.
INSTANTIATE_TEST_SUITE_P(Idle, SleepWait,
                         ::testing::Values(WaitCase{"10", 10}, WaitCase{"2.5", 2.5},
                                           WaitCase{"  3 seconds", 3}, WaitCase{"+0.25", 0.25},
                                           WaitCase{"0.0004", 0.0004}, WaitCase{"", 0},
                                           WaitCase{"0", 0}, WaitCase{"-5", 0},
                                           WaitCase{"ten", 0}, WaitCase{"  ", 0}));

TEST_F(Idle, WaitWithoutIdleResistancesStillLasts) {
  double start = clk().monotonic();
  dz::QX_SLEEPT("10");  // no server, no idle rows
  EXPECT_NEAR(clk().monotonic() - start, 10, 1e-6);
}

TEST_F(Idle, IdleResistancesTakingTimeAreCountedInTheWait) {
  server("S1");
  idle("I");
  // Each call uses up one second of the test clock, so the third call reaches the end of the three
  // seconds and no fourth follows.
  probes().on("I", [this](int) { clk().advance(1); });
  dz::QX_SLEEPT("3");
  EXPECT_EQ(probes().counts["I"], 3);
}

TEST_F(Idle, WaitAcrossMidnightLastsItsSeconds) {
  // A day has 86400 seconds, so 86395 is five before midnight. During the wait the seconds of the
  // day fall from 86395 to 5, so start and end cannot simply be compared as times of day.
  clk().advance(86395 - clk().seconds());  // 23:59:55
  ASSERT_EQ(clk().time_of_day(), "23:59:55");
  dz::QX_SLEEPT("10");
  EXPECT_NEAR(clk().seconds(), 5, 1e-6);  // five seconds after midnight
}

TEST_F(Idle, WaitNeedsATextAndRunsNoPollOrWalk) {
  auto e = expect_error([] { dz::QX_SLEEPT(10); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
  server("S1");
  circuit("C", "ON", "M");
  idle("I");
  probes().on("I", [this](int) { clk().advance(0.5); });
  dz::QX_SLEEPT("1");
  EXPECT_EQ(probes().joined(), "I@1 I@1");
}

}  // namespace
