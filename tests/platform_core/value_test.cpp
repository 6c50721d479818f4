// Values: lists shared by reference, checked list access, text helpers and
// equality.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core_test.h"
#include "platform/core/error.h"
#include "platform/core/value.h"

namespace {

using plat::Value;

// Exercises the value layer: lists held by reference count, list access by an index from 1, strict
// equality, and the text and number helpers. Cases that expect an error use this fixture; the
// TextHelpers and Values tests run without it. A wrong type or index is reported by raising, and
// expect_error hands back the raised ErrorObject so that its gen() code can be compared.
class ValueTest : public coretest::CoreTest {};

TEST_F(ValueTest, ListsAreSharedByReference) {
  Value a = Value::new_list();
  Value b = a;  // a second holder of the same list
  plat::append(b, 1);
  plat::append(b, "two");
  ASSERT_EQ(plat::len(a), 2u);
  // at counts from 1 and returns a reference to the slot itself, so a write through b shows
  // through a.
  plat::at(b, 1) = 10;
  EXPECT_TRUE(plat::at(a, 1).identical(Value(10)));
  EXPECT_TRUE(a.identical(b));

  // Every new empty list is a list of its own.
  Value c = Value::new_list();
  Value d = Value::new_list();
  plat::append(c, 1);
  EXPECT_EQ(plat::len(d), 0u);
  EXPECT_FALSE(c.identical(d));

  // Lists held inside lists and in variables are the same lists.
  Value row = Value::list_of({1, 2});
  Value table = Value::list_of({row});
  plat::assign("LREF", table);
  // Two indexes go down two levels: item 1 of LREF is the list row, so its second item becomes
  // "changed" although row is not named here.
  plat::at(plat::var("LREF"), 1, 2) = "changed";
  EXPECT_TRUE(plat::at(row, 2).identical(Value("changed")));
  plat::eval(Value("LREF[1][1] := 'by text'"));
  EXPECT_TRUE(plat::at(row, 1).identical(Value("by text")));
  EXPECT_TRUE(plat::eval(Value("LREF[1] == LREF[1]")).log());

  // A list handed to a procedure is the caller's list.
  plat::register_proc("T_APPEND_X", [](plat::Args a) {
    // Args count from 0, while list items count from 1.
    plat::append(a[0], "x");
    return Value();
  });
  plat::call_name("T_APPEND_X", {row});
  EXPECT_EQ(plat::len(row), 3u);
  plat::eval(Value("T_APPEND_X(LREF[1])"));
  EXPECT_EQ(plat::len(row), 4u);

  // new_list(n) makes n empty slots.
  Value e = Value::new_list(3);
  ASSERT_EQ(plat::len(e), 3u);
  EXPECT_TRUE(plat::at(e, 3).is_nil());
}

TEST_F(ValueTest, RemoveAndResize) {
  Value l = Value::list_of({1, 2, 3, 4});
  // Later items move down: {1, 2, 3, 4} becomes {1, 3, 4}, then {1, 3} when item 3 goes. Growing
  // to 4 adds two empty slots, and shrinking to 1 drops from the end.
  plat::remove_at(l, 2);
  ASSERT_EQ(plat::len(l), 3u);
  EXPECT_TRUE(plat::at(l, 2).identical(Value(3)));
  EXPECT_TRUE(plat::at(l, 3).identical(Value(4)));
  plat::remove_at(l, 3);
  EXPECT_EQ(plat::len(l), 2u);
  plat::resize(l, 4);
  ASSERT_EQ(plat::len(l), 4u);
  EXPECT_TRUE(plat::at(l, 4).is_nil());
  plat::resize(l, 1);
  ASSERT_EQ(plat::len(l), 1u);
  EXPECT_TRUE(plat::at(l, 1).identical(Value(1)));
}

TEST_F(ValueTest, CheckedListAccessRaisesBoundError) {
  const Value l = Value::list_of({1, 2, 3});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<void()> op;
  };
  // The index can be any floating-point number, so it must be checked before it is made an
  // integer: converting nan, infinity or 1e300 is undefined in C++. A fraction such as 1.5 is
  // refused, not rounded, and indexing or removing from a non-list is EG_BOUND as well.
  const std::vector<Case> cases = {
      {"index 0", [&] { plat::at(l, 0); }},
      {"negative index", [&] { plat::at(l, -1); }},
      {"past the end", [&] { plat::at(l, 4); }},
      {"fraction", [&] { plat::at(l, 1.5); }},
      {"not a number", [&] { plat::at(l, nan); }},
      {"infinite", [&] { plat::at(l, inf); }},
      {"huge", [&] { plat::at(l, 1e300); }},
      {"number is no list", [&] { plat::at(Value(1), 1); }},
      {"text is no list", [&] { plat::at(Value("abc"), 1); }},
      {"no value is no list", [&] { plat::at(Value(), 1); }},
      {"second index past the end", [&] { plat::at(Value::list_of({l}), 1, 4); }},
      {"second level is no list", [&] { plat::at(l, 1, 1); }},
      {"empty list", [&] { plat::at(Value::new_list(), 1); }},
      {"remove index 0", [&] { plat::remove_at(l, 0); }},
      {"remove past the end", [&] { plat::remove_at(l, 4); }},
      {"remove from a text", [&] { plat::remove_at(Value("a"), 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ErrorObject e = expect_error(c.op);
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  }
  EXPECT_EQ(plat::len(l), 3u);  // nothing was changed

  // Length, append and resize on a non-list are argument errors.
  const std::vector<Case> typed = {
      {"len", [] { plat::len(Value(1)); }},
      {"append", [] { plat::append(Value("a"), 1); }},
      {"resize", [] { plat::resize(Value(), 2); }},
  };
  for (const auto& c : typed) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expect_error(c.op).gen(), plat::EG_ARG);
  }
}

TEST_F(ValueTest, CheckedAccessorsRaiseOnTheWrongType) {
  EXPECT_EQ(expect_error([] { Value("a").as_num("N"); }).gen(), plat::EG_ARG);
  EXPECT_EQ(expect_error([] { Value(1).as_str("S"); }).gen(), plat::EG_ARG);
  EXPECT_EQ(expect_error([] { Value().as_log("L"); }).gen(), plat::EG_ARG);
  EXPECT_EQ(expect_error([] { Value(true).as_list("A"); }).gen(), plat::EG_ARG);
  plat::ErrorObject e = expect_error([] { Value("a").as_num("QX_TEST"); });
  EXPECT_NE(plat::describe(e.description).find("QX_TEST"), std::string::npos);
  EXPECT_EQ(Value(2.5).as_num("N"), 2.5);
  EXPECT_EQ(Value("t").as_str("S"), "t");
}

TEST_F(ValueTest, TypesAndLetters) {
  struct Case {
    Value v;
    char letter;
  };
  const std::vector<Case> cases = {
      {Value(), 'U'}, {Value(true), 'L'}, {Value(3), 'N'}, {Value("a"), 'C'}, {Value::new_list(), 'A'},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::type_letter(c.v), c.letter);
  // Integers are exact.
  EXPECT_EQ(Value(9007199254740991LL).num(), 9007199254740991.0);
}

TEST(TextHelpers, Trim) {
  struct Case {
    std::string in, out;
  };
  // The two ends differ: the front loses blanks, tabs, CR and LF, the back loses blanks alone. "x
  // \t " drops one blank, then stops at the tab and gives "x \t"; " \t" is used up from the front
  // and gives an empty text.
  const std::vector<Case> cases = {
      {"", ""},         {"   ", ""},           {"abc", "abc"},        {"  a b  ", "a b"},
      {"\t\r\n x", "x"}, {"x\t", "x\t"},        {"x\r\n", "x\r\n"},    {"x \t ", "x \t"},
      {" \t", ""},      {"\n\n", ""},          {"a  ", "a"},          {"\t a \t\r\n  ", "a \t\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.in + "]");
    EXPECT_EQ(plat::trim(c.in), c.out);
  }
  EXPECT_EQ(plat::rtrim_blanks("  a \t  "), "  a \t");
}

TEST(TextHelpers, BlankAndPrefix) {
  for (const char* s : {"", " ", "\t", "\r\n", " \t\r\n "}) EXPECT_TRUE(plat::is_blank(s)) << s;
  for (const char* s : {"a", " a", "\ta\t", "."}) EXPECT_FALSE(plat::is_blank(s)) << s;
  EXPECT_TRUE(plat::is_empty_value(Value()));
  EXPECT_TRUE(plat::is_empty_value(Value(" \t")));
  EXPECT_FALSE(plat::is_empty_value(Value("x")));
  EXPECT_FALSE(plat::is_empty_value(Value(0)));
  EXPECT_FALSE(plat::is_empty_value(Value(false)));

  struct Case {
    std::string s, prefix;
    bool want;
  };
  const std::vector<Case> cases = {
      {"abc", "", true},   {"", "", true},      {"abc", "ab", true}, {"abc", "abc", true},
      {"ab", "abc", false}, {"abc", "b", false}, {"abc", "A", false}, {"", "a", false},
      {"a b", "a ", true}, {"ab", "ab ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::has_prefix(c.s, c.prefix), c.want) << c.s << "|" << c.prefix;
}

TEST(TextHelpers, Upper) {
  EXPECT_EQ(plat::upper("abcXYZ_09$"), "ABCXYZ_09$");
  EXPECT_EQ(plat::upper(""), "");
  // ASCII only: other bytes stay as they are.
  EXPECT_EQ(plat::upper("\xe9\xe0z"), "\xe9\xe0Z");
}

TEST(TextHelpers, TextToNumber) {
  struct Case {
    std::string in;
    double want;
  };
  // Leading white space is skipped, then a sign, digits and one decimal point are taken, up to the
  // first character that does not fit: "2.5.1" gives 2.5, "1,5" gives 1, and the lone e of "-1.5e"
  // is left out. Without a digit the result is 0; nothing here raises.
  const std::vector<Case> cases = {
      {" 2", 2},       {"2x", 2},        {"", 0},          {"abc", 0},     {"-1.5e", -1.5},
      {"3", 3},        {"\t\r\n 3.25", 3.25}, {"+4", 4},    {"-7", -7},     {"  -7 ", -7},
      {".5", 0.5},     {"-.5", -0.5},    {"1.", 1},        {"12.50abc", 12.5}, {"-", 0},
      {".", 0},        {"x2", 0},        {"   ", 0},       {"1 2", 1},     {"007", 7},
      {"1,5", 1},      {"2.5.1", 2.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.in + "]");
    EXPECT_EQ(plat::text_to_number(c.in), c.want);
  }
}

TEST(TextHelpers, NumberTexts) {
  struct Case {
    double in;
    std::string text, ten;
  };
  // num_str10 pads on the left to ten places but does not cut: 12345678901 has eleven digits and
  // comes out whole. Negative zero loses its sign, and 0.1 + 0.2, in binary slightly above 0.3, is
  // rounded to 0.3, yet the sixteen-digit integers keep every digit.
  const std::vector<Case> cases = {
      {0, "0", "         0"},
      {-0.0, "0", "         0"},
      {5, "5", "         5"},
      {-3, "-3", "        -3"},
      {42, "42", "        42"},
      {1.5, "1.5", "       1.5"},
      {-2.25, "-2.25", "     -2.25"},
      {0.1 + 0.2, "0.3", "       0.3"},
      {1234567890, "1234567890", "1234567890"},
      {12345678901.0, "12345678901", "12345678901"},
      {1234567890123456.0, "1234567890123456", "1234567890123456"},
      {9007199254740992.0, "9007199254740992", "9007199254740992"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plat::num_to_text(c.in), c.text);
    EXPECT_EQ(plat::num_str10(c.in), c.ten);
  }
  // No blanks in the plain form, whatever the number.
  for (double d : {1e20, -1e-7, 1.0 / 3, 123456.789}) {
    std::string t = plat::num_to_text(d);
    EXPECT_EQ(t.find(' '), std::string::npos) << t;
    // The text may drop the last digits, so it is read back within a relative error of 1e-14; fabs
    // keeps that allowance positive for -1e-7.
    EXPECT_NEAR(std::strtod(t.c_str(), nullptr), d, std::fabs(d) * 1e-14) << t;
  }
}

TEST_F(ValueTest, Equality) {
  const Value l1 = Value::list_of({1});
  const Value l2 = Value::list_of({1});
  struct Case {
    Value a, b;
    bool want;
  };
  // No value can be compared with these other types without raising, and equals only itself. Lists
  // compare by identity: l1 and l2 both hold 1 but are two lists.
  const std::vector<Case> cases = {
      {1, 1.0, true},        {1, 2, false},          {Value(), Value(), true},
      {Value(), 1, false},   {"a", Value(), false},  {Value(), Value::new_list(), false},
      {"a", "a", true},      {"ab", "a", false},     {"a", "ab", false},
      {"", "", true},        {true, true, true},     {true, false, false},
      {l1, l1, true},        {l1, l2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::describe(c.a) + " vs " + plat::describe(c.b));
    EXPECT_EQ(plat::equals(c.a, c.b), c.want);
    EXPECT_EQ(plat::equals(c.b, c.a), c.want);
  }
  // Other mixed pairs raise.
  const std::vector<std::pair<Value, Value>> mixed = {
      {1, "1"}, {true, 1}, {"a", true}, {l1, 1}, {"a", l1},
  };
  for (const auto& [a, b] : mixed) {
    SCOPED_TRACE(plat::describe(a) + " vs " + plat::describe(b));
    EXPECT_EQ(expect_error([&] { plat::equals(a, b); }).gen(), plat::EG_ARG);
  }
  // Number tests on table values: a non-number raises.
  EXPECT_TRUE(plat::num_eq(Value(3), 3, "t"));
  EXPECT_FALSE(plat::num_eq(Value(3), 4, "t"));
  EXPECT_TRUE(plat::num_below(Value(3), 4, "t"));
  EXPECT_FALSE(plat::num_below(Value(4), 4, "t"));
  // Unlike equals, which answers false for no value against 1, these raise for it; a digit text
  // such as "3" is not converted.
  for (const Value& v : {Value(), Value("3"), Value(true), Value::new_list()}) {
    SCOPED_TRACE(plat::describe(v));
    EXPECT_EQ(expect_error([&] { plat::num_eq(v, 3, "t"); }).gen(), plat::EG_ARG);
    EXPECT_EQ(expect_error([&] { plat::num_below(v, 4, "below 4"); }).gen(), plat::EG_ARG);
  }
}

TEST(Values, CopiesAndMovesKeepCounts) {
  Value t(std::string("text"));
  const plat::TextRep* rep = t.text_rep();
  {
    Value u = t;
    // The move hands u's reference to w, so the count stays 2, for t and w, and u is left with no
    // value, which the next check relies on reading.
    Value w = std::move(u);
    EXPECT_TRUE(u.is_nil());
    EXPECT_EQ(w.text_rep(), rep);
    EXPECT_EQ(rep->refs, 2);
    // The alias makes both sides of the assignments below one object. A move that emptied its
    // source after taking the text would leave w with no value.
    Value& same = w;
    w = same;  // self-assignment keeps the text
    EXPECT_EQ(w.str(), "text");
    w = std::move(same);  // self-move keeps it too
    EXPECT_EQ(w.str(), "text");
    EXPECT_EQ(rep->refs, 2);
  }
  EXPECT_EQ(rep->refs, 1);
  Value l = Value::new_list();
  plat::append(l, l.is_list() ? Value("inside") : Value());
  Value m = l;
  EXPECT_EQ(l.list_rep()->refs, 2);
  m = Value(1);
  EXPECT_EQ(l.list_rep()->refs, 1);
}

// equality() tells what equals() gives, or that it raises, without raising.
TEST_F(ValueTest, EqualityAgreesWithEquals) {
  Value list = Value::list_of({1});
  // Nine values give 81 ordered pairs. The two lists have equal contents but are different lists,
  // so they expect Different, while list against itself expects Equal.
  const Value values[] = {Value(), true, false, 0.0, 1.0, "", "a", list, Value::list_of({1})};
  for (const Value& a : values)
    for (const Value& b : values) {
      plat::Equality want;
      // equals serves as the reference; under this fixture a raise arrives as UnhandledError,
      // which is recorded as Raises.
      try {
        want = plat::equals(a, b) ? plat::Equality::Equal : plat::Equality::Different;
      } catch (const plat::UnhandledError&) {
        want = plat::Equality::Raises;
      }
      EXPECT_EQ(plat::equality(a, b), want) << plat::describe(a) << " " << plat::describe(b);
    }
}

}  // namespace
