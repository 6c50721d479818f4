// Selecting, loading and saving a subshell, and creating electrons in it.
#include "support/access_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

TEST_F(AccessTest, SelectStoresEachLevelUnchanged) {
  EXPECT_EQ(text_of(dz::QX_GAAN()), "0");  // before any selection: the number 0
  struct Case {
    Value level;
    const char* name;
    const char* atom;
    const char* shell;
    const char* sub;
  };
  const Case cases[] = {
      {1.0, " a ", "\" a \"", "0", "0"}, {2.0, "k", "\" a \"", "\"k\"", "0"},
      {3.0, "S", "\" a \"", "\"k\"", "\"S\""}, {4.0, "X", "\" a \"", "\"k\"", "\"S\""},
      {0.0, "X", "\" a \"", "\"k\"", "\"S\""}, {1.5, "X", "\" a \"", "\"k\"", "\"S\""},
      {1.0, "", "\"\"", "\"k\"", "\"S\""}};
  for (const Case& c : cases) {
    dz::QX_SELECT(c.level, c.name);
    EXPECT_EQ(text_of(dz::QX_GAAN()), c.atom) << c.name;
    EXPECT_EQ(text_of(dz::QX_GASN()), c.shell) << c.name;
    EXPECT_EQ(text_of(dz::QX_GASSN()), c.sub) << c.name;
  }
}

TEST_F(AccessTest, SelectWithANonNumberLevelRaises) {
  expect_error([] { dz::QX_SELECT("1", "A"); });
  EXPECT_EQ(text_of(dz::QX_GAAN()), "0");
}

TEST_F(AccessTest, SelectionIsSharedByAllServers) {
  dz::QX_SELECT(1.0, "A");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  EXPECT_EQ(text_of(dz::QX_GAAN()), "\"A\"");
}

// Two subshells under one shell: SA first, then S; and a namesake tree on
// a second server.
class TreeTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    dz::QX_NEWATOM("A");
    dz::QX_NEWSHELL("K");
    dz::QX_NEWSUBSHELL("SA");
    dz::QX_NEWVAR("XA", 1.0, 1.0);  // row 1
    dz::QX_NEWSUBSHELL("S");
    dz::QX_NEWVAR("X", 1.0, 5.0);  // row 2
    data("D");                      // row 3
    dz::QX_NEWVAR("R", 3.0, "ref");  // row 4
  }
};

TEST_F(TreeTest, LoadListsTheSubshellAndPublishesVariables) {
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(elist(), "{2, 3, 4}");
  EXPECT_EQ(pos(), 1);
  EXPECT_EQ(text_of(pub("X")), "5");
  EXPECT_FALSE(dztest::var_exists("D"));
  EXPECT_FALSE(dztest::var_exists("R"));
  EXPECT_FALSE(dztest::var_exists("XA"));
}

TEST_F(TreeTest, CompareModesOfLoadSaveAndCreate) {
  // The load compares exactly (trimmed, upper-cased); save and creation by
  // upper-cased prefix without trimming.
  struct Case {
    const char* sub;
    const char* loaded;     // list after the load
    bool saves_into_sa;     // the save writes XA
    bool saves_into_s;      // the save writes X
    const char* created_in; // subshell id of a created electron
  };
  const Case cases[] = {
      {"S", "{2, 3, 4}", true, false, "1"},      // SA comes first for a prefix
      {"s", "{2, 3, 4}", true, false, "1"},
      {" S ", "{2, 3, 4}", false, false, "NIL"},  // no stored name begins with a blank
      {"SA", "{1}", true, false, "1"},
      {"", "{}", true, false, "1"},              // empty: first subshell of the shell
      {"SAX", "{}", false, false, "NIL"},
  };
  for (const Case& c : cases) {
    select("a", "k", c.sub);
    dz::QX_LOADSUBSHELL();
    EXPECT_EQ(elist(), c.loaded) << c.sub;
    plat::assign("XA", 11.0);
    plat::assign("X", 55.0);
    evalue(1) = 1.0;
    evalue(2) = 5.0;
    dz::QX_UPLOADSUBSHELL();
    EXPECT_EQ(text_of(evalue(1)), c.saves_into_sa ? "11" : "1") << c.sub;
    EXPECT_EQ(text_of(evalue(2)), c.saves_into_s ? "55" : "5") << c.sub;
    dz::QX_CNELE("N", 2.0);
    EXPECT_EQ(text_of(field(s::QX_VARS, electrons(), 4)), c.created_in) << c.sub;
    plat::remove_at(table(s::QX_VARS), static_cast<double>(electrons()));  // the next case starts alike
  }
}

TEST_F(TreeTest, SaveWritesVariablesBackOnlyIntoVariableElectrons) {
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  plat::assign("X", 7.0);
  plat::assign("D", "not mine");
  // The save resolves by prefix: select the exact subshell through a
  // name only it begins with.
  plat::at(row(s::QX_SUBSHELLS, 1), 5) = "OTHER";
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(text_of(evalue(2)), "7");
  EXPECT_EQ(text_of(evalue(3)), "\"D\"");
  EXPECT_EQ(text_of(evalue(4)), "\"ref\"");
  EXPECT_EQ(elist(), "{}");
  EXPECT_EQ(pos(), 0);
  EXPECT_EQ(text_of(pub("X")), "7");  // mirrors stay
}

TEST_F(TreeTest, CursorWriteIsOverwrittenByTheNextSave) {
  plat::at(row(s::QX_SUBSHELLS, 1), 5) = "OTHER";
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  dz::QX_SEVALUE(9.0);
  EXPECT_EQ(text_of(evalue(2)), "9");
  EXPECT_EQ(text_of(pub("X")), "5");
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(text_of(evalue(2)), "5");
}

TEST_F(TreeTest, SecondLoadAssignsTheRowValuesAgain) {
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  plat::assign("X", 99.0);
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(text_of(pub("X")), "5");
}

TEST_F(TreeTest, LoadLooksAtTheActiveServerOnly) {
  dz::QX_NEWSERVER("S2", "Slave", "000");
  structure_mode();
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("X", 1.0, 50.0);  // row 5
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(elist(), "{5}");
  EXPECT_EQ(text_of(pub("X")), "50");
  set_active(1);
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(elist(), "{2, 3, 4}");
  EXPECT_EQ(text_of(pub("X")), "5");
}

TEST_F(AccessTest, TwoVariablesOfOneNameInOneSubshell) {
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("X", 1.0, 1.0);
  dz::QX_NEWVAR("X", 1.0, 2.0);
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(text_of(pub("X")), "2");
  plat::assign("X", 3.0);
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(text_of(evalue(1)), "3");
  EXPECT_EQ(text_of(evalue(2)), "3");
}

TEST_F(AccessTest, LoadKeepsAPrivateOfTheSameName) {
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("X", 1.0, 4.0);
  select("A", "K", "S");
  // Inside a procedure that owns a private X the load assigns that private.
  static Value seen;
  ProcStandIn p("ACCESS_PROBE", [](plat::Args) -> Value {
    plat::declare_private(plat::intern("X"), 1.0);
    dz::QX_LOADSUBSHELL();
    seen = plat::var("X");
    return Value();
  });
  plat::call_name("ACCESS_PROBE");
  EXPECT_EQ(text_of(seen), "4");
  EXPECT_FALSE(dztest::var_exists("X"));  // no public was made over the private
}

TEST_F(AccessTest, CreateAppendsToTheCurrentListAndCountsTheId) {
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  data("D1");
  data("D2");
  select("A", "K", "S");
  dz::QX_LOADSUBSHELL();
  dz::QX_CNELE("N", 1.0);
  EXPECT_EQ(text_of(row(s::QX_VARS, 3)), "{1, 1, 1, 1, 3, 1, \"N\", \"NULL\"}");
  EXPECT_EQ(elist(), "{1, 2, 3}");
  EXPECT_EQ(pos(), 3);
  EXPECT_EQ(text_of(dz::QX_EC()), "3");
  EXPECT_FALSE(dztest::var_exists("N"));  // no mirror for a created variable
  // Saving now needs the variable N, which does not exist.
  expect_error([] { dz::QX_UPLOADSUBSHELL(); });
  plat::declare_public("N");
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(elist(), "{}");
  dz::QX_CNELE("M", 2.0);
  EXPECT_EQ(elist(), "{4}");
  EXPECT_EQ(pos(), 1);
}

TEST_F(AccessTest, CreateWithNamesThatResolveToNothing) {
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  struct Case {
    const char *atom, *shell, *sub;
    const char* row;
  };
  const Case cases[] = {
      {"B", "K", "S", "{1, NIL, NIL, NIL, 1, 2, \"N\", \"NULL\"}"},
      {"A", "L", "S", "{1, 1, NIL, NIL, 2, 2, \"N\", \"NULL\"}"},
      {"A", "K", "S", "{1, 1, 1, NIL, 3, 2, \"N\", \"NULL\"}"},  // no subshell yet
  };
  for (const Case& c : cases) {
    select(c.atom, c.shell, c.sub);
    dz::QX_CNELE("N", 2.0);
    EXPECT_EQ(text_of(row(s::QX_VARS, electrons())), c.row) << c.atom << c.shell;
    // An unresolved subshell loads nothing, not even these orphans.
    dz::QX_LOADSUBSHELL();
    EXPECT_EQ(elist(), "{}");
    EXPECT_EQ(pos(), 0);
  }
}

TEST_F(AccessTest, NonTextSelectionRaisesOnlyWhenANameIsCompared) {
  // Nothing selected (slots hold the number 0) and no atom: no compare.
  dz::QX_LOADSUBSHELL();
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(elist(), "{}");
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  expect_error([] { dz::QX_LOADSUBSHELL(); });
  expect_error([] { dz::QX_UPLOADSUBSHELL(); });
  std::size_t before = electrons();
  expect_error([] { dz::QX_CNELE("N", 2.0); });
  EXPECT_EQ(electrons(), before);
  // The shell level raises once the atom is found.
  dz::QX_SELECT(1.0, "A");
  expect_error([] { dz::QX_LOADSUBSHELL(); });
}

TEST_F(AccessTest, SaveComparesTheAtomNameBeforeTheServer) {
  // An atom row of another server only: the load and the creation never
  // reach its name, the save does.
  dz::QX_NEWATOM("A");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_LOADSUBSHELL();
  expect_error([] { dz::QX_UPLOADSUBSHELL(); });
  dz::QX_SELECT(1.0, "A");
  dz::QX_UPLOADSUBSHELL();  // a text now: compares, finds no own atom
  EXPECT_EQ(elist(), "{}");
}

TEST_F(AccessTest, CreateWithoutAServerRaises) {
  dz::QX_ON();
  select("A", "K", "S");
  expect_error([] { dz::QX_CNELE("N", 2.0); });
  EXPECT_EQ(electrons(), 0u);
  dz::QX_LOADSUBSHELL();
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(elist(), "{}");
}

TEST_F(AccessTest, ElectronNamesThatAreNoVariableNamesRaise) {
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("OK_1", 1.0, 1.0);
  dz::QX_NEWVAR("BAD", 1.0, 1.0);
  select("A", "K", "S");
  const Value bad[] = {"1X", "A B", "", "X-Y", 5.0};
  for (const Value& name : bad) {
    ename(2) = name;
    expect_error([] { dz::QX_LOADSUBSHELL(); });
    expect_error([] { dz::QX_UPLOADSUBSHELL(); });
  }
  ename(2) = "  _Y2 ";
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(text_of(pub("_Y2")), "1");
}

}  // namespace
}  // namespace dztest
