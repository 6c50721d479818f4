// The electron cursor, deletion of listed electrons, and the stack and queue.
#include <algorithm>
#include <string>
#include <vector>

#include "support/access_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// A 20-row electron table: rows 1-9 and 13-20 in subshell "O", rows 10-12
// in subshell "S"; each data electron's name and value is "E<row>".
class CursorTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    dz::QX_NEWATOM("A");
    dz::QX_NEWSHELL("K");
    dz::QX_NEWSUBSHELL("O");
    for (int i = 1; i <= 9; ++i) data(name(i).c_str());
    dz::QX_NEWSUBSHELL("S");
    for (int i = 10; i <= 12; ++i) data(name(i).c_str());
    dz::QX_NEWSUBSHELL("O2");
    for (int i = 13; i <= 20; ++i) data(name(i).c_str());
    select("A", "K", "S");
    dz::QX_LOADSUBSHELL();
  }
  static std::string name(int i) { return "E" + std::to_string(i); }
  static std::string q(int i) { return "\"" + name(i) + "\""; }
  // The names of the table's rows, in order.
  static std::string names() {
    std::string out;
    for (std::size_t i = 1; i <= electrons(); ++i) out += (i > 1 ? " " : "") + ename(static_cast<double>(i)).str();
    return out;
  }
  static std::string names_without(std::initializer_list<int> gone) {
    std::string out;
    for (int i = 1; i <= 20; ++i) {
      if (std::find(gone.begin(), gone.end(), i) != gone.end()) continue;
      out += (out.empty() ? "" : " ") + name(i);
    }
    return out;
  }
};

TEST_F(CursorTest, LoadOpensTheListAtItsFirstEntry) {
  EXPECT_EQ(elist(), "{10, 11, 12}");
  EXPECT_EQ(text_of(dz::QX_ENUM()), "1");
  EXPECT_EQ(text_of(dz::QX_EID()), "10");
  EXPECT_EQ(text_of(dz::QX_ENAME()), q(10));
  EXPECT_EQ(text_of(dz::QX_EVALUE()), q(10));
  EXPECT_EQ(text_of(dz::QX_AEC()), "3");
}

TEST_F(CursorTest, MovesStopAtTheEnds) {
  struct Case {
    const char* move;
    double pos;
  };
  // From position 1 of three entries.
  const Case cases[] = {{"GTPE", 1}, {"GTNE", 2}, {"GTNE", 3}, {"GTNE", 3}, {"GTPE", 2},
                        {"GTFE", 1}, {"GTLE", 3}, {"GTFE", 1}};
  for (const Case& c : cases) {
    plat::call_name(std::string("QX_") + c.move);
    EXPECT_EQ(pos(), c.pos) << c.move;
  }
}

TEST_F(CursorTest, MovesOnAnEmptyList) {
  dz::QX_UPLOADSUBSHELL();
  for (const char* move : {"QX_GTFE", "QX_GTLE", "QX_GTNE", "QX_GTPE"}) {
    plat::call_name(move);
    EXPECT_EQ(pos(), 0) << move;
  }
  EXPECT_EQ(text_of(dz::QX_EID()), "0");
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"\"");
  EXPECT_EQ(text_of(dz::QX_EVALUE()), "\"\"");
  EXPECT_EQ(text_of(dz::QX_AEC()), "0");
  dz::QX_SEVALUE(1.0);
  dz::QX_DAE();
  dz::QX_DAAE();
  EXPECT_EQ(electrons(), 20u);
}

TEST_F(CursorTest, SetValueChangesTheCurrentRowOnly) {
  dz::QX_GTNE();
  dz::QX_SEVALUE(42.0);
  EXPECT_EQ(text_of(evalue(11)), "42");
  EXPECT_EQ(text_of(evalue(10)), q(10));
  EXPECT_EQ(text_of(dz::QX_EVALUE()), "42");
}

TEST_F(CursorTest, DeleteTheMiddleEntryRenumbersLaterEntries) {
  dz::QX_GTNE();
  dz::QX_DAE();
  EXPECT_EQ(names(), names_without({11}));
  EXPECT_EQ(elist(), "{10, 11}");
  EXPECT_EQ(pos(), 1);
  EXPECT_EQ(text_of(dz::QX_ENAME()), q(10));
  dz::QX_GTNE();
  EXPECT_EQ(text_of(dz::QX_ENAME()), q(12));
}

TEST_F(CursorTest, DeleteTheLastEntry) {
  dz::QX_GTLE();
  dz::QX_DAE();
  EXPECT_EQ(names(), names_without({12}));
  EXPECT_EQ(elist(), "{10, 11}");
  EXPECT_EQ(pos(), 2);
}

TEST_F(CursorTest, DeleteTheFirstEntryLeavesPositionZero) {
  dz::QX_DAE();
  EXPECT_EQ(pos(), 0);
  EXPECT_EQ(text_of(dz::QX_EID()), "0");
  EXPECT_EQ(elist(), "{10, 11}");
  dz::QX_DAE();  // at position 0: nothing
  EXPECT_EQ(electrons(), 19u);
  dz::QX_GTNE();
  EXPECT_EQ(text_of(dz::QX_ENAME()), q(11));
}

TEST_F(CursorTest, DeletionNeverLowersTheIdCounter) {
  dz::QX_GTLE();
  dz::QX_DAE();
  dz::QX_CNELE("N", 2.0);
  EXPECT_EQ(text_of(field(s::QX_VARS, electrons(), 5)), "21");
  EXPECT_EQ(text_of(dz::QX_EC()), "21");
}

TEST_F(CursorTest, DeleteAllRemovesExactlyTheListedRows) {
  dz::QX_GTNE();
  dz::QX_DAAE();
  EXPECT_EQ(names(), names_without({10, 11, 12}));
  EXPECT_EQ(elist(), "{}");
  EXPECT_EQ(pos(), 0);
  dz::QX_DAAE();  // empty list: nothing
  EXPECT_EQ(electrons(), 17u);
}

TEST_F(CursorTest, PopTakesFromTheEnd) {
  const char* expected[] = {"\"E12\"", "\"E11\"", "\"E10\"", "\"\""};
  for (const char* e : expected) EXPECT_EQ(text_of(dz::QX_POP()), e);
  EXPECT_EQ(elist(), "{}");
  EXPECT_EQ(pos(), 0);
  EXPECT_EQ(names(), names_without({10, 11, 12}));
}

TEST_F(CursorTest, FrontTakesFromTheStart) {
  const char* expected[] = {"\"E10\"", "\"E11\"", "\"E12\"", "\"\""};
  for (const char* e : expected) {
    EXPECT_EQ(text_of(dz::QX_FRONT()), e);
    EXPECT_EQ(pos(), 0);
  }
  EXPECT_EQ(names(), names_without({10, 11, 12}));
}

TEST_F(CursorTest, PushMakesStackAndQueue) {
  dz::QX_PUSH("a");
  dz::QX_PUSH("b");
  EXPECT_EQ(text_of(row(s::QX_VARS, 22)), "{1, 1, 1, 2, 22, 2, \"ANY_NAME\", \"b\"}");
  EXPECT_EQ(elist(), "{10, 11, 12, 21, 22}");
  EXPECT_EQ(pos(), 5);
  EXPECT_EQ(text_of(dz::QX_POP()), "\"b\"");
  EXPECT_EQ(text_of(dz::QX_FRONT()), q(10));
  EXPECT_EQ(elist(), "{10, 11, 20}");  // rows 11, 12 and "a" moved up by one
  EXPECT_EQ(text_of(dz::QX_POP()), "\"a\"");
}

TEST_F(CursorTest, PushLandsInTheSelectedSubshellByPrefix) {
  // "O" resolves by prefix to the first subshell, "O".
  dz::QX_SELECT(3.0, "O");
  dz::QX_PUSH(1.0);
  EXPECT_EQ(text_of(field(s::QX_VARS, 21, 4)), "1");
  EXPECT_EQ(elist(), "{10, 11, 12, 21}");  // the current list, whatever subshell
}

TEST_F(CursorTest, StaleAndZeroEntries) {
  // A domain-like list with a zero, a stale row and a duplicate.
  Value list = Value::list_of({0.0, 25.0, 11.0, 11.0, 12.0});
  dz::sysmem(dz::ELIST) = list;
  dz::sysmem(dz::ELIST_POS) = 1.0;
  EXPECT_EQ(text_of(dz::QX_EID()), "0");
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"\"");
  EXPECT_EQ(text_of(dz::QX_EVALUE()), "\"\"");
  dz::QX_SEVALUE(1.0);
  dz::QX_GTNE();
  EXPECT_EQ(text_of(dz::QX_EID()), "25");
  EXPECT_EQ(text_of(dz::QX_EVALUE()), "\"\"");
  expect_error([] { dz::QX_ENAME(); });
  expect_error([] { dz::QX_SEVALUE(1.0); });
  // Deleting an entry that designates no row removes no electron.
  dz::QX_DAE();
  EXPECT_EQ(electrons(), 20u);
  EXPECT_EQ(text_of(list), "{0, 11, 11, 12}");  // the caller's own list is edited
  EXPECT_EQ(pos(), 1);
  // A duplicate keeps its number and now designates the row that moved up.
  dz::QX_GTNE();
  dz::QX_DAE();
  EXPECT_EQ(text_of(list), "{0, 11, 11}");
  EXPECT_EQ(names(), names_without({11}));
  EXPECT_EQ(text_of(dz::QX_ENAME()), "\"\"");  // position 1, entry 0
  // Delete-all removes each designated row once and skips the others.
  dz::sysmem(dz::ELIST) = Value::list_of({0.0, 99.0, 11.0, 11.0, 1.0});
  dz::QX_DAAE();
  EXPECT_EQ(names(), names_without({1, 11, 12}));
  EXPECT_EQ(text_of(dz::QX_AEC()), "0");
}

TEST_F(CursorTest, DeletionsRaiseOnAnEntryThatIsNotANumber) {
  // Formerly such an entry was taken as naming no row: QX_DAE dropped it
  // and QX_DAAE skipped it. Now both raise before anything is removed;
  // numbers that name no row (0, past the table, not whole) are still
  // dropped or skipped.
  struct Case {
    const char* what;
    std::vector<Value> entries;
    double pos;
    bool delete_all;
    bool raises;
  };
  const Case cases[] = {
      {"DAE, current entry a text", {Value("11"), 12.0}, 1, false, true},
      {"DAE, current entry no value", {Value(), 12.0}, 1, false, true},
      {"DAE, current entry a list", {Value::list_of({11.0}), 12.0}, 1, false, true},
      {"DAE, another entry a text", {11.0, Value("x")}, 1, false, true},
      {"DAAE, one entry a logical", {10.0, Value(true), 12.0}, 1, true, true},
      {"DAAE, one entry a text", {Value("10")}, 0, true, true},
      {"DAE, entry 0", {0.0, 12.0}, 1, false, false},
      {"DAE, entry past the table", {99.0, 12.0}, 1, false, false},
      {"DAE, entry not whole", {11.5, 12.0}, 1, false, false},
      {"DAAE, numbers naming no row", {0.0, 99.0, 11.5}, 1, true, false},
  };
  for (const Case& c : cases) {
    Value list = Value::new_list();
    for (const Value& e : c.entries) plat::append(list, e);
    std::string before = text_of(list);
    dz::sysmem(dz::ELIST) = list;
    dz::sysmem(dz::ELIST_POS) = c.pos;
    auto run = [&] { c.delete_all ? dz::QX_DAAE() : dz::QX_DAE(); };
    if (c.raises) {
      auto e = expect_error(run);
      EXPECT_EQ(e.gen(), plat::EG_ARG) << c.what;
      EXPECT_EQ(text_of(list), before) << c.what;
      EXPECT_EQ(pos(), c.pos) << c.what;
    } else {
      run();
      EXPECT_EQ(plat::len(dz::sysmem(dz::ELIST)), c.delete_all ? 0u : c.entries.size() - 1) << c.what;
    }
    EXPECT_EQ(electrons(), 20u) << c.what;  // no electron removed
    EXPECT_EQ(names(), names_without({})) << c.what;
  }
}

TEST_F(CursorTest, PositionBeyondAShortenedListRaises) {
  dz::QX_GTLE();
  plat::remove_at(dz::sysmem(dz::ELIST), 3);  // shortened by another holder
  expect_error([] { dz::QX_EID(); });
  expect_error([] { dz::QX_ENAME(); });
  expect_error([] { dz::QX_EVALUE(); });
  expect_error([] { dz::QX_SEVALUE(1.0); });
  expect_error([] { dz::QX_DAE(); });
  EXPECT_EQ(electrons(), 20u);
  dz::QX_GTLE();
  EXPECT_EQ(pos(), 2);
  dz::sysmem(dz::ELIST_POS) = 5.0;
  dz::QX_GTFE();
  EXPECT_EQ(pos(), 1);
}

}  // namespace
}  // namespace dztest
