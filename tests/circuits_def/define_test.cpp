// Circuits, branches and circuit resistances in circuit mode, and the veto
// handler fill-ins in veto-and-channel mode.
#include <functional>

#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Starts each test with server 1 active, and the tests then pick a mode themselves. In circuit
// mode the calls append rows to the circuit, branch and resistance tables and the setters change
// the latest ones. In veto mode the same calls fill fields of the latest veto row instead. The
// tests compare whole rows as text, so a write to a wrong field or row shows up as well.
class DefineTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
  }
};

TEST_F(DefineTest, CircuitModeCreatesRowsWithTheirParents) {
  circuit_mode();
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_NEWBRANCH("B1");
  dz::QX_NRESIS("R1");
  dz::QX_NRESIS("R2");
  dz::QX_NEWBRANCH("B2");
  dz::QX_NRESIS("R3");
  EXPECT_EQ(text_of(table(s::QX_CIRCUITS)), "{{1, 1, \"Main\", \"\", \"OFF\"}}");
  EXPECT_EQ(text_of(table(s::QX_BRANCHES)), "{{1, 1, 1, \"B1\", 0, \"OFF\"}, {1, 1, 2, \"B2\", 0, \"OFF\"}}");
  // Fields are server, circuit id, branch id, own id and name. R3 gets id 3 although it is the
  // first resistance of B2, because ids do not restart with a new branch.
  EXPECT_EQ(text_of(table(s::QX_RES)),
            "{{1, 1, 1, 1, \"R1\"}, {1, 1, 1, 2, \"R2\"}, {1, 1, 2, 3, \"R3\"}}");
  EXPECT_TRUE(dz::QX_CC().identical(1.0));
  EXPECT_TRUE(dz::QX_BC().identical(2.0));
  EXPECT_TRUE(dz::QX_RESC().identical(3.0));
}

TEST_F(DefineTest, OddParentsComeFromTheCounters) {
  circuit_mode();
  dz::QX_NEWBRANCH("orphan");  // before any circuit: circuit id 0
  dz::QX_NEWCIRCUIT("C1");
  dz::QX_NEWBRANCH("B1");
  dz::QX_NEWCIRCUIT("C2");
  // The parents are the current counts, not a matching pair: two circuits exist, and B1 has branch
  // id 2 because the orphan took 1. The row therefore names circuit 2 and branch 2, though B1 was
  // made under circuit 1.
  dz::QX_NRESIS("R");  // second circuit's id, the first circuit's last branch
  EXPECT_EQ(text_of(row(s::QX_BRANCHES, 1)), "{1, 0, 1, \"orphan\", 0, \"OFF\"}");
  EXPECT_EQ(text_of(row(s::QX_RES, 1)), "{1, 2, 2, 1, \"R\"}");
}

TEST_F(DefineTest, IdsCountPerServer) {
  circuit_mode();
  dz::QX_NEWCIRCUIT("A");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWCIRCUIT("B");
  // The second row of the shared table still gets id 1, as it is the first circuit of server 2.
  EXPECT_EQ(text_of(row(s::QX_CIRCUITS, 2)), "{2, 1, \"B\", \"\", \"OFF\"}");
}

TEST_F(DefineTest, SettersWriteTheActiveServersLastRows) {
  circuit_mode();
  dz::QX_NEWCIRCUIT("C1");
  dz::QX_NEWBRANCH("B1");
  dz::QX_NEWCIRCUIT("C2");
  dz::QX_NEWBRANCH("B2");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWCIRCUIT("other");
  dz::QX_NEWBRANCH("other");
  // Server 2 is active after its creation and owns the last row of both tables. Back on server 1,
  // the setters must pass over row 3 and write row 2.
  set_active(1);
  dz::QX_MRESIS("Circuits\\C2\\B2\\R");
  dz::QX_MSWITCH("ON");
  dz::QX_BPATO(7);
  dz::QX_BSWITCH("ON");
  EXPECT_EQ(text_of(row(s::QX_CIRCUITS, 1)), "{1, 1, \"C1\", \"\", \"OFF\"}");
  EXPECT_EQ(text_of(row(s::QX_CIRCUITS, 2)), "{1, 2, \"C2\", \"Circuits\\C2\\B2\\R\", \"ON\"}");
  EXPECT_EQ(text_of(row(s::QX_CIRCUITS, 3)), "{2, 1, \"other\", \"\", \"OFF\"}");
  EXPECT_EQ(text_of(row(s::QX_BRANCHES, 2)), "{1, 2, 2, \"B2\", 7, \"ON\"}");
  EXPECT_EQ(text_of(row(s::QX_BRANCHES, 3)), "{2, 1, 1, \"other\", 0, \"OFF\"}");
  // Stored unchanged, whatever the value.
  dz::QX_MSWITCH(Value::new_list());
  EXPECT_TRUE(plat::at(row(s::QX_CIRCUITS, 2), 5).is_list());
}

TEST_F(DefineTest, VetoModeFillsTheHandlerOfTheVetoBeingDefined) {
  veto_mode();
  dz::QX_NEWVETO("V1");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWVETO("W1");
  dz::QX_NEWCIRCUIT("C");
  dz::QX_NEWBRANCH("B");
  dz::QX_NRESIS("R");
  // The row is the second in the table but has id 1 on server 2. Circuit, branch and resistance go
  // to fields 5, 6 and 7, and field 4 stays NIL.
  EXPECT_EQ(text_of(row(s::QX_VETOS, 2)), "{2, 1, \"W1\", NIL, \"C\", \"B\", \"R\"}");
  dz::QX_MRESIS("M");  // the same field: the later call wins
  EXPECT_EQ(text_of(plat::at(row(s::QX_VETOS, 2), 7)), "\"M\"");
  dz::QX_NRESIS("R2");
  EXPECT_EQ(text_of(plat::at(row(s::QX_VETOS, 2), 7)), "\"R2\"");
  // Nothing else is created or set in this mode.
  dz::QX_MSWITCH("ON");
  dz::QX_BPATO(1);
  dz::QX_BSWITCH("ON");
  // The veto of server 1 must stay empty, since the fill-ins went to the active server's veto.
  EXPECT_EQ(text_of(row(s::QX_VETOS, 1)), "{1, 1, \"V1\", NIL, NIL, NIL, NIL}");
  EXPECT_EQ(rows(s::QX_CIRCUITS) + rows(s::QX_BRANCHES) + rows(s::QX_RES), 0u);
  EXPECT_TRUE(dz::QX_CC().identical(0.0));
}

TEST_F(DefineTest, OtherModesDoNothing) {
  // Puts a row in each table first, so that a setter acting in a wrong mode would have something
  // to change and the comparison would notice it.
  circuit_mode();
  dz::QX_NEWCIRCUIT("C");
  dz::QX_NEWBRANCH("B");
  veto_mode();
  dz::QX_NEWVETO("V");
  const std::string before = text_of(table(s::QX_CIRCUITS)) + text_of(table(s::QX_BRANCHES)) +
                             text_of(table(s::QX_RES)) + text_of(table(s::QX_VETOS));
  // The value 2.5 would pass for 2 if the mode were cut to a whole number before the compare.
  for (double f3 : {0.0, 1.0, 4.0, 5.0, 2.5}) {
    modes(1, 1, f3);
    dz::QX_NEWCIRCUIT("x");
    dz::QX_MRESIS("x");
    dz::QX_MSWITCH("x");
    dz::QX_NEWBRANCH("x");
    dz::QX_BPATO(9);
    dz::QX_BSWITCH("x");
    dz::QX_NRESIS("x");
  }
  EXPECT_EQ(text_of(table(s::QX_CIRCUITS)) + text_of(table(s::QX_BRANCHES)) + text_of(table(s::QX_RES)) +
                text_of(table(s::QX_VETOS)),
            before);
}

TEST_F(DefineTest, MissingRowsAndNoServerRaise) {
  struct Case {
    const char* what;
    double f3;
    double as;
    std::function<void()> call;
  };
  // The cases with f3 2 expect rows of the circuit tables, and those with f3 3 expect a veto. Each
  // call raises, so no case leaves a row that a later one could find.
  const Case cases[] = {
      {"circuit without server", 2, 0, [] { dz::QX_NEWCIRCUIT("C"); }},
      {"branch without server", 2, 0, [] { dz::QX_NEWBRANCH("B"); }},
      {"resistance without server", 2, 0, [] { dz::QX_NRESIS("R"); }},
      {"main resistance, no circuit", 2, 1, [] { dz::QX_MRESIS("x"); }},
      {"switch, no circuit", 2, 1, [] { dz::QX_MSWITCH("ON"); }},
      {"parallel, no branch", 2, 1, [] { dz::QX_BPATO(1); }},
      {"branch switch, no branch", 2, 1, [] { dz::QX_BSWITCH("ON"); }},
      {"veto circuit, no veto", 3, 1, [] { dz::QX_NEWCIRCUIT("C"); }},
      {"veto branch, no veto", 3, 1, [] { dz::QX_NEWBRANCH("B"); }},
      {"veto resistance, no veto", 3, 1, [] { dz::QX_NRESIS("R"); }},
      {"veto main resistance, no veto", 3, 1, [] { dz::QX_MRESIS("R"); }},
      {"veto fill-in without server", 3, 0, [] { dz::QX_NEWCIRCUIT("C"); }},
  };
  for (const Case& c : cases) {
    modes(4, 3, c.f3);
    // With server 0 there is no server row to count in. With server 1 the server exists but has no
    // circuit, branch or veto to write to.
    set_active(c.as);
    EXPECT_EQ(expect_error(c.call).gen(), plat::EG_BOUND) << c.what;
  }
}

TEST_F(DefineTest, TraceScreens) {
  struct Case {
    std::function<void()> make;
    std::vector<std::string> rows;
  };
  // The order does not affect the ids: each kind is created once, so each shows id 1. The screen
  // of QX_NEWR shows the address in place of an id.
  const Case cases[] = {
      {[] { dz::QX_NEWCIRCUIT("Main"); },
       {"", " Creating New CIRCUIT...", "", "", " CIRCUIT NAME       : Main", " CIRCUIT ID         :          1"}},
      {[] { dz::QX_NEWBRANCH("Main"); },
       {"", " Creating New BRANCH...", "", "", " BRANCH NAME       : Main", " BRANCH ID         :          1"}},
      {[] { dz::QX_NRESIS("Main"); },
       {"", " Creating New RESISTANCE...", "", "", " RESISTANCE NAME       : Main",
        " RESISTANCE ID         :          1"}},
      {[] { dz::QX_NEWR("R8555908324_1()", "Circuits\\Main\\Main\\Main"); },
       {"", " Creating New RESISTANCE...", "", "", " FUNCTION NAME                : R8555908324_1()",
        " RESISTANCE ADDRESS           : Circuits\\Main\\Main\\Main"}},
  };
  circuit_mode();
  tracing(true);
  int waits = 0;
  for (const Case& c : cases) {
    c.make();
    // The rows hold just the latest screen, while waits() goes on counting, so each creation must
    // add exactly one wait.
    EXPECT_EQ(con().rows(), c.rows);
    EXPECT_EQ(con().waits(), ++waits);
    EXPECT_EQ(con().color(), "BG+/RB");
  }
  // Setters and fill-ins show nothing.
  dz::QX_MSWITCH("ON");
  dz::QX_BPATO(1);
  EXPECT_EQ(con().waits(), waits);
  // A name that is not a text raises on the screen, after the row.
  EXPECT_EQ(expect_error([] { dz::QX_NEWCIRCUIT(1); }).gen(), plat::EG_ARG);
  // The row is appended before the screen is drawn, so the failed call leaves its circuit behind:
  // "Main" and the one named 1 make two.
  EXPECT_EQ(rows(s::QX_CIRCUITS), 2u);
}

TEST_F(DefineTest, NoScreenWhileInvisible) {
  circuit_mode();
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_NEWBRANCH("Main");
  dz::QX_NRESIS("Main");
  dz::QX_NEWR("X()", "Circuits\\Main\\Main\\Main");
  // Tracing is not turned on here, and an empty list of operations means that the console was not
  // even cleared.
  EXPECT_TRUE(con().ops().empty());
}

}  // namespace
}  // namespace dztest
