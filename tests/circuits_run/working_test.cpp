// The working circuit and branch: selection by name, the setters and
// getters, and their effect on a running server.
#include "probes.h"

using namespace runtest;
using plat::Value;

namespace {

class Working : public RunTest {};

double work_circuit() { return dz::active_field(dz::WORK_CIRCUIT).num(); }
double work_branch() { return dz::active_field(dz::WORK_BRANCH).num(); }
Value& circuit_field(double row, int f) { return plat::at(dz::tbl(dz::sym::QX_CIRCUITS), row, f); }
Value& branch_field(double row, int f) { return plat::at(dz::tbl(dz::sym::QX_BRANCHES), row, f); }

// Server 1: circuit rows 1 "Main" (branches "Main" row 1, "Side" row 2)
// and 3 "Main" again (branch "Main" row 4); server 2: circuit row 2
// "Main" (branch row 3 "Main").
void world() {
  server("S1");
  circuit("Main", "OFF");
  branch("Main", "OFF");
  branch("Side", "ON");
  server("S2");
  circuit("Main", "OFF");
  branch("Main", "OFF");
  dz::active() = 1;
  circuit("Main", "OFF");
  branch("Main", "OFF");
}

struct SelectCase {
  double server;
  const char* name;
  double expected;  // WORK_CIRCUIT afterwards, starting from 0
};
void PrintTo(const SelectCase& c, std::ostream* os) {
  *os << "server " << c.server << ", \"" << c.name << "\"";
}

class CircuitSelection : public RunTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(CircuitSelection, FirstOwnRowWithTheTrimmedUpperName) {
  world();
  dz::active() = GetParam().server;
  EXPECT_TRUE(dz::QX_WCIRCUIT(GetParam().name).is_nil());
  EXPECT_EQ(work_circuit(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Working, CircuitSelection,
                         ::testing::Values(SelectCase{1, "Main", 1}, SelectCase{1, " main ", 1},
                                           SelectCase{1, "\t\nMAIN  ", 1}, SelectCase{2, "main", 2},
                                           SelectCase{1, "Mai", 0}, SelectCase{1, "Main X", 0},
                                           SelectCase{1, "", 0}, SelectCase{2, "Side", 0}));

TEST_F(Working, SelectionIsPerServerAndKeptWhenNothingMatches) {
  world();
  dz::QX_WCIRCUIT("main");
  dz::active() = 2;
  EXPECT_EQ(work_circuit(), 0);
  dz::QX_WCIRCUIT("main");
  EXPECT_EQ(work_circuit(), 2);
  dz::active() = 1;
  dz::QX_WCIRCUIT("nothing");
  EXPECT_EQ(work_circuit(), 1);
  dz::QX_EWCIRCUIT();
  EXPECT_EQ(work_circuit(), 0);
}

TEST_F(Working, BranchIsSelectedWithinTheWorkingCircuit) {
  world();
  dz::QX_WBRANCH("Main");  // no working circuit: nothing changes
  EXPECT_EQ(work_branch(), 0);
  dz::QX_WCIRCUIT("Main");
  dz::QX_WBRANCH(" side ");
  EXPECT_EQ(work_branch(), 2);
  dz::QX_WBRANCH("main");
  EXPECT_EQ(work_branch(), 1);
  dz::QX_EWCIRCUIT();  // leaves the branch selected
  EXPECT_EQ(work_branch(), 1);
  dz::QX_WBRANCH("Side");
  EXPECT_EQ(work_branch(), 1);
  dz::QX_EWBRANCH();
  EXPECT_EQ(work_branch(), 0);
}

TEST_F(Working, BranchNotFoundKeepsThePreviousOneOfAnotherCircuit) {
  world();
  dz::QX_WCIRCUIT("Main");
  dz::QX_WBRANCH("Side");
  // Circuit row 3 has no branch "Side": branch row 2 (of circuit row 1) stays.
  plat::at(dz::tbl(dz::sym::QX_CIRCUITS), 1, 3) = "First";
  dz::QX_WCIRCUIT("Main");
  EXPECT_EQ(work_circuit(), 3);
  dz::QX_WBRANCH("Side");
  EXPECT_EQ(work_branch(), 2);
  dz::QX_SSOFF();
  EXPECT_EQ(branch_field(2, 6).str(), "OFF");
  dz::QX_WBRANCH("Main");
  EXPECT_EQ(work_branch(), 4);
}

TEST_F(Working, SettersWriteTheSelectedRows) {
  world();
  dz::QX_WCIRCUIT("Main");
  dz::QX_WBRANCH("Main");
  EXPECT_TRUE(dz::QX_SMSON().is_nil());
  EXPECT_EQ(circuit_field(1, 5).str(), "ON");
  dz::QX_SMSOFF();
  EXPECT_EQ(circuit_field(1, 5).str(), "OFF");
  dz::QX_SMRES("Circuits\\X\\Y\\Z");
  EXPECT_EQ(circuit_field(1, 4).str(), "Circuits\\X\\Y\\Z");
  EXPECT_EQ(dz::QX_GBSS().str(), "OFF");  // as set by QX_BSWITCH
  dz::QX_SSON();
  EXPECT_EQ(dz::QX_GBSS().str(), "ON");
  EXPECT_EQ(branch_field(1, 6).str(), "ON");
  dz::QX_SSOFF();
  EXPECT_EQ(dz::QX_GBSS().str(), "OFF");
  EXPECT_TRUE(dz::QX_GPARALLEL().identical(Value(0)));  // never given one
  dz::QX_SPARALLEL(7);
  EXPECT_TRUE(dz::QX_GPARALLEL().identical(Value(7)));
  dz::QX_SPARALLEL("any value");
  EXPECT_EQ(dz::QX_GPARALLEL().str(), "any value");
  // Nothing else was touched.
  EXPECT_EQ(circuit_field(3, 5).str(), "OFF");
  EXPECT_EQ(branch_field(2, 6).str(), "ON");
}

TEST_F(Working, GbssOfAFreshBranchIsItsCreatedText) {
  server("S1");
  circuit("C", "OFF");
  dz::QX_NEWBRANCH("B");
  dz::QX_WCIRCUIT("C");
  dz::QX_WBRANCH("B");
  EXPECT_EQ(dz::QX_GBSS().str(), "OFF");
}

TEST_F(Working, WithoutSelectionSettersChangeNothingAndGettersGiveNil) {
  world();
  std::string circuits = plat::describe(dz::tbl(dz::sym::QX_CIRCUITS));
  std::string branches = plat::describe(dz::tbl(dz::sym::QX_BRANCHES));
  dz::QX_SMSON();
  dz::QX_SMSOFF();
  dz::QX_SMRES("X");
  dz::QX_SSON();
  dz::QX_SSOFF();
  dz::QX_SPARALLEL(3);
  EXPECT_TRUE(dz::QX_GBSS().is_nil());
  EXPECT_TRUE(dz::QX_GPARALLEL().is_nil());
  EXPECT_EQ(plat::describe(dz::tbl(dz::sym::QX_CIRCUITS)), circuits);
  EXPECT_EQ(plat::describe(dz::tbl(dz::sym::QX_BRANCHES)), branches);
}

TEST_F(Working, WithoutAServerOnlyWcircuitIsQuiet) {
  world();
  dz::active() = 0;
  EXPECT_NO_THROW(dz::QX_WCIRCUIT("Main"));
  using Call = Value (*)();
  const Call raising[] = {
      [] { return dz::QX_EWCIRCUIT(); }, [] { return dz::QX_SMRES("X"); },
      [] { return dz::QX_SMSON(); },     [] { return dz::QX_SMSOFF(); },
      [] { return dz::QX_WBRANCH("Main"); }, [] { return dz::QX_EWBRANCH(); },
      [] { return dz::QX_SSON(); },      [] { return dz::QX_SSOFF(); },
      [] { return dz::QX_SPARALLEL(1); }, [] { return dz::QX_GBSS(); },
      [] { return dz::QX_GPARALLEL(); }};
  for (Call c : raising) {
    auto e = expect_error(c);
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  }
}

TEST_F(Working, StoredNameThatIsNotATextRaisesWhenCompared) {
  world();
  circuit_field(3, 3) = 5;
  dz::QX_WCIRCUIT("Main");  // row 1 matches before row 3 is looked at
  EXPECT_EQ(work_circuit(), 1);
  auto e = expect_error([] { dz::QX_WCIRCUIT("Other"); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
  dz::active() = 2;
  EXPECT_NO_THROW(dz::QX_WCIRCUIT("Other"));  // server 2 never compares row 3
}

// ---- Changes made by a running server ----

TEST_F(Working, BranchSwitchedOffByItsResistanceFinishesItsWalk) {
  server("S1");
  circuit("C", "ON", "M");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  resistance("C", "B", "R2", "R2");
  probes().on("R1", [](int) {
    dz::QX_WCIRCUIT("c");
    dz::QX_WBRANCH("b");
    dz::QX_SSOFF();
  });
  probes().shutdown_at("POLL", 2);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL M M R1 M M R2 M POLL M");
}

TEST_F(Working, CircuitSwitchedOnByItsMainAtEntryIsWalkedAtItsNextVisit) {
  server("S1");
  circuit("C", "OFF", "M");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  probes().on("M", [](int n) {
    if (n != 1) return;
    dz::QX_WCIRCUIT("C");
    dz::QX_SMSON();
    dz::QX_SMRES("Main\\Other");
  });
  dz::QX_NEWR("T_M2()", "Main\\Other");
  probes().shutdown_at("POLL", 3);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL M POLL M2 M2 R1 M2 POLL M2");
}

TEST_F(Working, NewMainResistanceHoldsFromTheNextVisit) {
  server("S1");
  circuit("C", "ON", "M");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  dz::QX_NEWR("T_M2()", "Main\\Other");
  probes().on("R1", [](int) {
    dz::QX_WCIRCUIT("C");
    dz::QX_SMRES("Main\\Other");
  });
  probes().shutdown_at("POLL", 2);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL M M R1 M POLL M2");
}

}  // namespace
