// The error map: the registry calls and the map text of one call level.
#include <gtest/gtest.h>

#include "app/app.h"
#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "support/runtime_fixture.h"

namespace {

using plat::Value;

// Checks the text that leads from a procedure name and line number to a goal, step, address and
// relative line. A test binds a call text to an address, registers a base line, goal or step range
// under that address, then asks for the map, so the lookup runs from name to binding to address to
// registry rows. The tables are runtime variables shared by these calls: they must exist before a
// row is appended, and row order decides which match is used.
const char* const kAddr = "Circuits\\Main\\Main\\Main";

class ErrorMapTest : public dztest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    dz::register_procs();
    errorsys::register_procs();
    // This makes the tables that bind and the registry calls append to. A test that resets the
    // variables has to run it again, or the application's own init, before it adds rows.
    dz::QX_ON();
  }
  // A binding row as QX_NEWR stores it: server index, call text, address.
  void bind(Value call, Value address) {
    plat::append(dz::tbl(dz::sym::QX_RESISTANCES), Value::list_of({1, call, address}));
  }
  std::string map(const std::string& proc, double line) {
    return errorsys::QX_ESMAP(proc, line).as_str("map");
  }
};

TEST_F(ErrorMapTest, RegistryCallsAppendUnchangedAndCount) {
  EXPECT_EQ(errorsys::QX_ESARES(kAddr, 45).num(), 1);
  EXPECT_EQ(errorsys::QX_ESARES(Value(7), Value("x")).num(), 2);  // no test of type
  // The returned count belongs to the call's own table: this is 1 although two base line rows are
  // already stored.
  EXPECT_EQ(errorsys::QX_ESAGOAL(kAddr, "Main").num(), 1);
  EXPECT_EQ(errorsys::QX_ESASTEP(kAddr, "S", 0, 0).num(), 1);
  EXPECT_EQ(errorsys::QX_ESASTEP(" a ", Value(), 1, 2).num(), 2);

  const Value& res = dz::tbl(dz::sym::QX_ESRES);
  EXPECT_EQ(plat::at(res, 1, 1).str(), kAddr);
  EXPECT_EQ(plat::at(res, 1, 2).num(), 45);
  EXPECT_EQ(plat::at(res, 2, 1).num(), 7);
  EXPECT_EQ(plat::at(res, 2, 2).str(), "x");
  const Value& step = dz::tbl(dz::sym::QX_ESSTEP);
  ASSERT_EQ(plat::len(plat::at(step, 2)), 4u);
  // The blanks are still there because rows are stored as given; trimming is left to the
  // comparison in the map.
  EXPECT_EQ(plat::at(step, 2, 1).str(), " a ");
  EXPECT_TRUE(plat::at(step, 2, 2).is_nil());
  EXPECT_EQ(plat::at(step, 2, 4).num(), 2);
  EXPECT_EQ(plat::at(dz::tbl(dz::sym::QX_ESGOAL), 1, 2).str(), "Main");
}

TEST_F(ErrorMapTest, RegistryCallsBeforeTheFrameworkIsOnRaise) {
  // Drops the tables that SetUp made, so each append meets a variable that does not exist.
  plat::reset_variables_for_tests();
  EXPECT_EQ(expect_error([] { errorsys::QX_ESARES(kAddr, 45); }).gen(), plat::EG_NOVAR);
  EXPECT_EQ(expect_error([] { errorsys::QX_ESAGOAL(kAddr, "Main"); }).gen(), plat::EG_NOVAR);
  EXPECT_EQ(expect_error([] { errorsys::QX_ESASTEP(kAddr, "S", 0, 0); }).gen(), plat::EG_NOVAR);
}

TEST_F(ErrorMapTest, BeforeTheFrameworkIsOnNothingIsMapped) {
  plat::reset_variables_for_tests();
  // Unlike the registry calls, the map must not raise here, since it is asked for while another
  // error is being reported.
  EXPECT_EQ(map("R8555908324_1", 48), "");
  EXPECT_TRUE(errors.empty());
}

// The application's own map, for every line of the step function and the
// lines around it.
TEST_F(ErrorMapTest, ApplicationMapForLines44To51) {
  app::register_procs();
  plat::reset_variables_for_tests();
  // After the reset the goal, base line and steps can come only from this call; the test itself
  // adds just the binding.
  app::INIT_VARNOKE_TELSIRA_S();
  bind("R8555908324_1()", kAddr);
  struct Case {
    int line;
    const char* step;  // nullptr: no step holds the line
    const char* rel;
  } cases[] = {
      {44, nullptr, "-1"},
      {45, "The First Step", "0"},
      {46, "mytime = System Time", "1"},
      {47, "Print Text (NEW LINE) mytime", "2"},
      {48, "WAIT ( 10 SECONDS)", "3"},
      {49, nullptr, "4"},
      {50, nullptr, "5"},
      {51, nullptr, "6"},
  };
  for (const Case& c : cases) {
    std::string want = "Called From:  Goal: Main";
    if (c.step) want += std::string(" Step: ") + c.step;
    want += std::string(" Resistance: Circuits\\Main\\Main\\Main Line: ") + c.rel +
            " ( R8555908324_1() , " + std::to_string(c.line) + " ) \r\n";
    EXPECT_EQ(map("R8555908324_1", c.line), want) << "line " << c.line;
  }
  // Procedures no binding names.
  EXPECT_EQ(map("QX_CALLR", 0), "");
  EXPECT_EQ(map("MAIN", 0), "");
}

TEST_F(ErrorMapTest, CaseAndOuterBlanksDoNotMatter) {
  bind("  p1() ", " circuits\\a\\b\\c ");
  errorsys::QX_ESARES("CIRCUITS\\A\\B\\C  ", 10);
  errorsys::QX_ESAGOAL("\tCircuits\\A\\B\\C", "G");
  errorsys::QX_ESASTEP("circuits\\a\\b\\c", "S", 0, 5);
  // The address goes into the text as stored.
  EXPECT_EQ(map("P1", 12), "Called From:  Goal: G Step: S Resistance:  circuits\\a\\b\\c  Line: 2 ( P1() , 12 ) \r\n");
}

TEST_F(ErrorMapTest, CallTextWithArgumentsNeverMatches) {
  // The name is compared as "P1()", so "P1(1)" differs even though the procedure is the same.
  bind("P1(1)", "A");
  errorsys::QX_ESARES("A", 1);
  errorsys::QX_ESAGOAL("A", "G");
  EXPECT_EQ(map("P1", 2), "");
}

TEST_F(ErrorMapTest, PartialMaps) {
  bind("GOALONLY()", "A");
  errorsys::QX_ESAGOAL("A", "G");
  bind("NOTHING()", "B");
  bind("BASEONLY()", "C");
  errorsys::QX_ESARES("C", 100);
  errorsys::QX_ESASTEP("C", "S", 0, 99);
  bind("NOSTEP()", "D");
  errorsys::QX_ESARES("D", 10);
  errorsys::QX_ESAGOAL("D", "G");
  errorsys::QX_ESASTEP("D", "S", 5, 6);

  // A goal without a base line: no line break at the end.
  EXPECT_EQ(map("GOALONLY", 3), "Called From:  Goal: G");
  EXPECT_EQ(map("NOTHING", 3), "");
  // A base line without a goal: no step piece, and a negative relative line.
  EXPECT_EQ(map("BASEONLY", 98), "Called From:  Resistance: C Line: -2 ( BASEONLY() , 98 ) \r\n");
  EXPECT_EQ(map("NOSTEP", 14), "Called From:  Goal: G Resistance: D Line: 4 ( NOSTEP() , 14 ) \r\n");
  EXPECT_EQ(map("NOSTEP", 16), "Called From:  Goal: G Step: S Resistance: D Line: 6 ( NOSTEP() , 16 ) \r\n");
}

TEST_F(ErrorMapTest, FirstMatchingRowWins) {
  bind("P()", "FIRST");
  bind("P()", "SECOND");
  errorsys::QX_ESARES("SECOND", 0);  // the second binding is never looked at
  errorsys::QX_ESAGOAL("SECOND", "G2");
  // The search stops at the binding to FIRST, which has nothing registered yet, and does not fall
  // back to SECOND.
  EXPECT_EQ(map("P", 1), "");

  errorsys::QX_ESAGOAL("FIRST", "G1");
  errorsys::QX_ESAGOAL("FIRST", "G1b");
  errorsys::QX_ESARES("FIRST", 10);
  errorsys::QX_ESARES("FIRST", 20);
  errorsys::QX_ESASTEP("FIRST", "Wide", 0, 9);
  errorsys::QX_ESASTEP("FIRST", "Narrow", 2, 2);
  EXPECT_EQ(map("P", 12), "Called From:  Goal: G1 Step: Wide Resistance: FIRST Line: 2 ( P() , 12 ) \r\n");
}

TEST_F(ErrorMapTest, WrongTypesRaiseWhenUsed) {
  bind("A()", "A");
  // Registering a text as a base line succeeds; the error comes only when the map needs it as a
  // number.
  errorsys::QX_ESARES("A", "forty-five");
  EXPECT_EQ(expect_error([&] { map("A", 1); }).gen(), plat::EG_ARG);

  plat::reset_variables_for_tests();
  dz::QX_ON();
  bind("B()", Value(3));
  EXPECT_EQ(expect_error([&] { map("B", 1); }).gen(), plat::EG_ARG);

  plat::reset_variables_for_tests();
  dz::QX_ON();
  bind("C()", "C");
  errorsys::QX_ESAGOAL("C", Value(1));
  EXPECT_EQ(expect_error([&] { map("C", 1); }).gen(), plat::EG_ARG);

  plat::reset_variables_for_tests();
  dz::QX_ON();
  bind("D()", "D");
  errorsys::QX_ESAGOAL("D", "G");
  errorsys::QX_ESARES("D", 0);
  errorsys::QX_ESASTEP("D", Value(), 0, 5);
  EXPECT_EQ(expect_error([&] { map("D", 1); }).gen(), plat::EG_ARG);

  // A binding row before the matching one whose call text is not a text.
  plat::reset_variables_for_tests();
  dz::QX_ON();
  // Rows are read in order, so this one is compared, and raises, before the good binding is
  // reached.
  bind(Value(), "X");
  bind("E()", "E");
  EXPECT_EQ(expect_error([&] { map("E", 1); }).gen(), plat::EG_ARG);
}

}  // namespace
