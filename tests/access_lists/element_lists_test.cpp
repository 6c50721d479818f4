// Element lists held in application variables, domains and marks.
#include <vector>

#include "platform/core/eval.h"
#include "support/access_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Twelve data electrons, rows 1-12, each named and valued "E<row>":
// rows 1-3 in subshell "O", 4-12 in subshell "S".
class ListTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    dz::QX_NEWATOM("A");
    dz::QX_NEWSHELL("K");
    dz::QX_NEWSUBSHELL("O");
    for (int i = 1; i <= 3; ++i) data(("E" + std::to_string(i)).c_str());
    dz::QX_NEWSUBSHELL("S");
    for (int i = 4; i <= 12; ++i) data(("E" + std::to_string(i)).c_str());
    plat::assign("MYLIST", Value::new_list());
    dz::QX_OEL("MYLIST");
  }
  static std::string mylist() { return plat::describe(plat::var("MYLIST")); }
  // Makes the electron list the given rows, current at `at`.
  static void cursor_on(std::initializer_list<Value> rows, int at) {
    dz::QX_SETDOMAIN(Value::list_of(rows));
    for (int i = 0; i < at; ++i) dz::QX_GTNE();
  }
};

TEST_F(ListTest, OpenStoresTheNameAndCloseClearsIt) {
  EXPECT_EQ(text_of(dz::sysmem(dz::ELIST_VAR)), "\"MYLIST\"");
  dz::QX_OEL("NOSUCH");  // not looked at when opened
  EXPECT_EQ(text_of(dz::sysmem(dz::ELIST_VAR)), "\"NOSUCH\"");
  dz::QX_CEL(Value());
  EXPECT_EQ(text_of(dz::sysmem(dz::ELIST_VAR)), "0");
}

TEST_F(ListTest, AddAppendsTheCurrentEntryWithoutLookingForDuplicates) {
  cursor_on({4.0, 9.0}, 1);
  dz::QX_AETL();
  dz::QX_AETL();
  dz::QX_GTNE();
  dz::QX_AETL();
  EXPECT_EQ(mylist(), "{4, 4, 9}");
  dz::QX_GTPE();
  dz::QX_DEFL();  // both 4s go
  EXPECT_EQ(mylist(), "{9}");
}

TEST_F(ListTest, RemoveTakesEveryEqualEntryAndKeepsTheOrder) {
  struct Case {
    std::vector<Value> start;
    const char* after;
  };
  const Case cases[] = {
      {{4.0, 9.0, 4.0, 7.0}, "{9, 7}"},
      {{4.0, 4.0, 4.0}, "{}"},
      {{9.0, 7.0}, "{9, 7}"},
      {{}, "{}"},
      {{"4", 4.0, 5.0}, "{\"4\", 5}"},  // a text is never a row number
  };
  cursor_on({4.0}, 1);
  for (const Case& c : cases) {
    Value list = Value::new_list();
    for (const Value& v : c.start) plat::append(list, v);
    plat::assign("MYLIST", list);
    dz::QX_DEFL();
    EXPECT_EQ(mylist(), c.after);
  }
}

TEST_F(ListTest, AtPositionZeroTheEntryIsZero) {
  cursor_on({4.0}, 0);
  dz::QX_AETL();
  EXPECT_EQ(mylist(), "{0}");
  plat::assign("MYLIST", Value::list_of({0.0, 3.0, 0.0}));
  dz::QX_DEFL();
  EXPECT_EQ(mylist(), "{3}");
}

TEST_F(ListTest, TheListIsReachedAfreshByItsName) {
  cursor_on({5.0}, 1);
  Value first = plat::var("MYLIST");
  dz::QX_AETL();
  plat::assign("MYLIST", Value::list_of({1.0}));  // a new list in the same variable
  dz::QX_AETL();
  EXPECT_EQ(text_of(first), "{5}");
  EXPECT_EQ(mylist(), "{1, 5}");
  // A list held in a private of a running procedure is reached as well.
  ProcStandIn p("LIST_PROBE", [](plat::Args) -> Value {
    plat::declare_private(plat::intern("MYLIST"), Value::new_list());
    dz::QX_AETL();
    return plat::var("MYLIST");
  });
  EXPECT_EQ(text_of(plat::call_name("LIST_PROBE")), "{5}");
  EXPECT_EQ(mylist(), "{1, 5}");
}

TEST_F(ListTest, AddAndRemoveFailWithoutAUsableList) {
  cursor_on({5.0}, 1);
  struct Case {
    Value name;
    int gencode;
  };
  plat::assign("NUMBER", 3.0);
  const Case cases[] = {
      {0.0, plat::EG_ARG},         // none open
      {"NOSUCH", plat::EG_NOVAR},  // names no variable
  };
  for (const Case& c : cases) {
    dz::sysmem(dz::ELIST_VAR) = c.name;
    EXPECT_EQ(expect_error([] { dz::QX_AETL(); }).gen(), c.gencode) << text_of(c.name);
    EXPECT_EQ(expect_error([] { dz::QX_DEFL(); }).gen(), c.gencode) << text_of(c.name);
  }
  dz::QX_OEL("NUMBER");  // holds no list
  expect_error([] { dz::QX_AETL(); });
  expect_error([] { dz::QX_DEFL(); });
  EXPECT_EQ(text_of(plat::var("NUMBER")), "3");
  dz::QX_OEL("MYLIST");
  dz::QX_CEL(Value());
  expect_error([] { dz::QX_AETL(); });
  EXPECT_EQ(mylist(), "{}");
}

TEST_F(ListTest, DomainIsTheCallersListItself) {
  Value mine = Value::list_of({12.0, 5.0});
  dz::QX_SETDOMAIN(mine);
  EXPECT_EQ(pos(), 0);
  EXPECT_EQ(text_of(dz::QX_AEC()), "2");
  dz::QX_GTFE();
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"E12\"");
  select("A", "K", "S");
  dz::QX_PUSH("pushed");  // lands in S and in the caller's list
  EXPECT_EQ(text_of(mine), "{12, 5, 13}");
  EXPECT_EQ(pos(), 3);
  plat::append(mine, 1.0);  // the owner's change shows in the cursor
  EXPECT_EQ(text_of(dz::QX_AEC()), "4");
  dz::QX_GTLE();
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"E1\"");
}

TEST_F(ListTest, DomainEntriesThatDesignateNoRowAreTaken) {
  dz::QX_SETDOMAIN(Value::list_of({0.0, 99.0, 4.0, 4.0}));
  dz::QX_GTFE();
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"\"");
  dz::QX_GTNE();
  EXPECT_EQ(text_of(dz::QX_EVALUE()), "\"\"");
  dz::QX_GTNE();
  EXPECT_EQ(text_of(dz::QX_EVALUE()), "\"E4\"");
}

TEST_F(ListTest, CloseDomainLeavesTheCallersListAlone) {
  Value mine = Value::list_of({12.0, 5.0});
  dz::QX_SETDOMAIN(mine);
  dz::QX_GTFE();
  dz::QX_CLOSEDOMAIN(Value());
  EXPECT_EQ(text_of(mine), "{12, 5}");
  EXPECT_EQ(elist(), "{}");
  EXPECT_EQ(pos(), 0);
  EXPECT_FALSE(dz::sysmem(dz::ELIST).identical(mine));
}

TEST_F(ListTest, ALoadReplacesTheDomain) {
  Value mine = Value::list_of({12.0});
  dz::QX_SETDOMAIN(mine);
  select("A", "K", "O");
  dz::QX_LOADSUBSHELL();
  EXPECT_EQ(elist(), "{1, 2, 3}");
  EXPECT_EQ(text_of(mine), "{12}");
}

TEST_F(ListTest, DomainMustBeAList) {
  dz::QX_SETDOMAIN(Value::list_of({4.0}));
  dz::QX_GTFE();
  for (const Value& v : {Value(), Value(3.0), Value("MYLIST")}) {
    expect_error([&] { dz::QX_SETDOMAIN(v); });
    EXPECT_EQ(elist(), "{4}") << text_of(v);  // the electron list stays usable
    EXPECT_EQ(pos(), 1);
  }
}

TEST_F(ListTest, RemovingFromTheOpenListThatIsAlsoTheDomain) {
  Value mine = Value::list_of({7.0, 4.0});
  plat::assign("MYLIST", mine);
  dz::QX_SETDOMAIN(mine);
  dz::QX_GTLE();  // position 2 on row 4
  dz::QX_DEFL();
  EXPECT_EQ(elist(), "{7}");
  EXPECT_EQ(pos(), 2);
  expect_error([] { dz::QX_ENAME(); });  // position beyond the list
  dz::QX_GTLE();                          // brings it back into range
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"E7\"");
  dz::QX_AETL();  // the open list and the electron list are one
  EXPECT_EQ(elist(), "{7, 7}");
}

TEST_F(ListTest, CollectWhileWalkingThenWalkTheCollection) {
  // The typical use, through evaluated call texts as application code runs.
  select("A", "K", "S");
  plat::eval("QX_LOADSUBSHELL()");
  plat::eval("QX_OEL(\"MYLIST\")");
  for (int i = 0; i < 9; ++i) {
    if (i % 3 == 0) plat::eval("QX_AETL()");
    plat::eval("QX_GTNE()");
  }
  plat::eval("QX_CEL(0)");
  EXPECT_EQ(mylist(), "{4, 7, 10}");
  plat::eval("QX_SETDOMAIN(MYLIST)");
  std::string walked;
  plat::eval("QX_GTFE()");
  for (int i = 0; i < 3; ++i, plat::eval("QX_GTNE()")) walked += plat::eval("QX_EVALUE()").str() + " ";
  EXPECT_EQ(walked, "E4 E7 E10 ");
  plat::eval("QX_CLOSEDOMAIN(0)");
  EXPECT_EQ(elist(), "{}");
}

// ---- Marks ----

// Atom "A", shells "SH1" and "SH", each with a subshell "S": VARIABLE
// electrons N1 and N2 and a DATABLOCK D under SH1 (rows 1-3), M1 under SH
// (row 4).
class MarkTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    dz::QX_NEWATOM("A");
    dz::QX_NEWSHELL("SH1");
    dz::QX_NEWSUBSHELL("S");
    dz::QX_NEWVAR("N1", 1.0, 1.0);
    dz::QX_NEWVAR("N2", 1.0, 2.0);
    dz::QX_NEWVAR("D", 2.0, 3.0);
    dz::QX_NEWSHELL("SH");
    dz::QX_NEWSUBSHELL("S");
    dz::QX_NEWVAR("M1", 1.0, 4.0);
  }
  static std::string names() {
    std::string out;
    for (std::size_t i = 1; i <= electrons(); ++i)
      out += (i > 1 ? " " : "") + plat::describe(ename(static_cast<double>(i)));
    return out;
  }
};

TEST_F(MarkTest, MarksTheVariableElectronsOfTheSubshellFound) {
  dz::QX_ADDMARK("X", "A", "SH", "S");  // SH1 comes first and begins with SH
  EXPECT_EQ(names(), "\"XN1\" \"XN2\" \"D\" \"M1\"");
  dz::QX_ADDMARK("X", "A", "SH", "S");
  EXPECT_EQ(names(), "\"XXN1\" \"XXN2\" \"D\" \"M1\"");
}

TEST_F(MarkTest, NamesAreTrimmedAndUpperCased) {
  struct Case {
    const char *atom, *shell, *sub, *names;
  };
  const Case cases[] = {
      {" a ", "sh1", " s ", "\"XN1\" \"XN2\" \"D\" \"M1\""},
      {"A", "", "S", "\"XN1\" \"XN2\" \"D\" \"M1\""},  // empty shell: the first of the atom
      {"A", " SH1X", "S", "\"N1\" \"N2\" \"D\" \"M1\""},
      {"A", "SH1", "", "\"N1\" \"N2\" \"D\" \"M1\""},   // subshell names are whole
      {"AB", "SH1", "S", "\"N1\" \"N2\" \"D\" \"M1\""},  // and so are atom names
      {"A", "SH1", "S1", "\"N1\" \"N2\" \"D\" \"M1\""},
  };
  for (const Case& c : cases) {
    ename(1) = "N1";
    ename(2) = "N2";
    dz::QX_ADDMARK("X", c.atom, c.shell, c.sub);
    EXPECT_EQ(names(), c.names) << c.atom << "/" << c.shell << "/" << c.sub;
  }
}

TEST_F(MarkTest, StoredNameAndMarkAreTrimmed) {
  ename(1) = "  N1  ";
  dz::QX_ADDMARK(" Y ", "A", "SH1", "S");
  EXPECT_EQ(names(), "\"YN1\" \"YN2\" \"D\" \"M1\"");
  ename(1) = "N1 ";
  dz::QX_ADDMARK("", "A", "SH1", "S");
  EXPECT_EQ(names(), "\"N1\" \"YN2\" \"D\" \"M1\"");
}

TEST_F(MarkTest, NonTextsRaiseWhenTheyAreTrimmed) {
  expect_error([] { dz::QX_ADDMARK(5.0, "A", "SH1", "S"); });
  expect_error([] { dz::QX_ADDMARK("X", 0.0, "SH1", "S"); });
  expect_error([] { dz::QX_ADDMARK("X", "A", Value(), "S"); });
  EXPECT_EQ(names(), "\"N1\" \"N2\" \"D\" \"M1\"");
  // Only a row that reaches the compare, or an electron to rename, raises.
  dz::QX_ADDMARK(5.0, "A", "SH1", "NOSUCH");
  dz::QX_ADDMARK("X", "NOSUCH", 0.0, 0.0);
  EXPECT_EQ(names(), "\"N1\" \"N2\" \"D\" \"M1\"");
}

TEST_F(MarkTest, MirrorsKeepTheirNamesAndTheSaveLooksForTheMarkedOnes) {
  select("A", "SH1", "S");
  dz::QX_LOADSUBSHELL();
  dz::QX_ADDMARK("X", "A", "SH1", "S");
  EXPECT_EQ(text_of(plat::var("N1")), "1");
  EXPECT_FALSE(dztest::var_exists("XN1"));
  EXPECT_EQ(expect_error([] { dz::QX_UPLOADSUBSHELL(); }).gen(), plat::EG_NOVAR);
  dz::QX_LOADSUBSHELL();  // publishes the marked names
  plat::assign("XN1", 10.0);
  dz::QX_UPLOADSUBSHELL();
  EXPECT_EQ(text_of(evalue(1)), "10");
}

TEST_F(MarkTest, OnlyTheResolvedServersElectronsAreRenamed) {
  // A second server: its first tree has the ids (1, 1, 1) of the first
  // server's subshell under SH1, its second repeats the names A, SH1, S.
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWATOM("Z");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("T");
  dz::QX_NEWVAR("B1", 1.0, 1.0);  // row 5
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("SH1");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("N1", 1.0, 1.0);  // row 6
  dz::QX_ADDMARK("X", "A", "SH1", "S");  // the first server's rows come first
  EXPECT_EQ(names(), "\"XN1\" \"XN2\" \"D\" \"M1\" \"B1\" \"N1\"");
  set_active(1);
  dz::QX_ADDMARK("Y", "Z", "K", "T");  // any server's rows are searched
  EXPECT_EQ(names(), "\"XN1\" \"XN2\" \"D\" \"M1\" \"YB1\" \"N1\"");
  // A path is never pieced together from two servers' rows: the first
  // server's atom A has no shell K, although the second's K has its id.
  dz::QX_ADDMARK("W", "A", "K", "T");
  EXPECT_EQ(names(), "\"XN1\" \"XN2\" \"D\" \"M1\" \"YB1\" \"N1\"");
}

}  // namespace
}  // namespace dztest
