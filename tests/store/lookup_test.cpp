// The name compares and row lookups that the framework's lookups share
// (dezed/lookup.h).
#include "dezed/lookup.h"

#include <string>
#include <vector>

#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;
using dz::Compare;
using dz::Needle;
using dz::Take;

// The compare spelled with the text helpers, as the lookups wrote it before.
bool reference(const std::string& stored, const std::string& searched, Compare c) {
  std::string a = c.trim ? plat::trim(stored) : stored;
  std::string b = c.trim ? plat::trim(searched) : searched;
  if (c.upper) {
    a = plat::upper(a);
    b = plat::upper(b);
  }
  return c.prefix ? plat::has_prefix(a, b) : a == b;
}

TEST(Compare, AgreesWithTrimUpperAndPrefixOfTheTextHelpers) {
  const std::vector<std::string> texts = {"",      " ",     "\t",    "a",      "A",     "ab",   "AB ",
                                          " ab",   "\tAb",  "\r\nAB", "ab\t",   "a b",   "abc",  "ABC  ",
                                          "äb",    "ÄB",    "on",    " On  x", "o",     "O N",  "AB\n"};
  const Compare compares[] = {dz::kKey,          dz::kKeyPrefix,     dz::kUpperWhole,
                              dz::kUpperPrefix,  dz::kTrimmedPrefix, dz::kRawPrefix,
                              Compare{false, false, false}, Compare{true, false, false}};
  for (const Compare& c : compares)
    for (const std::string& stored : texts)
      for (const std::string& searched : texts) {
        const bool want = reference(stored, searched, c);
        EXPECT_EQ(dz::text_matches(stored, searched, c), want)
            << "\"" << stored << "\" ~ \"" << searched << "\" " << c.trim << c.upper << c.prefix;
        EXPECT_EQ(Needle(Value(searched), c, "test").matches(Value(stored)), want);
        // normalized() gives the texts as the compare sees them.
        const std::string ns = dz::normalized(stored, c), nn = dz::normalized(searched, c);
        EXPECT_EQ(c.prefix ? plat::has_prefix(ns, nn) : ns == nn, want);
      }
}

class LookupTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
    dz::QX_NEWSERVER("S2", "Slave", "000");
  }
  // Appends an atom row as given, fields not checked.
  static void atom(Value server, Value id, Value name) {
    plat::append(table(s::QX_ATOMS), Value::list_of({server, id, name}));
  }
  static std::string label(const plat::ErrorObject& e) { return error_text(e); }
};

TEST_F(LookupTest, TheSearchedTextIsReadAtTheFirstNameTestOnly) {
  // No own row: the name is never read, so a number raises nothing.
  atom(2.0, 1.0, "A");
  Needle n(Value(7.0), dz::kKey, "searched", "stored");
  const Value one = 1.0;
  EXPECT_EQ(dz::find_row({.table = s::QX_ATOMS, .server = &one, .name = &n, .name_field = dz::AtomRow::NAME}), 0u);
  // An own row: it is read there, and its label names it.
  atom(1.0, 2.0, "B");
  plat::ErrorObject e = expect_error([&] {
    dz::find_row({.table = s::QX_ATOMS, .server = &one, .name = &n, .name_field = dz::AtomRow::NAME});
  });
  EXPECT_NE(label(e).find("searched: text expected, number given"), std::string::npos) << label(e);
  // prepare() reads it at once.
  Needle early(Value(7.0), dz::kKey, "early");
  EXPECT_NE(label(expect_error([&] { early.prepare(); })).find("early"), std::string::npos);
  // A stored name that is no text raises with the stored label.
  atom(1.0, 3.0, 9.0);
  Needle good(Value("Z"), dz::kKey, "searched", "stored");
  e = expect_error([&] {
    dz::find_row({.table = s::QX_ATOMS, .server = &one, .name = &good, .name_field = dz::AtomRow::NAME});
  });
  EXPECT_NE(label(e).find("stored: text expected, number given"), std::string::npos) << label(e);
}

TEST_F(LookupTest, AnElementIsTakenFromItsListAtTheFirstCompare) {
  Value parts = Value::list_of({"A"});
  Needle second = Needle::element(parts, 2, dz::kKey, "part");
  // Nothing compared: the list too short raises nothing.
  EXPECT_EQ(dz::find_row({.table = s::QX_ATOMS, .name = &second, .name_field = dz::AtomRow::NAME}), 0u);
  atom(1.0, 1.0, "A");
  EXPECT_EQ(expect_error([&] {
              dz::find_row({.table = s::QX_ATOMS, .name = &second, .name_field = dz::AtomRow::NAME});
            }).gen(),
            plat::EG_BOUND);
  Needle first = Needle::element(parts, 1, dz::kKey, "part");
  EXPECT_EQ(dz::find_row({.table = s::QX_ATOMS, .name = &first, .name_field = dz::AtomRow::NAME}), 1u);
}

// Rows 1 to 3 of server 1, row `bad` with a name that is not a text.
TEST_F(LookupTest, TheTwoKindsOfLast) {
  struct Case {
    int bad;        // row whose name is a number; 0 for none
    Take take;
    long want;      // row found, or -1 for "raises"
  };
  const Case cases[] = {
      {0, Take::First, 1},        {0, Take::Last, 3},         {0, Take::LastBackward, 3},
      {1, Take::First, -1},       {1, Take::Last, -1},        {1, Take::LastBackward, 3},
      {3, Take::First, 1},        {3, Take::Last, -1},        {3, Take::LastBackward, -1},
  };
  const Value one = 1.0;
  for (const Case& c : cases) {
    plat::assign(s::QX_ATOMS, Value::new_list());
    for (int r = 1; r <= 3; ++r) atom(1.0, static_cast<double>(r), r == c.bad ? Value(5.0) : Value("ab"));
    Needle n(Value("AB"), dz::kKey, "name");
    dz::RowQuery q{.table = s::QX_ATOMS, .server = &one, .name = &n, .name_field = dz::AtomRow::NAME, .take = c.take};
    if (c.want < 0) {
      expect_error([&] { dz::find_row(q); });
    } else {
      EXPECT_EQ(dz::find_row(q), static_cast<std::size_t>(c.want)) << c.bad;
    }
  }
}

TEST_F(LookupTest, TestsComeInTheirOrder) {
  // A row of another server whose name cannot be compared: the server test
  // comes first and passes it over, unless the name is tested first.
  atom(2.0, 1.0, 5.0);
  atom(1.0, 2.0, "A");
  const Value one = 1.0;
  Needle n(Value("A"), dz::kKey, "name");
  EXPECT_EQ(dz::find_row({.table = s::QX_ATOMS, .server = &one, .name = &n, .name_field = dz::AtomRow::NAME}), 2u);
  expect_error([&] {
    dz::find_row(
        {.table = s::QX_ATOMS, .server = &one, .name = &n, .name_field = dz::AtomRow::NAME, .name_first = true});
  });
  // Fields of `same` are tested after the server and before the name.
  const Value id = 2.0;
  const dz::FieldIs with_id[] = {{dz::AtomRow::ID, &id}};
  EXPECT_EQ(dz::find_row({.table = s::QX_ATOMS, .same = with_id}), 2u);
}

TEST_F(LookupTest, APathStopsAtALevelNotFoundOrAnIdWithNoValue) {
  set_active(1);
  structure_mode();
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  const Value one = 1.0;
  auto resolve = [&](Value a, Value sh, Value sub, Value ids[3]) {
    Needle names[] = {Needle(a, dz::kKey, "n"), Needle(sh, dz::kKey, "n"), Needle(sub, dz::kKey, "n")};
    return dz::resolve_path(dz::subshell_path(), names, {.server = &one}, std::span<Value>(ids, 3));
  };
  Value ids[3];
  EXPECT_EQ(resolve("data", " k", "S", ids), 3u);
  EXPECT_EQ(plat::describe(Value::list_of({ids[0], ids[1], ids[2]})), "{1, 1, 1}");
  // A shell not found: the subshell name is never compared, so a number
  // there raises nothing, and the ids beneath stay NIL.
  Value none[3];
  EXPECT_EQ(resolve("DATA", "X", 4.0, none), 1u);
  EXPECT_TRUE(none[1].is_nil() && none[2].is_nil());
  // An atom row whose id holds no value stops the path there too.
  plat::at(row(s::QX_ATOMS, 1), dz::AtomRow::ID) = Value();
  Value nil_id[3];
  EXPECT_EQ(resolve("DATA", "K", "S", nil_id), 0u);
  // Below ids in hand: the shell and subshell of atom 1 of server 1.
  plat::at(row(s::QX_ATOMS, 1), dz::AtomRow::ID) = 1.0;
  const Value atom_id = 1.0;
  Needle below[] = {Needle(Value("K"), dz::kKey, "n"), Needle(Value("S"), dz::kKey, "n")};
  Value found[2];
  EXPECT_EQ(dz::resolve_path(dz::subshell_path().subspan<1>(), below, {.server = &one, .above = {&atom_id, 1}}, found),
            2u);
}

}  // namespace
}  // namespace dztest
