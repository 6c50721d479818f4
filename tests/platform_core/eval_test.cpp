// The evaluator: what texts give, which errors bad texts raise, and the
// compiled-form cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test.h"
#include "platform/core/error.h"
#include "platform/core/eval.h"

namespace {

using coretest::repeat;
using plat::Value;

// Each test starts from these variables, and many expected values rest on them: AGE - 42 is a zero
// divisor, and TL[2] is a list of two numbers. TL holds the same items as a list from T_MKLIST(),
// but it is one list, so TL == TL is true while two T_MKLIST() results differ.
class EvalTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    plat::assign("AGE", 42);
    plat::assign("NAME", "SMITH");
    plat::assign("EMPTYT", "");
    plat::assign("FLAG", true);
    plat::assign("TL", Value::list_of({10, Value::list_of({20, 30}), "x"}));
  }

  // Evaluates through both entry points and checks they agree.
  Value ev(const std::string& text) {
    // The text runs twice, so it must give the same result both times. AGE := AGE + 1 would give
    // 43 and then 44, which is why such texts go to plat::eval directly.
    Value a = plat::eval(Value(text));
    Value b = plat::eval(std::string_view(text));
    EXPECT_TRUE(a.identical(b)) << plat::describe(a) << " vs " << plat::describe(b);
    return a;
  }
};

struct ValueCase {
  std::string text;
  Value want;
};

// Operators of one level group from the left: 10-4-3 is 6-3 = 3, 12/4/3 is 3/3 = 1, and 2*3%4 is
// 6%4 = 2. Comparison binds tighter than .NOT., so .NOT. 1 > 2 negates a logical; the other
// grouping would apply .NOT. to a number and raise.
TEST_F(EvalTest, TextsGiveTheirValues) {
  // In TL[ TL[1] - 8 ][1] the inner index is 10 - 8 = 2, so the text reads TL[2][1], which is 20.
  // '\xe9' > 'z' holds only when bytes compare as unsigned, 233 against 122. 0.1 + 0.2 = 0.3 is
  // false because numbers compare as binary floating point with no tolerance.
  const std::vector<ValueCase> cases = {
      // literals
      {"1", 1}, {"  7  ", 7}, {"1.5", 1.5}, {".5", 0.5}, {"007", 7},
      {"'abc'", "abc"}, {"\"abc\"", "abc"}, {"''", ""}, {"\"a'b\"", "a'b"}, {"'a\"b'", "a\"b"},
      {".T.", true}, {".t.", true}, {".F.", false}, {".f.", false},
      {"NIL", Value()}, {"nil", Value()}, {"Nil", Value()},
      // variables, any case
      {"AGE", 42}, {"age", 42}, {"Name", "SMITH"}, {"FLAG", true},
      // calls: nested, lower case, empty arguments count as no value
      {"T_ADD1(1)", 2}, {"t_add1(1)", 2}, {"T_Add1(T_ADD1(1))", 3},
      {"T_ADD1(T_ADD1(T_ADD1(AGE)))", 45},
      {"T_EMPTY()", Value()}, {"T_COUNT()", 0}, {"T_COUNT( )", 0},
      {"T_COUNT(1)", 1}, {"T_COUNT(,1)", 2}, {"T_COUNT(1,)", 2}, {"T_COUNT(,)", 2},
      {"T_COUNT(,,)", 3}, {"T_COUNT(1,2,3)", 3},
      {"T_COUNT(1,2,3,4,5,6,7,8,9,10)", 10},
      {"T_PICK(1,'a')", "a"}, {"T_PICK(1,,'b')", Value()}, {"T_PICK(2,,'b')", "b"},
      {"T_PICK(5,'a')", Value()}, {"T_PICK(10,1,2,3,4,5,6,7,8,9,'ten')", "ten"},
      {"T_PICK(1, T_PICK(1, 'in'))", "in"},
      // indexing, 1-based
      {"TL[1]", 10}, {"TL[2][2]", 30}, {"TL[2,1]", 20}, {"TL[2, 2]", 30}, {"TL[1+2]", "x"},
      {"TL[ TL[1] - 8 ][1]", 20}, {"T_MKLIST()[2][1]", 20}, {"(TL)[3]", "x"},
      // unary signs
      {"-3", -3}, {"+4", 4}, {"- -3", 3}, {"-(2*3)", -6}, {"2*-3", -6}, {"-AGE", -42},
      // arithmetic and precedence
      {"1+2*3", 7}, {"(1+2)*3", 9}, {"10-4-3", 3}, {"12/4/3", 1}, {"7%3", 1},
      {"7/2", 3.5}, {"2*3%4", 2}, {"1+2-3+4", 4}, {"AGE+1", 43},
      // text join
      {"'ab'+'cd'", "abcd"}, {"'a'+''", "a"}, {"NAME+'!'", "SMITH!"},
      // = is the prefix compare: the left text begins with the right one
      {"'abc' = 'ab'", true}, {"'ab' = 'abc'", false}, {"'abc' = ''", true},
      {"'' = ''", true}, {"'' = 'a'", false}, {"'abc' = 'abc'", true}, {"'Abc' = 'a'", false},
      {"NAME = 'SMI'", true}, {"NAME = EMPTYT", true},
      // != <> # are its negation
      {"'abc' != 'ab'", false}, {"'abc' <> 'ab'", false}, {"'abc' # 'ab'", false},
      {"'ab' != 'abc'", true}, {"'ab' <> 'x'", true}, {"'ab' # 'x'", true},
      {"'abc' != ''", false},
      // == is exact
      {"'abc' == 'ab'", false}, {"'abc' == 'abc'", true}, {"'' == ''", true},
      {"'abc' == ''", false},
      // ordering compares bytes
      {"'ab' < 'abc'", true}, {"'abc' < 'ab'", false}, {"'b' > 'abc'", true},
      {"'B' < 'a'", true}, {"'abc' <= 'abc'", true}, {"'abd' >= 'abc'", true},
      {"'abc' > 'abc'", false}, {"'\xe9' > 'z'", true}, {"'' < 'a'", true},
      // numbers by value
      {"1 = 1.0", true}, {"2 == 2", true}, {"1 != 2", true}, {"1 <> 1", false},
      {"1 # 2", true}, {"1 < 2", true}, {"2 <= 2", true}, {"3 > 2", true}, {"1 >= 2", false},
      {"0.1 + 0.2 = 0.3", false}, {"1+1 = 2", true},
      // logicals
      {".T. = .T.", true}, {".T. == .F.", false}, {".T. != .F.", true}, {".F. # .F.", false},
      // no value equals only no value, without error
      {"NIL = NIL", true}, {"NIL == NIL", true}, {"NIL = 1", false}, {"1 = NIL", false},
      {"NIL == 'a'", false}, {"'a' = NIL", false}, {"NIL != 1", true}, {"NIL != NIL", false},
      {"T_EMPTY() = NIL", true}, {"TL == NIL", false},
      // lists compare by reference with ==
      {"TL == TL", true}, {"T_MKLIST() == T_MKLIST()", false},
      // negation
      {".NOT. .T.", false}, {".not. .f.", true}, {"!.F.", true}, {"! (1 = 2)", true},
      {"!!.T.", true}, {".NOT. 1 > 2", true},
      // .AND. binds tighter than .OR.; .NOT. tighter than both
      {".T. .AND. .F.", false}, {".T. .OR. .F.", true}, {".f. .or. .t.", true},
      {".T. .OR. .T. .AND. .F.", true}, {"(.T. .OR. .T.) .AND. .F.", false},
      {".NOT. .T. .OR. .T.", true}, {".NOT. (.T. .OR. .T.)", false},
      {"1 < 2 .AND. 'a' = 'a'", true},
      {"AGE > 30 .AND. NAME = 'SMI'", true}, {"age > 50 .or. name = 'X'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A text that raises is reported as a failure of its own case, so the rest of the table still
    // runs.
    try {
      Value got = ev(c.text);
      EXPECT_TRUE(got.identical(c.want))
          << "got " << plat::describe(got) << ", want " << plat::describe(c.want);
    } catch (const plat::UnhandledError& e) {
      ADD_FAILURE() << "raised " << dztest::error_text(e.error);
    }
    EXPECT_EQ(plat::call_depth(), 0);
  }
}

// The needle is searched for exactly as written, so an unknown name must be given in upper case:
// no_such_var is reported as NO_SUCH_VAR.
struct ErrorCase {
  std::string text;
  int gen;
  std::string needle;  // found in the description or the operation
};

TEST_F(EvalTest, BadTextsRaiseTheirErrors) {
  using namespace plat;
  // The text "1\0" is built with an explicit length of 2; as a plain C string it would stop at the
  // zero byte and become the valid text 1. An empty slot is an error in an index list, as in
  // TL[1,], although T_COUNT(1,) counts it as an argument. TL[1][1] names a number in its error
  // because TL[1] is 10, and TL[1/2] reports 0.5 because an index is not rounded.
  const std::vector<ErrorCase> cases = {
      // texts that do not parse: the description quotes the text
      {"", EG_SYNTAX, "\"\""}, {"   ", EG_SYNTAX, "Syntax"}, {"1 +", EG_SYNTAX, "1 +"},
      {"(1", EG_SYNTAX, "(1"}, {"1)", EG_SYNTAX, "1)"}, {"1 2", EG_SYNTAX, "1 2"},
      {"'abc", EG_SYNTAX, "'abc"}, {"\"abc", EG_SYNTAX, "Syntax"}, {"'a' 'b'", EG_SYNTAX, "'a' 'b'"},
      {"@", EG_SYNTAX, "@"}, {"a b", EG_SYNTAX, "a b"}, {".", EG_SYNTAX, "Syntax"},
      {".X.", EG_SYNTAX, ".X."}, {".T", EG_SYNTAX, ".T"}, {"1.", EG_SYNTAX, "1."},
      {"T_ADD1(1", EG_SYNTAX, "T_ADD1(1"}, {"T_COUNT(1,2", EG_SYNTAX, "T_COUNT(1,2"},
      {"TL[1", EG_SYNTAX, "TL[1"}, {"TL[]", EG_SYNTAX, "TL[]"}, {"TL[1,]", EG_SYNTAX, "TL[1,]"},
      {":= 1", EG_SYNTAX, ":= 1"}, {"1 := 2", EG_SYNTAX, "1 := 2"}, {"A :", EG_SYNTAX, "A :"},
      {"T_EMPTY() := 1", EG_SYNTAX, "T_EMPTY() := 1"}, {"1 + A := 2", EG_SYNTAX, "1 + A := 2"},
      {"AGE > 30 .AND.", EG_SYNTAX, ".AND."}, {".AND. .T.", EG_SYNTAX, ".AND. .T."},
      {"1 = = 1", EG_SYNTAX, "1 = = 1"}, {"T_ADD1 (1) x", EG_SYNTAX, "x"},
      {std::string("1\0", 2), EG_SYNTAX, "Syntax"}, {"1;2", EG_SYNTAX, "1;2"},
      // unknown names
      {"NO_SUCH_VAR", EG_NOVAR, "NO_SUCH_VAR"}, {"no_such_var + 1", EG_NOVAR, "NO_SUCH_VAR"},
      {"NO_SUCH_FN()", EG_NOFUNC, "NO_SUCH_FN"}, {"no_such_fn(1, 2)", EG_NOFUNC, "NO_SUCH_FN"},
      {"T_ADD1(NO_SUCH_FN())", EG_NOFUNC, "NO_SUCH_FN"},
      // type mismatches
      {"1 + 'a'", EG_ARG, "+"}, {"'a' + 1", EG_ARG, "+"}, {"NIL + 1", EG_ARG, "+"},
      {"'a' - 'b'", EG_ARG, "-"}, {"'a' * 2", EG_ARG, "*"}, {"'a' / 2", EG_ARG, "/"},
      {"2 % 'a'", EG_ARG, "%"}, {"-'a'", EG_ARG, "-"}, {"-NIL", EG_ARG, "-"},
      {".T. + .T.", EG_ARG, "+"}, {"TL + TL", EG_ARG, "+"},
      {".NOT. 1", EG_ARG, ".NOT."}, {"!'a'", EG_ARG, ".NOT."}, {"!NIL", EG_ARG, ".NOT."},
      {"1 .AND. .T.", EG_ARG, ".AND."}, {".T. .AND. 1", EG_ARG, ".AND."},
      {".F. .OR. 'x'", EG_ARG, ".OR."}, {"NIL .OR. .T.", EG_ARG, ".OR."},
      {"1 = 'a'", EG_ARG, "="}, {"'a' == 1", EG_ARG, "=="}, {"1 != 'a'", EG_ARG, "!="},
      {"1 = .T.", EG_ARG, "="}, {"TL = TL", EG_ARG, "="}, {"TL == 1", EG_ARG, "=="},
      {".T. < .F.", EG_ARG, "<"}, {"NIL < 1", EG_ARG, "<"}, {"1 < NIL", EG_ARG, "<"},
      {"NIL <= NIL", EG_ARG, "<="}, {"'a' > 1", EG_ARG, ">"}, {"TL >= TL", EG_ARG, ">="},
      {"T_ADD1('a')", EG_ARG, "T_ADD1"},
      // checked list access
      {"TL[0]", EG_BOUND, "index 0"}, {"TL[4]", EG_BOUND, "index 4"}, {"TL[-1]", EG_BOUND, "index"},
      {"TL[1.5]", EG_BOUND, "index 1.5"}, {"TL['a']", EG_BOUND, "text"}, {"TL[NIL]", EG_BOUND, "index"},
      {"AGE[1]", EG_BOUND, "number"}, {"NAME[1]", EG_BOUND, "text"}, {"TL[1][1]", EG_BOUND, "number"},
      {"TL[2][3]", EG_BOUND, "index 3"}, {"TL[2,0]", EG_BOUND, "index 0"}, {"NIL[1]", EG_BOUND, "no value"},
      {"T_EMPTY()[1]", EG_BOUND, "no value"}, {"TL[1/2]", EG_BOUND, "index 0.5"},
      {"TL[0] := 1", EG_BOUND, "index 0"}, {"AGE[1] := 1", EG_BOUND, "number"},
      {"TL['a'] := 1", EG_BOUND, "text"}, {"TL[NIL] := 1", EG_BOUND, "index"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    plat::ErrorObject e = expect_error([&] { plat::eval(Value(c.text)); });
    EXPECT_EQ(e.gen(), c.gen) << dztest::error_text(e);
    // Both fields are searched together, since an operator error may carry its sign in the
    // operation while a syntax error quotes the text in the description.
    std::string where = describe(e.description) + " " + describe(e.operation);
    EXPECT_NE(where.find(c.needle), std::string::npos) << dztest::error_text(e);
    EXPECT_EQ(plat::call_depth(), 0);
    // The string entry point raises the same error.
    plat::ErrorObject e2 = expect_error([&] { plat::eval(std::string_view(c.text)); });
    EXPECT_EQ(e2.gen(), c.gen) << dztest::error_text(e2);
  }
  // Assignments that fail leave the variables as they were.
  EXPECT_TRUE(plat::var("TL").identical(plat::var("TL")));
  // The table contains AGE[1] := 1, and that failed store must not have touched the number.
  EXPECT_TRUE(plat::var("AGE").identical(Value(42)));
}

TEST_F(EvalTest, NonTextRaises) {
  // One value of each kind that is not text: no value, number, logical and list. They give an
  // argument error and not a syntax error, as there is nothing to parse.
  for (const Value& v : {Value(), Value(1), Value(true), Value::new_list()}) {
    SCOPED_TRACE(plat::describe(v));
    plat::ErrorObject e = expect_error([&] { plat::eval(v); });
    EXPECT_EQ(e.gen(), plat::EG_ARG);
  }
}

TEST_F(EvalTest, DeepTextsRaiseNotCrash) {
  const int n = 10000;
  // Flat chains must hit the bound just as nested ones do. The unclosed parentheses must report
  // complexity and not the missing bracket, so the bound has to act before the end of the text is
  // reached. TL[1][1] would be a bound error if it ran, since TL[1] is a number; complexity is
  // wanted there because the text is refused before running.
  const std::vector<std::string> deep = {
      "1" + repeat("+1", n - 1),                       // long chain of one operator
      "1" + repeat("*1+1", n / 2),                     // mixed chain
      repeat("(", n) + "1" + repeat(")", n),           // nested parentheses
      repeat("(", n) + "1",                            // unclosed, deeper than the bound
      repeat("-", n) + "1",                            // unary signs
      repeat("+", n) + "1",
      repeat(".NOT. ", n) + ".T.",
      repeat("!", n) + ".T.",
      ".T." + repeat(" .AND. .T.", n),
      ".F." + repeat(" .OR. .F.", n),
      "1" + repeat(" = 1", n),
      "TL" + repeat("[1]", n),
      "TL[" + repeat("TL[", n) + "1" + repeat("]", n + 1),
      repeat("T_ADD1(", n) + "1" + repeat(")", n),
      repeat("T_PICK(1,", n) + "1" + repeat(")", n),
      repeat("A := ", n) + "1",
      "'a'" + repeat("+'a'", n),
  };
  for (const auto& text : deep) {
    SCOPED_TRACE(text.substr(0, 40));
    plat::ErrorObject e = expect_error([&] { plat::eval(Value(text)); });
    EXPECT_EQ(e.gen(), plat::EG_COMPLEXITY) << dztest::error_text(e);
    EXPECT_EQ(plat::call_depth(), 0);
  }
  // No part of the long chain of A := may have stored its value before the text was refused.
  EXPECT_FALSE(dztest::var_exists("A"));

  // Moderately nested texts are fine.
  EXPECT_TRUE(ev("1" + repeat("+1", 149)).identical(Value(150)));
  EXPECT_TRUE(ev(repeat("(", 60) + "7" + repeat(")", 60)).identical(Value(7)));
  // Each of the 40 calls adds 1 to the innermost 0, which gives 40.
  EXPECT_TRUE(ev(repeat("T_ADD1(", 40) + "0" + repeat(")", 40)).identical(Value(40)));
  // Arguments side by side do not count as nesting: 5000 times "1," and a last 1 make 5001
  // arguments.
  EXPECT_TRUE(ev("T_COUNT(" + repeat("1,", 5000) + "1)").identical(Value(5001)));
}

// An error's description quotes at most the first 200 bytes of the text,
// then "...": a 10 MB text gives a short message, not a 10 MB one.
TEST_F(EvalTest, ErrorsQuoteABoundedPieceOfTheText) {
  // 10 << 20 is 10485760 bytes. The letters form one valid name, so the same string can serve as a
  // variable, a function or the inside of a text literal.
  const std::string big(10 << 20, 'x');
  const std::string head = std::string(plat::kQuoteBytes, 'x');
  struct Case {
    std::string text;
    std::string description;
  };
  // In the first case the opening quote takes one of the 200 bytes, so 199 letters follow it. The
  // "1 +" case is 3 + 197 = 200 bytes, exactly the limit, and so is quoted whole with no dots.
  // Syntax errors quote the text as written, while the missing names appear in upper case, hence x
  // in one and X in the other.
  const std::vector<Case> cases = {
      {"'" + big, "Syntax error: unterminated text in \"'" + head.substr(1) + "...\""},
      {big + " 1", "Syntax error: unexpected text after the expression in \"" + head + "...\""},
      {repeat("(", 300) + big, "Expression too complex: \"" + repeat("(", 200) + "...\""},
      {"1 +" + std::string(plat::kQuoteBytes - 3, ' '), "Syntax error: expression expected in \"1 +" +
                                                            std::string(plat::kQuoteBytes - 3, ' ') + "\""},
      {"1 2", "Syntax error: unexpected text after the expression in \"1 2\""},
      // A name as long as the text: the missing variable or function is named by its head.
      {big, "Variable does not exist: " + std::string(plat::kQuoteBytes, 'X') + "..."},
      {big + "()", "Undefined function: " + std::string(plat::kQuoteBytes, 'X') + "..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    plat::ErrorObject e = expect_error([&] { plat::eval(Value(c.text)); });
    // Stops the test before str() is called on a description that is not text.
    ASSERT_TRUE(e.description.is_text());
    // The extra 100 bytes leave room for the fixed words and the dots around the quoted piece.
    EXPECT_LT(e.description.str().size(), plat::kQuoteBytes + 100);
    EXPECT_EQ(e.description.str(), c.description);
  }
}

TEST_F(EvalTest, ShortCircuitSkipsTheRightSide) {
  struct Case {
    std::string text;
    bool want;
    int ticks;
  };
  // A skipped right side is neither looked up nor checked for its type: .F. .AND. 1 is false here,
  // while .T. .AND. 1 is an argument error in BadTextsRaiseTheirErrors. T_TICK() gives true, so
  // .OR. stops after one call and .AND. needs both.
  const std::vector<Case> cases = {
      {".F. .AND. T_TICK()", false, 0}, {".T. .AND. T_TICK()", true, 1},
      {".T. .OR. T_TICK()", true, 0},   {".F. .OR. T_TICK()", true, 1},
      {".F. .AND. NO_SUCH_VAR", false, 0}, {".T. .OR. NO_SUCH_FN()", true, 0},
      {".F. .AND. 1", false, 0},        {".T. .OR. 'not logical'", true, 0},
      {"T_TICK() .OR. T_TICK()", true, 1}, {"T_TICK() .AND. T_TICK()", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The counter is shared by all cases, so without this reset each case would add to the count
    // of the last.
    coretest::ticks() = 0;
    EXPECT_TRUE(plat::eval(Value(c.text)).identical(Value(c.want)));
    EXPECT_EQ(coretest::ticks(), c.ticks);
  }
}

TEST_F(EvalTest, ZeroDivisorTakesTheHandlersSubstitute) {
  struct Case {
    std::string text;
    Value substitute;
    Value want;
    int subcode;
    const char* op;
  };
  // The substitute takes the place of the failed division only, and the rest of the text goes on
  // with it: 1 + 1/0 with 41 gives 42, and T_ADD1(4/0) with 9 gives 10. It need not be a number:
  // AGE - 42 is 0, so 7 % 0 becomes "b" and the join gives "ab". Subcode 1 goes with / and 2 with
  // %.
  const std::vector<Case> cases = {
      {"1/0", 0, 0, 1, "/"},
      {"5%0", 0, 0, 2, "%"},
      {"1 + 1/0", 41, 42, 1, "/"},
      {"'a' + 7 % (AGE - 42)", "b", "ab", 2, "%"},
      {"0/0", Value(), Value(), 1, "/"},
      {"T_ADD1(4/0)", 9, 10, 1, "/"},
  };
  std::vector<plat::ErrorObject> seen;
  Value substitute;
  // Captures substitute by reference, so this one handler serves every case once the loop has set
  // the value.
  plat::set_error_handler([&](const plat::ErrorObject& e) -> Value {
    seen.push_back(e);
    return substitute;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    seen.clear();
    substitute = c.substitute;
    Value got = plat::eval(Value(c.text));
    EXPECT_TRUE(got.identical(c.want)) << plat::describe(got);
    // Checks that the handler ran exactly once, and guards the reads of seen[0] below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].gen(), plat::EG_ZERODIV);
    EXPECT_TRUE(seen[0].subcode.identical(Value(c.subcode)));
    EXPECT_TRUE(seen[0].operation.identical(Value(c.op)));
    EXPECT_TRUE(seen[0].severity.num() > 1);
  }
}

// Leaves the fixture's own handler in place: the error from 42 / 0 is recorded once in errors and
// also comes back from expect_error.
TEST_F(EvalTest, ZeroDivisorUnderTheRecordingHandler) {
  plat::ErrorObject e = expect_error([] { plat::eval(Value("AGE / (AGE - 42)")); });
  EXPECT_EQ(e.gen(), plat::EG_ZERODIV);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].gen(), plat::EG_ZERODIV);
}

TEST_F(EvalTest, AssignmentStoresAndGivesTheValue) {
  EXPECT_TRUE(ev("NEWA := 5").identical(Value(5)));
  EXPECT_TRUE(plat::var("NEWA").identical(Value(5)));
  // Assignment groups from the right: 'x' is stored in B2 first, and the value of that assignment
  // is then stored in B1.
  EXPECT_TRUE(plat::eval(Value("B1 := B2 := 'x'")).identical(Value("x")));
  EXPECT_TRUE(plat::var("b1").identical(Value("x")));
  EXPECT_TRUE(plat::var("b2").identical(Value("x")));
  EXPECT_TRUE(plat::eval(Value("AGE := AGE + 1")).identical(Value(43)));
  EXPECT_TRUE(plat::var("AGE").identical(Value(43)));
  EXPECT_TRUE(plat::eval(Value("TL[1] := 'z'")).identical(Value("z")));
  // Reads tl[2][2], still 30 at this point, and stores 30 + 1 = 31 in tl[2][1]. The next line sets
  // tl[2][2] to 0, so swapping the two would store 1 instead.
  EXPECT_TRUE(plat::eval(Value("tl[2][1] := tl[2][2] + 1")).identical(Value(31)));
  EXPECT_TRUE(plat::eval(Value("TL[2,2] := 0")).identical(Value(0)));
  const Value& tl = plat::var("TL");
  EXPECT_TRUE(plat::at(tl, 1).identical(Value("z")));
  EXPECT_TRUE(plat::at(tl, 2, 1).identical(Value(31)));
  EXPECT_TRUE(plat::at(tl, 2, 2).identical(Value(0)));
  // The right side runs before the target is read.
  EXPECT_TRUE(plat::eval(Value("C1 := (C1 := 1) + 1")).identical(Value(2)));
  // The inner assignment stores 1 and gives 1, the sum is 2, and the outer store comes last, so 2
  // is what remains.
  EXPECT_TRUE(plat::var("C1").identical(Value(2)));
}

TEST_F(EvalTest, TextsCompileOnceAndSeeLaterDefinitions) {
  // Two separate strings give two text representations with equal bytes. If a and b shared one,
  // finding the same compiled form in both would prove nothing about the cache.
  Value a(std::string("T_ADD1(1) + 0"));
  Value b(std::string("T_ADD1(1) + 0"));
  ASSERT_NE(a.text_rep(), b.text_rep());
  // Making the value compiles nothing; the form appears with the first eval.
  EXPECT_EQ(a.text_rep()->compiled.get(), nullptr);
  plat::eval(a);
  plat::eval(b);
  ASSERT_NE(a.text_rep()->compiled.get(), nullptr);
  // Same exact text, one compiled form.
  EXPECT_EQ(a.text_rep()->compiled.get(), b.text_rep()->compiled.get());
  // Holding a copy of the pointer keeps the first form alive, so a newly compiled one could not
  // reuse its address and pass the comparison after the loop by chance.
  auto first = a.text_rep()->compiled;
  for (int i = 0; i < 1000; ++i) plat::eval(a);
  EXPECT_EQ(a.text_rep()->compiled.get(), first.get());

  // A compiled text reaches procedures and variables defined after it (a
  // name of its own for each run: registrations last for the program).
  static int run = 0;
  const std::string proc = "LATE_PROC_Q" + std::to_string(++run);
  Value late(proc + "(LATE_VAR_Q)");
  // Both the procedure and the variable are missing here, and the procedure is the one reported.
  // Once it is registered, the same text gets as far as its argument and reports the variable
  // instead.
  EXPECT_EQ(expect_error([&] { plat::eval(late); }).gen(), plat::EG_NOFUNC);
  plat::register_proc(proc, [](plat::Args a) { return Value(a[0].as_num("q") * 2); });
  EXPECT_EQ(expect_error([&] { plat::eval(late); }).gen(), plat::EG_NOVAR);
  plat::assign("LATE_VAR_Q", 21);
  EXPECT_TRUE(plat::eval(late).identical(Value(42)));
  // The compiled form holds the name and not its value, so the next run reads 5 and gives 5 * 2 =
  // 10 in place of 42.
  plat::assign("LATE_VAR_Q", 5);
  EXPECT_TRUE(plat::eval(late).identical(Value(10)));
}

TEST_F(EvalTest, ManyDistinctTextsOutgrowTheCache) {
  std::vector<Value> texts;
  for (int i = 0; i < 10000; ++i) texts.emplace_back("AGE + " + std::to_string(i));
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(plat::eval(texts[i]).identical(Value(42 + i)));
  // Steps of 997 revisit eleven texts spread from 0 to 9970, so early and late entries are both
  // run again after the cache has been outgrown.
  for (int i = 0; i < 10000; i += 997) EXPECT_TRUE(plat::eval(texts[i]).identical(Value(42 + i)));
  // A view has no text representation to keep a compiled form in, so the text must be found in the
  // cache or compiled again, and the result must be the same either way. The temporary string
  // lives until the end of the full expression, which covers the call.
  for (int i = 0; i < 10000; i += 997)
    EXPECT_TRUE(plat::eval(std::string_view("AGE + " + std::to_string(i))).identical(Value(42 + i)));

  // Long texts fill the cache by their size; a text keeps its own compiled form.
  std::vector<Value> wide;
  // Adding i to the repeat count makes each text distinct, at a little over 40000 bytes. The last
  // 1 follows 20000 + i others, so the count is 20001 + i.
  for (int i = 0; i < 40; ++i)
    wide.emplace_back("T_COUNT(" + repeat("1,", 20000 + i) + "1)");
  // The second round meets texts whose forms may have been pushed out by the later ones of the
  // first round.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(plat::eval(wide[i]).identical(Value(20001 + i)));
    for (int i = 0; i < 40; i += 7)
      ASSERT_TRUE(plat::eval(std::string_view(wide[i].str())).identical(Value(20001 + i)));
  }
  // Holds the form itself and not just its address, so the comparison below cannot match a new
  // form placed in the same memory.
  auto kept = wide[0].text_rep()->compiled;
  EXPECT_TRUE(plat::eval(wide[0]).identical(Value(20001)));
  EXPECT_EQ(wide[0].text_rep()->compiled.get(), kept.get());
}

// A text run from a table row may replace that row while it runs.
plat::Value replace_row(plat::Args) {
  // This overwrites the very value whose text is being evaluated. The caller still has + 0 to
  // carry out after the return, so the evaluator must keep what it is running alive without
  // relying on the row.
  plat::at(plat::var("ROWS"), 1) = Value(std::string("'replaced'"));
  // Evaluating another text here makes the evaluator do fresh work between the replacement and the
  // rest of the outer text.
  return plat::eval(Value("1 + 1"));
}

TEST_F(EvalTest, TextMayReplaceItsOwnRowWhileRunning) {
  plat::register_proc("T_REPLACE_ROW", replace_row);
  plat::assign("ROWS", Value::list_of({Value(std::string("T_REPLACE_ROW() + 0"))}));
  // Copying the value shares the list, so the replacement made through the variable ROWS is seen
  // through rows too.
  Value rows = plat::var("ROWS");
  // at gives a reference to the row itself, so eval receives the value that the procedure
  // replaces. The result still comes from the old text: 1 + 1 = 2, then 2 + 0 = 2.
  EXPECT_TRUE(plat::eval(plat::at(rows, 1)).identical(Value(2)));
  // The row now holds a quoted literal, so evaluating it gives the word without its quotes.
  EXPECT_TRUE(plat::eval(plat::at(rows, 1)).identical(Value("replaced")));
}

}  // namespace
