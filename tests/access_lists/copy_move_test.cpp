// Copying and moving the VARIABLE electrons of one subshell into another.
#include <string>
#include <vector>

#include "platform/core/eval.h"
#include "support/access_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Atom A (id 1); shell K (id 1) with subshells S (1), TX (2) and T (3);
// shell L (2) with subshell U (4). Rows: 1 N1 = 1, 2 N2 = 2, 3 D (data),
// all in S; 4 X1 in TX; 5 T1 in T.
class CarryTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    build_tree();
  }
  static void build_tree() {
    dz::QX_NEWATOM("A");
    dz::QX_NEWSHELL("K");
    dz::QX_NEWSUBSHELL("S");
    dz::QX_NEWVAR("N1", 1.0, 1.0);
    dz::QX_NEWVAR("N2", 1.0, 2.0);
    dz::QX_NEWVAR("D", 2.0, 3.0);
    dz::QX_NEWSUBSHELL("TX");
    dz::QX_NEWVAR("X1", 1.0, 4.0);
    dz::QX_NEWSUBSHELL("T");
    dz::QX_NEWVAR("T1", 1.0, 5.0);
    dz::QX_NEWSHELL("L");
    dz::QX_NEWSUBSHELL("U");
  }
  static std::string vrow(double n) { return text_of(row(s::QX_VARS, n)); }
  // Atom, shell and subshell ids of a row.
  static std::string ids(double n) {
    return text_of({field(s::QX_VARS, n, 2), field(s::QX_VARS, n, 3), field(s::QX_VARS, n, 4)});
  }
  static std::string names() {
    std::string out;
    for (std::size_t i = 1; i <= electrons(); ++i) out += (i > 1 ? " " : "") + ename(static_cast<double>(i)).str();
    return out;
  }
  static double count(double server = 1) {
    return dz::server_field(Value(server), dz::ELECTRON_COUNT).as_num("test");
  }
  static void drop_rows_after(std::size_t n) {
    while (electrons() > n) plat::remove_at(table(s::QX_VARS), static_cast<double>(electrons()));
  }
  static std::string loaded(const char* atom, const char* shell, const char* sub) {
    select(atom, shell, sub);
    dz::QX_LOADSUBSHELL();
    return elist();
  }
};

TEST_F(CarryTest, CopyAppendsTheVariableElectronsWithNewIds) {
  dz::QX_ACOPYTA("A", "K", "S", "A", "L", "U");
  ASSERT_EQ(electrons(), 7u);
  EXPECT_EQ(vrow(6), "{1, 1, 2, 4, 6, 1, \"N1\", 1}");
  EXPECT_EQ(vrow(7), "{1, 1, 2, 4, 7, 1, \"N2\", 2}");
  EXPECT_EQ(text_of(dz::QX_EC()), "7");
  EXPECT_EQ(loaded("A", "K", "S"), "{1, 2, 3}");  // the source keeps its electrons
  EXPECT_EQ(loaded("A", "L", "U"), "{6, 7}");
}

TEST_F(CarryTest, CopyOntoItselfCopiesEachElectronOnce) {
  dz::QX_ACOPYTA("A", "K", "S", "A", "K", "S");
  EXPECT_EQ(names(), "N1 N2 D X1 T1 N1 N2");
  EXPECT_EQ(loaded("A", "K", "S"), "{1, 2, 3, 6, 7}");
}

TEST_F(CarryTest, MoveRewritesOnlyTheParentIds) {
  dz::QX_AMOVETA("A", "K", "S", "A", "K", "TX");
  ASSERT_EQ(electrons(), 5u);
  EXPECT_EQ(vrow(1), "{1, 1, 1, 2, 1, 1, \"N1\", 1}");
  EXPECT_EQ(vrow(2), "{1, 1, 1, 2, 2, 1, \"N2\", 2}");
  EXPECT_EQ(vrow(3), "{1, 1, 1, 1, 3, 2, \"D\", 3}");  // data stays
  EXPECT_EQ(text_of(dz::QX_EC()), "5");
  EXPECT_EQ(loaded("A", "K", "S"), "{3}");
  EXPECT_EQ(loaded("A", "K", "TX"), "{1, 2, 4}");  // in table order
}

TEST_F(CarryTest, MoveOntoItselfChangesNothing) {
  Value before = Value::new_list();
  for (std::size_t i = 1; i <= electrons(); ++i) plat::append(before, vrow(static_cast<double>(i)));
  dz::QX_AMOVETA("A", "K", "S", "a", "k", "s");
  for (std::size_t i = 1; i <= electrons(); ++i)
    EXPECT_EQ(vrow(static_cast<double>(i)), plat::at(before, static_cast<double>(i)).str());
}

TEST_F(CarryTest, TargetIsFoundByAnUpperCasedPrefix) {
  struct Case {
    const char *atom, *shell, *sub;
    const char* lands;  // the ids the electrons get; "none" for a move that finds no target
    const char* copy_ids;
  };
  const Case cases[] = {
      {"A", "K", "T", "{1, 1, 2}", "{1, 1, 2}"},  // TX comes first and begins with T
      {"a", "k", "tx", "{1, 1, 2}", "{1, 1, 2}"},
      {"A", "K", "", "{1, 1, 1}", "{1, 1, 1}"},   // empty: the first subshell of K
      {"A", "", "U", "none", "{1, 1, NIL}"},     // shell K comes first and holds no U
      {"A", "L", "", "{1, 2, 4}", "{1, 2, 4}"},
      {"A", "K", "T ", "none", "{1, 1, NIL}"},    // no stored name has the blank
      {"A ", "K", "T", "none", "{NIL, NIL, NIL}"},
  };
  for (const Case& c : cases) {
    dz::QX_ACOPYTA("A", "K", "S", c.atom, c.shell, c.sub);
    ASSERT_EQ(electrons(), 7u) << c.sub;  // the copies are made even with no target
    EXPECT_EQ(ids(6), c.copy_ids) << c.atom << "/" << c.shell << "/" << c.sub;
    EXPECT_EQ(ids(7), c.copy_ids);
    drop_rows_after(5);
    dz::QX_AMOVETA("A", "K", "S", c.atom, c.shell, c.sub);
    // A move with no target keeps the electrons where they are.
    std::string expected = std::string(c.lands) == "none" ? "{1, 1, 1}" : c.lands;
    EXPECT_EQ(ids(1), expected) << c.atom << "/" << c.shell << "/" << c.sub;
    EXPECT_EQ(ids(2), expected);
    for (double r : {1.0, 2.0}) {
      field(s::QX_VARS, r, 3) = 1.0;
      field(s::QX_VARS, r, 4) = 1.0;
    }
  }
}

TEST_F(CarryTest, SourceNotFoundCarriesNothing) {
  for (const char* sub : {"Q", "S ", "SX"}) {
    dz::QX_ACOPYTA("A", "K", sub, "A", "L", "U");
    dz::QX_AMOVETA("A", "K", sub, "A", "L", "U");
  }
  dz::QX_ACOPYTA("A", "L", "U", "A", "K", "S");  // U holds no electron
  EXPECT_EQ(electrons(), 5u);
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(loaded("A", "L", "U"), "{}");
  EXPECT_EQ(loaded("A", "K", "S"), "{1, 2, 3}");
}

TEST_F(CarryTest, TheSelectedSubshellIsTheSourceByPrefix) {
  select("a", "k", "s");  // prefix and upper-cased, unlike the load
  dz::QX_COPYTA("A", "L", "U");
  EXPECT_EQ(names(), "N1 N2 D X1 T1 N1 N2");
  EXPECT_EQ(ids(6), "{1, 2, 4}");
  select("A", "L", "U");
  dz::QX_MOVETA("A", "K", "T");  // U's copies go to TX
  EXPECT_EQ(ids(6), "{1, 1, 2}");
  EXPECT_EQ(ids(7), "{1, 1, 2}");
  EXPECT_EQ(text_of(dz::QX_GAAN()), "\"A\"");  // the selection stays
}

TEST_F(CarryTest, CopiesShareAListValue) {
  Value list = Value::list_of({1.0});
  evalue(1) = list;
  dz::QX_ACOPYTA("A", "K", "S", "A", "L", "U");
  plat::append(evalue(6), 2.0);
  EXPECT_EQ(text_of(evalue(1)), "{1, 2}");
  evalue(6) = "whole";  // replacing the copy's value leaves the source's
  EXPECT_EQ(text_of(evalue(1)), "{1, 2}");
}

TEST_F(CarryTest, ElectronListAndMirrorsAreLeftAlone) {
  EXPECT_EQ(loaded("A", "K", "S"), "{1, 2, 3}");
  dz::QX_GTNE();
  plat::assign("N1", 100.0);
  dz::QX_ACOPYTA("A", "K", "S", "A", "L", "U");
  EXPECT_EQ(elist(), "{1, 2, 3}");
  EXPECT_EQ(pos(), 2);
  dz::QX_AMOVETA("A", "K", "S", "A", "L", "U");
  EXPECT_EQ(elist(), "{1, 2, 3}");
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"N2\"");  // still the same row
  EXPECT_EQ(text_of(plat::var("N1")), "100");
  EXPECT_EQ(text_of(evalue(1)), "1");
}

TEST_F(CarryTest, NonTextNamesRaiseWhenCompared) {
  // Before the first selection each level holds the number 0.
  expect_error([] { dz::QX_COPYTA("A", "L", "U"); });
  expect_error([] { dz::QX_MOVETA("A", "L", "U"); });
  expect_error([] { dz::QX_ACOPYTA("A", "K", "S", "A", 5.0, "U"); });
  expect_error([] { dz::QX_AMOVETA("A", "K", Value(), "A", "L", "U"); });
  EXPECT_EQ(electrons(), 5u);
  EXPECT_EQ(ids(1), "{1, 1, 1}");
  // A level beneath one not found compares no name.
  dz::QX_ACOPYTA("A", "K", "S", "NOSUCH", 5.0, 5.0);
  EXPECT_EQ(electrons(), 7u);
}

TEST_F(AccessTest, NoAtomRowsMeansNothingToCompare) {
  dz::QX_COPYTA("A", "K", "S");
  dz::QX_MOVETA("A", "K", "S");
  EXPECT_EQ(electrons(), 0u);
}

TEST_F(CarryTest, CopyNeedsAnActiveServerAndMoveDoesNot) {
  set_active(0);
  expect_error([] { dz::QX_ACOPYTA("A", "K", "S", "A", "L", "U"); });
  EXPECT_EQ(electrons(), 5u);
  dz::QX_AMOVETA("A", "K", "S", "A", "L", "U");
  EXPECT_EQ(ids(1), "{1, 2, 4}");
  // With no VARIABLE electron to copy no id is counted.
  dz::QX_ACOPYTA("A", "K", "Q", "A", "L", "U");
}

TEST_F(CarryTest, CopiesTakeTheirIdsFromTheSourceServersCounter) {
  // Formerly the ids came from the active server's counter; now from the
  // counter of the server whose subshell was resolved, so ids stay unique
  // within that server.
  dz::QX_NEWSERVER("S2", "Slave", "000");
  select("A", "K", "S");  // the first server's subshell, found across servers
  dz::QX_COPYTA("A", "L", "U");
  EXPECT_EQ(vrow(6), "{1, 1, 2, 4, 6, 1, \"N1\", 1}");
  EXPECT_EQ(vrow(7), "{1, 1, 2, 4, 7, 1, \"N2\", 2}");
  EXPECT_EQ(count(1), 7);
  EXPECT_EQ(count(2), 0);
  set_active(1);
  EXPECT_EQ(loaded("A", "L", "U"), "{6, 7}");
}

TEST_F(CarryTest, OnlyTheSourceServersElectronsAreCarried) {
  // A second server with the same tree, names and ids.
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("M1", 1.0, 9.0);  // row 6, ids {1, 1, 1}
  set_active(1);
  dz::QX_ACOPYTA("A", "K", "S", "A", "L", "U");
  EXPECT_EQ(names(), "N1 N2 D X1 T1 M1 N1 N2");
  dz::QX_AMOVETA("A", "K", "S", "A", "K", "T");
  EXPECT_EQ(ids(1), "{1, 1, 2}");
  EXPECT_EQ(ids(6), "{1, 1, 1}");  // the second server's electron stays
  set_active(2);
  EXPECT_EQ(loaded("A", "K", "S"), "{6}");
  EXPECT_EQ(count(2), 1);
}

TEST_F(CarryTest, CarriedRowsKeepTheirServerIndex) {
  // The target is a subshell of the second server, with the ids {1, 1, 1}
  // of the first server's S. Formerly a copy took the target's server
  // index (2) and ids from the active server (2's counter), and a move
  // rewrote the server index to 2 as well; now the copy keeps the source
  // row's server index and a move changes only the three ids.
  struct Case {
    const char* what;
    bool move;
    const char* row1;  // the first source row afterwards
    const char* row6;  // the first row appended, "" when none
    double count1, count2;
  };
  const Case cases[] = {
      {"copy", false, "{1, 1, 1, 1, 1, 1, \"N1\", 1}", "{1, 1, 1, 1, 6, 1, \"N1\", 1}", 7, 0},
      {"move", true, "{1, 1, 1, 1, 1, 1, \"N1\", 1}", "", 5, 0},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_NEWSERVER("S1", "Slave", "000");
    structure_mode();
    build_tree();
    dz::QX_NEWSERVER("S2", "Slave", "000");
    dz::QX_NEWATOM("B");
    dz::QX_NEWSHELL("M");
    dz::QX_NEWSUBSHELL("V");
    if (c.move)
      dz::QX_AMOVETA("A", "K", "S", "B", "M", "V");
    else
      dz::QX_ACOPYTA("A", "K", "S", "B", "M", "V");
    EXPECT_EQ(vrow(1), c.row1) << c.what;
    EXPECT_EQ(electrons(), *c.row6 ? 7u : 5u) << c.what;
    if (*c.row6) {
      EXPECT_EQ(vrow(6), c.row6) << c.what;
    }
    EXPECT_EQ(count(1), c.count1) << c.what;
    EXPECT_EQ(count(2), c.count2) << c.what;
    // The second server's subshell receives none of the first's electrons.
    EXPECT_EQ(loaded("B", "M", "V"), "{}") << c.what;
  }
}

TEST_F(CarryTest, CalledFromApplicationCode) {
  plat::eval("QX_ACOPYTA(\"A\", \"K\", \"S\", \"A\", \"L\", \"U\")");
  plat::eval("QX_SELECT(1, \"A\")");
  plat::eval("QX_SELECT(2, \"L\")");
  plat::eval("QX_SELECT(3, \"U\")");
  plat::eval("QX_MOVETA(\"A\", \"K\", \"T\")");
  EXPECT_EQ(loaded("A", "K", "TX"), "{4, 6, 7}");
  EXPECT_EQ(loaded("A", "L", "U"), "{}");
}

}  // namespace
}  // namespace dztest
