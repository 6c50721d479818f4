// The run loop: the order of calls in each walk direction, shutdown and
// restart, switches, early returns, rows appended during a walk, the names
// the walk is at, failures and re-entrant runs.
#include "dezed/upcalls.h"
#include "probes.h"

using namespace runtest;
using plat::Value;

namespace {

class RunLoop : public RunTest {};

// Gives the log of all runs since set-up; tests that run twice clear the log in between.
std::string run() {
  dz::QX_FIREON();
  return probes().joined();
}

// Server 1 with a server main resistance S, circuit C (main M, on) with
// branch B (on) holding R1 and R2, and the idle resistance I.
void standard_world() {
  server("S1");
  server_main();
  circuit("C", "ON", "M");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  resistance("C", "B", "R2", "R2");
  idle("I");
}

// The standard world plus server 2 with the idle resistance J; server 1
// active again.
void two_server_world() {
  standard_world();
  server("S2");
  idle("J");
  // server() makes the new server active, so server 1 has to be selected again before a run. J
  // keeps the index 2 it was registered with.
  dz::active() = 1;
}

void set_direction(int d) {
  switch (d) {
    case 1: dz::QX_SDDOWN(); break;
    case 2: dz::QX_SDUP(); break;
    case 3: dz::QX_SDDU(); break;
    case 4: dz::QX_SDUD(); break;
    // Values outside 1 to 4 have no setter call and are written straight into the server's row.
    default: dz::active_field(dz::WALK_DIR) = d;
  }
}

// ---- Call order per direction ----

struct DirectionCase {
  double direction;
  const char* calls;
};
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << "direction " << c.direction; }

class Directions : public RunTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(Directions, CallOrderOverTwoPasses) {
  standard_world();
  // set_direction takes an int, which would turn 1.5 into 1; a fraction is therefore written
  // directly.
  if (GetParam().direction == static_cast<int>(GetParam().direction))
    set_direction(static_cast<int>(GetParam().direction));
  else
    dz::active_field(dz::WALK_DIR) = GetParam().direction;
  // Shutting down at the second poll gives one full pass and the head of the next, so the log also
  // shows what is repeated per pass and what runs once.
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), GetParam().calls);
}

// S and SYS open the run once; each pass then makes the idle calls, the poll and M at the
// circuit's entry. Going forward, each resistance is M R M and then the idle calls; going
// backward, S takes the place of the first M. Direction 3 does both walks, 4 gives the same calls
// as 2, and other values, 1.5 included, walk no resistance. The closing M is there because the
// shutdown made in the poll is tested only after the circuit's entry.
INSTANTIATE_TEST_SUITE_P(
    RunLoop, Directions,
    ::testing::Values(
        DirectionCase{1, "S SYS I@1 POLL M M R1 M I@1 M R2 M I@1 I@1 POLL M"},
        DirectionCase{2, "S SYS I@1 POLL M S R2 M I@1 S R1 M I@1 I@1 POLL M"},
        DirectionCase{3, "S SYS I@1 POLL M M R1 M I@1 M R2 M I@1 S R2 M I@1 S R1 M I@1 I@1 POLL M"},
        DirectionCase{4, "S SYS I@1 POLL M S R2 M I@1 S R1 M I@1 I@1 POLL M"},
        DirectionCase{0, "S SYS I@1 POLL M I@1 POLL M"},
        DirectionCase{5, "S SYS I@1 POLL M I@1 POLL M"},
        DirectionCase{1.5, "S SYS I@1 POLL M I@1 POLL M"}));

TEST_F(RunLoop, WalkSetterCallsWriteTheDirection) {
  server("S1");
  // A new server starts with direction 1. That is why QX_SDDOWN is tried last below: by then the
  // field holds 4, and its write of 1 can be seen.
  EXPECT_EQ(dz::active_field(dz::WALK_DIR).num(), 1);
  const std::pair<Value (*)(), double> cases[] = {
      {[] { return dz::QX_SDUP(); }, 2}, {[] { return dz::QX_SDDU(); }, 3},
      {[] { return dz::QX_SDUD(); }, 4}, {[] { return dz::QX_SDDOWN(); }, 1}};
  for (auto [call, dir] : cases) {
    EXPECT_TRUE(call().is_nil());
    EXPECT_EQ(dz::active_field(dz::WALK_DIR).num(), dir);
  }
}

TEST_F(RunLoop, NoMainResistancesCallsOnlyTheResistances) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  resistance("C", "B", "R2", "R2");
  idle("I");
  dz::QX_SDDU();
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), "SYS I@1 POLL R1 I@1 R2 I@1 R2 I@1 R1 I@1 I@1 POLL");
}

// ---- Shutdown seen at each test point ----

struct ShutdownCase {
  int direction;
  const char* probe;
  int nth;
  const char* calls;
};
void PrintTo(const ShutdownCase& c, std::ostream* os) {
  *os << "direction " << c.direction << ", " << c.probe << " #" << c.nth;
}

class ShutdownPoints : public RunTest, public ::testing::WithParamInterface<ShutdownCase> {};

// Server 2's idle resistance J keeps running after server 1 is shut down,
// which shows where the run really stops.
TEST_P(ShutdownPoints, RunEndsAtTheNextTest) {
  two_server_world();
  set_direction(GetParam().direction);
  probes().shutdown_at(GetParam().probe, GetParam().nth);
  // A run that misses the shutdown would go on for ever with J; the low limit turns that into an
  // error after 200 entries.
  probes().limit = 200;
  EXPECT_EQ(run(), GetParam().calls);
  EXPECT_TRUE(dz::server_field(1, dz::SHUTDOWN_FLAG).log());
}

// `nth` counts all calls of the probe in the run. In direction 1, M #1 is the circuit's entry and
// M #2 the call before R1, so shutting down there leaves R1 out. In direction 2, S #1 comes before
// the start-up and S #2 before R2; R2 and M still run then, and only the idle calls lose I, as
// server 1 is shut down by that time.
INSTANTIATE_TEST_SUITE_P(
    RunLoop, ShutdownPoints,
    ::testing::Values(
        // Before any circuit: seen at the first circuit entry, after its main resistance.
        ShutdownCase{1, "S", 1, "S SYS J@2 POLL M"},
        ShutdownCase{1, "I", 1, "S SYS I@1 J@2 POLL M"},
        ShutdownCase{1, "POLL", 1, "S SYS I@1 J@2 POLL M"},
        ShutdownCase{1, "M", 1, "S SYS I@1 J@2 POLL M"},
        // First to last: a test after every call.
        ShutdownCase{1, "M", 2, "S SYS I@1 J@2 POLL M M"},
        ShutdownCase{1, "R1", 1, "S SYS I@1 J@2 POLL M M R1"},
        ShutdownCase{1, "M", 3, "S SYS I@1 J@2 POLL M M R1 M"},
        ShutdownCase{1, "I", 2, "S SYS I@1 J@2 POLL M M R1 M I@1 J@2"},
        ShutdownCase{1, "R2", 1, "S SYS I@1 J@2 POLL M M R1 M I@1 J@2 M R2"},
        // Last to first: one test, after the idle resistances.
        ShutdownCase{2, "S", 2, "S SYS I@1 J@2 POLL M S R2 M J@2"},
        ShutdownCase{2, "R2", 1, "S SYS I@1 J@2 POLL M S R2 M J@2"},
        ShutdownCase{2, "M", 2, "S SYS I@1 J@2 POLL M S R2 M J@2"},
        ShutdownCase{2, "I", 2, "S SYS I@1 J@2 POLL M S R2 M I@1 J@2"},
        ShutdownCase{2, "R1", 1, "S SYS I@1 J@2 POLL M S R2 M I@1 J@2 S R1 M J@2"},
        ShutdownCase{4, "R2", 1, "S SYS I@1 J@2 POLL M S R2 M J@2"},
        // Direction 3: the first-to-last tests, then the single last-to-first one.
        ShutdownCase{3, "R2", 1, "S SYS I@1 J@2 POLL M M R1 M I@1 J@2 M R2"},
        ShutdownCase{3, "R2", 2,
                     "S SYS I@1 J@2 POLL M M R1 M I@1 J@2 M R2 M I@1 J@2 S R2 M J@2"}));

TEST_F(RunLoop, ShutDownServerFiredAgainRunsOnePassHead) {
  two_server_world();
  probes().shutdown_at("R1", 1);
  run();
  // Only the log is cleared. The shutdown flag outlives the run and QX_FIREON does not reset it,
  // so the second run ends at its first test, after the circuit's main resistance.
  probes().log.clear();
  // Its own idle resistance is skipped; server 2's still runs.
  EXPECT_EQ(run(), "S SYS J@2 POLL M");
  EXPECT_TRUE(dz::server_field(1, dz::SHUTDOWN_FLAG).log());
}

TEST_F(RunLoop, ShutdownOfAnotherServerDoesNotEndTheRun) {
  two_server_world();
  probes().on("I", [](int n) {
    // I's row comes before J's, so server 2 is already shut down when J's row is reached, and J
    // never appears. Server 1's run goes on until its own shutdown at the second poll.
    if (n == 1) dz::server_field(2, dz::SHUTDOWN_FLAG) = true;
  });
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), "S SYS I@1 POLL M M R1 M I@1 M R2 M I@1 I@1 POLL M");
}

// ---- Switch texts ----

struct SwitchCase {
  const char* circuit_switch;
  const char* branch_switch;
  bool walked;
  const char* run_branch;  // RUN_BRANCH after the run
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << "circuit \"" << c.circuit_switch << "\", branch \"" << c.branch_switch << "\"";
}

class Switches : public RunTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, OnWhenTrimmedUpperTextBeginsWithOn) {
  server("S1");
  circuit("C", GetParam().circuit_switch, "M");
  branch("B", GetParam().branch_switch);
  resistance("C", "B", "R1", "R1");
  idle("I");
  // At the second pass RUN_BRANCH still tells of the first pass's walk.
  std::string expected = GetParam().run_branch;
  // The text is captured by value. The check sits in the second poll because by then one whole
  // pass is over and the next walk has not yet touched the names.
  probes().on("POLL", [expected](int n) {
    if (n != 2) return;
    EXPECT_EQ(plat::describe(dz::QX_GABRANCH()), plat::describe(expected));
    dz::QX_SHUTDOWN();
  });
  std::string calls = run();
  EXPECT_EQ(calls, GetParam().walked ? "SYS I@1 POLL M M R1 M I@1 I@1 POLL M"
                                     : "SYS I@1 POLL M I@1 POLL M");
}

// RUN_BRANCH is set when a branch is visited, before its switch is tested: a branch that is off
// still leaves "B", while a circuit that is off never gets to its branches and leaves "No branch".
// Only the beginning of the text counts, so "ONX" is on, and "O N" and "NO" are off.
INSTANTIATE_TEST_SUITE_P(
    RunLoop, Switches,
    ::testing::Values(SwitchCase{"ON", "ON", true, "B"}, SwitchCase{" on", "ON", true, "B"},
                      SwitchCase{"ONX", "on ", true, "B"}, SwitchCase{"\t\r\n oN  ", "On", true, "B"},
                      SwitchCase{"OFF", "ON", false, "No branch"},
                      SwitchCase{"", "ON", false, "No branch"},
                      SwitchCase{"ON", "OFF", false, "B"}, SwitchCase{"ON", "", false, "B"},
                      SwitchCase{"O N", "ON", false, "No branch"},
                      SwitchCase{"NO", "ON", false, "No branch"},
                      SwitchCase{"ON", "O", false, "B"}));

TEST_F(RunLoop, SwitchThatIsNotATextRaises) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  // Overwrites the switch of the branch just added with a number; the run raises rather than
  // taking it for off.
  dz::QX_BSWITCH(1);
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
}

// ---- Restart ----

TEST_F(RunLoop, RestartFromAResistanceStartsAgainAtTheFirstCircuit) {
  server("S1");
  circuit("C1", "OFF", "M1");
  circuit("C2", "OFF", "M2");
  circuit("C3", "ON", "M3");
  branch("B", "ON");
  resistance("C3", "B", "R1", "R1");
  resistance("C3", "B", "R2", "R2");
  idle("I");
  // Without the guard R1 would ask for a restart at every visit and the walk would never get past
  // it.
  probes().on("R1", [](int n) {
    if (n == 1) dz::QX_RESTART();
  });
  probes().shutdown_at("POLL", 2);
  // R1 still gets its closing M3 and idle call before the restart is acted on. The walk then
  // begins again at C1 without a new idle call or poll. M1 and M2 appear although their circuits
  // are off, as a circuit's main resistance is called before its switch matters.
  EXPECT_EQ(run(),
            "SYS I@1 POLL M1 M2 M3 M3 R1 M3 I@1 "
            "M1 M2 M3 M3 R1 M3 I@1 M3 R2 M3 I@1 "
            "I@1 POLL M1");
  EXPECT_FALSE(dz::active_field(dz::RESTART_FLAG).log());
}

TEST_F(RunLoop, PendingRestartIsHandledAfterTheFirstCircuitRow) {
  server("S1");
  circuit("C1", "OFF", "M1");
  circuit("C2", "OFF", "M2");
  idle("I");
  // A flag set before the run is not dropped at the start. It is found once C1's row is done, so
  // M1 is called twice before M2, and the loop then clears it.
  dz::QX_RESTART();
  EXPECT_TRUE(dz::active_field(dz::RESTART_FLAG).log());
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), "SYS I@1 POLL M1 M1 M2 I@1 POLL M1");
  EXPECT_FALSE(dz::active_field(dz::RESTART_FLAG).log());
}

TEST_F(RunLoop, RestartInDirectionThreeLetsTheBackwardWalkHandleItsFirstRow) {
  standard_world();
  // With a third resistance the first row of the backward walk, R3, differs from the row that asks
  // for the restart, so the log shows which walk acts on it.
  resistance("C", "B", "R3", "R3");
  dz::QX_SDDU();
  probes().on("R1", [](int n) {
    if (n == 1) dz::QX_RESTART();
  });
  probes().shutdown_at("POLL", 2);
  // R1's restart ends the forward walk at once, but the backward walk still starts and runs its
  // first row, S R3 M, before the circuits begin again. The repeated pass then goes through all
  // six visits.
  EXPECT_EQ(run(),
            "S SYS I@1 POLL M "
            "M R1 M I@1 S R3 M I@1 "
            "M M R1 M I@1 M R2 M I@1 M R3 M I@1 S R3 M I@1 S R2 M I@1 S R1 M I@1 "
            "I@1 POLL M");
}

TEST_F(RunLoop, RestartFromABackwardWalk) {
  standard_world();
  dz::QX_SDUP();
  probes().on("R2", [](int n) {
    if (n == 1) dz::QX_RESTART();
  });
  probes().shutdown_at("POLL", 2);
  // R2 is the last row and so the first one walked backward. It finishes with M and the idle call,
  // the circuit is entered again, and the walk starts over at R2 before it reaches R1.
  EXPECT_EQ(run(), "S SYS I@1 POLL M S R2 M I@1 M S R2 M I@1 S R1 M I@1 I@1 POLL M");
}

TEST_F(RunLoop, RestartLeavesTheBranchWalk) {
  server("S1");
  circuit("C", "ON");
  branch("B1", "ON");
  resistance("C", "B1", "R1", "R1");
  branch("B2", "ON");
  resistance("C", "B2", "R2", "R2");
  probes().on("R1", [](int n) {
    if (n == 1) dz::QX_RESTART();
  });
  probes().shutdown_at("POLL", 2);
  // The first R1 is followed by R1 and not by R2: the restart leaves B2 unvisited in the
  // broken-off walk. There are no main or idle resistances here, so only the order of the
  // resistances shows.
  EXPECT_EQ(run(), "SYS POLL R1 R1 R2 POLL");
}

// ---- Early returns ----

TEST_F(RunLoop, StartUpAnsweringFalseReturnsBeforeTheCircuits) {
  standard_world();
  // A false answer ends the run before the first idle call and the first poll, so no shutdown is
  // needed to stop it.
  probes().sys_answer = false;
  EXPECT_EQ(run(), "S SYS");
}

TEST_F(RunLoop, NoCircuitAtAllReturnsAfterTheStartUp) {
  server("S1");
  server_main();
  idle("I");
  // No shutdown is attached: with an empty circuit table the run must come back by itself, with no
  // idle call and no poll, and the name of the current circuit stays at its starting 0.
  EXPECT_EQ(run(), "S SYS");
  EXPECT_TRUE(dz::QX_GACIRCUIT().identical(Value(0)));
}

TEST_F(RunLoop, ServerWithoutOwnCircuitsTestsItsShutdownOncePerPass) {
  server("S1");
  idle("I");
  server("S2");
  circuit("C", "ON", "M");
  // The circuit belongs to server 2. A table that holds only other servers' circuits does not end
  // the run as an empty one does: the passes go on until the shutdown, and the foreign row does
  // not set the circuit name.
  dz::active() = 1;
  probes().shutdown_at("POLL", 3);
  EXPECT_EQ(run(), "SYS I@1 POLL I@1 POLL I@1 POLL");
  EXPECT_TRUE(dz::QX_GACIRCUIT().identical(Value(0)));
}

TEST_F(RunLoop, ShippedServerWalksNothing) {
  server("Server1");
  // circuit() is not used here, so the mode it would set has to be set by hand before the rows are
  // added.
  circuit_mode();
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_NEWBRANCH("Main");
  dz::QX_NRESIS("Main");
  dz::QX_NEWR("T_R1()", "Circuits\\Main\\Main\\Main");
  idle("I");
  // Shut down in the idle call of the third pass, the run still makes that pass's poll before it
  // ends.
  probes().shutdown_at("I", 3);
  probes().on("POLL", [](int) {
    EXPECT_EQ(dz::QX_GACIRCUIT().str(), probes().counts["POLL"] == 1 ? "" : "Main");
  });
  // Starting from an empty text lets the first poll show that no circuit was visited yet; from the
  // second poll on the name is "Main". The branch and resistance names keep their "No ..." texts,
  // so the circuit was visited but not its branch.
  dz::sysmem(dz::RUN_CIRCUIT) = "";
  EXPECT_EQ(run(), "SYS I@1 POLL I@1 POLL I@1 POLL");
  EXPECT_EQ(dz::QX_GACIRCUIT().str(), "Main");
  EXPECT_EQ(dz::QX_GABRANCH().str(), "No branch");
  EXPECT_EQ(dz::QX_GARES().str(), "No resistance");
}

// ---- Rows appended during a walk ----

TEST_F(RunLoop, ResistanceAppendedDuringAForwardWalkIsReached) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  resistance("C", "B", "R2", "R2");
  idle("I");
  probes().on("R1", [](int n) {
    // The new row goes to the end of the table, which the forward walk reaches in the same pass.
    // The guard keeps later visits of R1 from adding R3 again.
    if (n == 1) resistance("C", "B", "R3", "R3");
  });
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), "SYS I@1 POLL R1 I@1 R2 I@1 R3 I@1 I@1 POLL");
}

TEST_F(RunLoop, ResistanceAppendedDuringABackwardWalkWaitsForTheNextWalk) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  resistance("C", "B", "R2", "R2");
  idle("I");
  dz::QX_SDUP();
  probes().on("R2", [](int n) {
    if (n == 1) resistance("C", "B", "R3", "R3");
  });
  // Three polls are needed: the first pass started from R2, behind which R3 was added, so R3 shows
  // up only as the first row of the second pass.
  probes().shutdown_at("POLL", 3);
  EXPECT_EQ(run(), "SYS I@1 POLL R2 I@1 R1 I@1 I@1 POLL R3 I@1 R2 I@1 R1 I@1 I@1 POLL");
}

TEST_F(RunLoop, CircuitAndBranchAppendedDuringTheWalkAreReached) {
  server("S1");
  circuit("C1", "ON", "M1");
  branch("B1", "ON");
  resistance("C1", "B1", "R1", "R1");
  probes().on("R1", [](int n) {
    if (n != 1) return;
    circuit_mode();
    // The branch has to be added before C2 exists, because a new branch belongs to the last
    // circuit.
    dz::QX_NEWBRANCH("B2");  // a second branch of C1, the last circuit
    dz::QX_BSWITCH("ON");
    resistance("C1", "B2", "R2", "R2");
    circuit("C2", "OFF", "M2");
  });
  probes().shutdown_at("POLL", 2);
  // After the entry M1, both resistances are called as M1 R M1; then comes M2, as the appended
  // circuit is entered although its switch is off.
  EXPECT_EQ(run(), "SYS POLL M1 M1 R1 M1 M1 R2 M1 M2 POLL M1");
}

TEST_F(RunLoop, ResistanceOutsideEveryBranchIsNeverWalked) {
  server("S1");
  circuit("C1", "ON");
  branch("B", "ON");
  resistance("C1", "B", "R1", "R1");
  circuit("C2", "ON");
  // Carries circuit 2's id and branch 1's id: it belongs to no branch.
  dz::QX_NRESIS("RX");
  // R4 is bound to each address that mixing the two circuits and branches could give, so a visit
  // to RX under any of them would show in the log.
  dz::QX_NEWR("T_R4()", "Circuits\\C1\\B\\RX");
  dz::QX_NEWR("T_R4()", "Circuits\\C2\\B\\RX");
  dz::QX_NEWR("T_R4()", "Circuits\\C2\\B2\\RX");
  branch("B2", "ON");
  resistance("C2", "B2", "R2", "R2");
  probes().shutdown_at("POLL", 2);
  // Direction 3 checks both walks, as each looks for the branch's rows from its own end.
  dz::QX_SDDU();
  EXPECT_EQ(run(), "SYS POLL R1 R1 R2 R2 POLL");
}

TEST_F(RunLoop, OtherServersRowsAreSkipped) {
  server("S1");
  circuit("C", "ON", "M1");
  branch("B", "ON");
  resistance("C", "B", "R", "R1");
  // Server 2 reuses the circuit, branch and resistance names, so only the server index tells the
  // rows apart. It is also the active server when the run starts.
  server("S2");
  circuit("C", "ON", "M2");
  branch("B", "ON");
  resistance("C", "B", "R", "R2");
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), "SYS POLL M2 M2 R2 M2 POLL M2");
}

// ---- Changes made while the run goes on ----

TEST_F(RunLoop, DirectionChangeTakesEffectAtTheNextBranchRow) {
  server("S1");
  circuit("C", "ON");
  branch("B1", "ON");
  resistance("C", "B1", "R1", "R1");
  resistance("C", "B1", "R2", "R2");
  branch("B2", "ON");
  resistance("C", "B2", "R3", "R3");
  resistance("C", "B2", "R4", "R4");
  probes().on("R1", [](int) { dz::QX_SDUP(); });
  probes().shutdown_at("POLL", 2);
  // B1 goes on forward after the change, R1 then R2; the direction is read anew at B2, which is
  // walked backward, R4 then R3.
  EXPECT_EQ(run(), "SYS POLL R1 R2 R4 R3 POLL");
}

TEST_F(RunLoop, ServerMainResistanceIsReadOnceForTheRun) {
  standard_world();
  dz::QX_SDUP();
  dz::QX_NEWR("T_M3()", "Other");
  probes().on("S", [](int n) {
    // Changes the server main resistance in the call before the start-up. This run still calls S
    // before each resistance; only the next run picks up "Other" and starts with M3.
    if (n == 1) dz::QX_SMSR("Other");
  });
  probes().shutdown_at("POLL", 2);
  EXPECT_EQ(run(), "S SYS I@1 POLL M S R2 M I@1 S R1 M I@1 I@1 POLL M");
  probes().log.clear();
  EXPECT_EQ(run(), "M3 SYS POLL M");  // its own idle resistance is skipped now
}

TEST_F(RunLoop, ActiveServerSwitchedByCodeMovesTheRun) {
  server("S1");
  circuit("C", "ON", "M1");
  server("S2");
  circuit("C", "ON", "M2");
  dz::active() = 1;
  // The loop takes the server from the active index at each step, not from the one it started
  // with. The shutdown at M2's second call therefore hits server 2, and that is what ends the run.
  probes().on("M1", [](int) { dz::active() = 2; });
  probes().shutdown_at("M2", 2);
  // From M1 on, the walk is server 2's: its circuit row comes next.
  EXPECT_EQ(run(), "SYS POLL M1 M2 POLL M2");
}

// ---- Names the walk is at ----

TEST_F(RunLoop, GettersBeforeAnyRunGiveZero) {
  EXPECT_TRUE(dz::QX_GACIRCUIT().identical(Value(0)));
  EXPECT_TRUE(dz::QX_GABRANCH().identical(Value(0)));
  EXPECT_TRUE(dz::QX_GARES().identical(Value(0)));
}

TEST_F(RunLoop, GettersNameThePlaceOfTheWalk) {
  standard_world();
  probes().on("R2", [](int) {
    EXPECT_EQ(dz::QX_GACIRCUIT().str(), "C");
    EXPECT_EQ(dz::QX_GABRANCH().str(), "B");
    EXPECT_EQ(dz::QX_GARES().str(), "R2");
    dz::QX_SHUTDOWN();
  });
  run();
  // The names are left as they were when the run ended; they are not reset on the way out.
  EXPECT_EQ(dz::QX_GARES().str(), "R2");
}

TEST_F(RunLoop, RunResIsNotResetBetweenBranches) {
  server("S1");
  circuit("C", "ON");
  branch("B1", "ON");
  resistance("C", "B1", "R1", "R1");
  branch("B2", "ON");  // no resistances
  branch("B3", "ON");
  dz::QX_BSWITCH(7);  // fails the switch test, after RUN_BRANCH is set
  expect_error([] { dz::QX_FIREON(); });
  // B3 was reached before its switch raised, so its name is set. The resistance name still comes
  // from B1, because neither the empty B2 nor the failing B3 visits a resistance.
  EXPECT_EQ(dz::QX_GABRANCH().str(), "B3");
  EXPECT_EQ(dz::QX_GARES().str(), "R1");
}

// ---- Failures ----

TEST_F(RunLoop, RunControlNeedsAnActiveServer) {
  using Call = Value (*)();
  const Call raising[] = {[] { return dz::QX_FIREON(); },   [] { return dz::QX_SHUTDOWN(); },
                          [] { return dz::QX_RESTART(); },  [] { return dz::QX_SDDOWN(); },
                          [] { return dz::QX_SDUP(); },     [] { return dz::QX_SDDU(); },
                          [] { return dz::QX_SDUD(); },     [] { return dz::QX_SMSR("X"); }};
  // With no server added the active index names no row, so each call that reads or writes the
  // server's row raises a bound error. The getters and QX_MEFIREON do not need that row.
  for (Call c : raising) {
    auto e = expect_error(c);
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  }
  const Call quiet[] = {[] { return dz::QX_GACIRCUIT(); }, [] { return dz::QX_GABRANCH(); },
                        [] { return dz::QX_GARES(); }, [] { return dz::QX_MEFIREON(); }};
  for (Call c : quiet) EXPECT_NO_THROW(c());
  EXPECT_TRUE(dz::QX_MEFIREON().is_nil());
  EXPECT_TRUE(probes().log.empty());
}

TEST_F(RunLoop, RunControlCallsWriteTheirFields) {
  server("S1");
  EXPECT_TRUE(dz::QX_SHUTDOWN().is_nil());
  EXPECT_TRUE(dz::QX_RESTART().is_nil());
  EXPECT_TRUE(dz::QX_SMSR("Server\\X").is_nil());
  EXPECT_TRUE(dz::active_field(dz::SHUTDOWN_FLAG).log());
  EXPECT_TRUE(dz::active_field(dz::RESTART_FLAG).log());
  EXPECT_EQ(dz::active_field(dz::MAIN_RES).str(), "Server\\X");
  // The calls only write fields; even the restart and the shutdown wait for a run to act on them.
  EXPECT_TRUE(probes().log.empty());
}

struct BadTextCase {
  const char* what;
  void (*spoil)();
  const char* calls;  // calls made before the error
};
void PrintTo(const BadTextCase& c, std::ostream* os) { *os << c.what; }

class BadTexts : public RunTest, public ::testing::WithParamInterface<BadTextCase> {};

TEST_P(BadTexts, RaiseWhereTheLoopNeedsText) {
  standard_world();
  // Spoiled only after the world is built, so the bad value meets the run loop and not the
  // builders.
  GetParam().spoil();
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
  EXPECT_EQ(probes().joined(), GetParam().calls);
}

// The calls show when each text is needed. A bad server main stops the run before anything is
// called, while a bad circuit name raises only after the circuit's main resistance M has run. For
// the second resistance the address is built before its opening M, so the log ends with R1's idle
// call.
INSTANTIATE_TEST_SUITE_P(
    RunLoop, BadTexts,
    ::testing::Values(
        BadTextCase{"server main", [] { dz::QX_SMSR(1); }, ""},
        BadTextCase{"circuit main", [] { plat::at(dz::tbl(dz::sym::QX_CIRCUITS), 1, 4) = 1; },
                    "S SYS I@1 POLL"},
        BadTextCase{"circuit name", [] { plat::at(dz::tbl(dz::sym::QX_CIRCUITS), 1, 3) = 1; },
                    "S SYS I@1 POLL M"},
        BadTextCase{"branch name", [] { plat::at(dz::tbl(dz::sym::QX_BRANCHES), 1, 4) = false; },
                    "S SYS I@1 POLL M"},
        BadTextCase{"resistance name", [] { plat::at(dz::tbl(dz::sym::QX_RES), 2, 5) = 2; },
                    "S SYS I@1 POLL M M R1 M I@1"}));

// The start-up and the poll are whatever procedures are registered under
// their names when the run calls them.
TEST_F(RunLoop, StartUpAndPollAreTheProceduresRegisteredUnderTheirNames) {
  standard_world();
  // S runs before the start-up and the poll, so replacing both there works only if the run looks
  // them up at the moment of each call. The new poll also shuts the server down, which ends the
  // run in its first pass.
  probes().on("S", [](int) {
    plat::register_proc("QX_SYSWORK", [](plat::Args) -> Value {
      probes().log.push_back("SYS2");
      return true;
    });
    plat::register_proc("QX_CVSER", [](plat::Args) -> Value {
      probes().log.push_back("POLL2");
      dz::QX_SHUTDOWN();
      return Value();
    });
  });
  EXPECT_EQ(run(), "S SYS2 I@1 POLL2 M");
}

TEST_F(RunLoop, StartUpNotYetThereRaisesAfterTheServerMain) {
  standard_world();
  const dz::Upcall<> held = dz::upcalls.start_up_by_kind;
  dz::upcalls.start_up_by_kind.fn = nullptr;  // as before the start-up by kind exists
  auto e = expect_error([] { dz::QX_FIREON(); });
  // Put back before the checks, since this table is shared by the whole test program and later
  // runs need the entry.
  dz::upcalls.start_up_by_kind = held;
  EXPECT_EQ(e.gen(), plat::EG_NOFUNC) << dztest::error_text(e);
  EXPECT_EQ(e.description.str(), "Undefined function: QX_SYSWORK");
  EXPECT_EQ(probes().joined(), "S");
}

TEST_F(RunLoop, StartUpAnswerMustBeLogical) {
  standard_world();
  // The number 1 is not taken for true; the answer has to be a logical.
  plat::register_proc("QX_SYSWORK", [](plat::Args) -> Value { return 1; });
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
}

TEST_F(RunLoop, PollIsMarkedInTheStateBlock) {
  standard_world();
  probes().on("POLL", [](int) {
    EXPECT_TRUE(dz::sysmem(dz::IN_POLL).log());
    // No table is open in this test, so the saved alias is empty and the saved record number 0.
    EXPECT_EQ(dz::sysmem(dz::SAVED_ALIAS).str(), "");
    EXPECT_EQ(dz::sysmem(dz::SAVED_RECNO).num(), 0);
    dz::QX_SHUTDOWN();
  });
  probes().on("M", [](int) { EXPECT_FALSE(dz::sysmem(dz::IN_POLL).log()); });
  EXPECT_EQ(run(), "S SYS I@1 POLL M");
  EXPECT_FALSE(dz::sysmem(dz::IN_POLL).log());
}

TEST_F(RunLoop, DirectionThatIsNotANumberRaisesAtAnOnBranch) {
  standard_world();
  dz::active_field(dz::WALK_DIR) = "1";
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
  // The direction is first needed at a branch that is on, so the wrong type raises after the
  // circuit's entry M and before any resistance.
  EXPECT_EQ(probes().joined(), "S SYS I@1 POLL M");
}

// ---- Re-entrant runs ----

TEST_F(RunLoop, ResistanceMayFireAnotherServer) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  server("S2");
  circuit("C", "OFF", "M2");
  dz::active() = 1;
  probes().on("R1", [](int n) {
    if (n != 1) return;
    dz::active() = 2;
    dz::QX_FIREON();
    // Without this the outer walk would go on as server 2 once the inner run returns.
    dz::active() = 1;
  });
  probes().shutdown_at("M2", 2);  // server 2 ends at its second pass
  // Both runs count in the same POLL counter: the outer run makes poll 1, the inner run 2 and 3,
  // and the outer run's second and third passes 4 and 5. Server 1 is active again at poll 5, so it
  // is the one shut down.
  probes().shutdown_at("POLL", 5);  // the outer run's third pass
  EXPECT_EQ(run(), "SYS POLL R1 SYS POLL M2 POLL M2 POLL R1 POLL");
  EXPECT_TRUE(dz::server_field(2, dz::SHUTDOWN_FLAG).log());
}

// Past the platform's call-depth bound a re-entrant run ends in a runtime
// error, never in a crash.

TEST_F(RunLoop, RunFiredFromItsOwnResistanceHitsTheDepthBound) {
  standard_world();
  // Each level logs seven entries, S SYS I@1 POLL M M R1, before it fires the next. With the
  // default limit of 2000 the probe error would come in the 286th level if the depth bound lay
  // deeper.
  probes().limit = 100000;
  probes().on("R1", [](int) { dz::QX_FIREON(); });
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e);
  EXPECT_EQ(plat::call_depth(), 0);
  // Each level calls R1 once, so the count is the depth reached: more than a hundred nested runs
  // must fit before the bound.
  EXPECT_GT(probes().counts["R1"], 100);
}

TEST_F(RunLoop, ResistanceCallingItsOwnAddressHitsTheDepthBound) {
  standard_world();
  probes().limit = 100000;
  // Here the nesting goes through the address call alone, with no new run in between, so this path
  // must meet the depth bound as well.
  probes().on("R1", [](int) { dz::QX_CALLR("Circuits\\C\\B\\R1"); });
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e);
  EXPECT_EQ(plat::call_depth(), 0);
}

}  // namespace
