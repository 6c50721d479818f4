// A search with a condition that runs nothing tests records over their
// values in place: it must give what loading every record and evaluating
// the condition gives, down to the field variables seen by an error raised
// on the way and left behind by the search.
#include <random>
#include <string>
#include <vector>

#include "platform/core/eval.h"
#include "vdf/vdf_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// What can be seen of one search step: its result, or the error it raised
// and what the handler saw when it was raised.
std::string seen_now() {
  return "rec " + plat::describe(dz::QX_GRN()) + " NAME " + plat::describe(plat::var("NAME")) + " AGE " +
         plat::describe(plat::var("AGE"));
}

class SearchInPlaceTest : public VdfTest {
 protected:
  // The records, one value list each, as the application may leave them:
  // any type in any field, a list too short for the fields.
  void make_records(std::mt19937& rng, int n) {
    dz::QX_OVDF("CUSTOMERS");
    const Value names[] = {"A", "B", "BC", "C", 5.0, Value()};
    const Value ages[] = {10.0, 20.0, 30.0, "20", Value(), true};
    for (int i = 0; i < n; ++i) {
      dz::QX_ADDNR();
      Value& values = plat::at(plat::at(table(s::QX_VARS), static_cast<double>(rows(s::QX_VARS))), 8);
      if (rng() % 25 == 0) {
        values = Value::list_of({names[rng() % 6]});  // fewer values than fields
        continue;
      }
      values = Value::list_of({names[rng() % 6], ages[rng() % 6]});
    }
  }

  // One search to the end (QX_SEARABOUT, then QX_SEAROTHER while found),
  // by `about` and `other`, each step's outcome in one text.
  template <class About, class Other>
  std::string steps(const Value& cond, About about, Other other) {
    plat::assign("NAME", "start");
    plat::assign("AGE", -1.0);
    std::string out;
    auto handler = plat::set_error_handler([&](const plat::ErrorObject& e) -> Value {
      out += " raised " + plat::describe(e.gencode) + " " + plat::describe(e.operation) + " seeing " + seen_now();
      throw plat::UnhandledError{e};
    });
    try {
      about(cond);
      while (dz::QX_TAR().as_log("test")) {
        out += " found " + seen_now() + ";";
        other();
      }
    } catch (const plat::UnhandledError&) {
    }
    plat::set_error_handler(handler);
    return out + " end " + seen_now();
  }

  // The search as the plain steps make it: every record loaded, then the
  // condition evaluated over the field variables.
  static void plain_from(const Value& cond, double from) {
    for (double n = from, count = dz::QX_GRC().as_num("t"); n <= count; ++n) {
      dz::QX_LR();
      if (plat::eval(cond).as_log("search condition")) {
        dz::sysmem(dz::SEARCH_FOUND) = true;
        return;
      }
      dz::QX_GOTONR();
      count = dz::QX_GRC().as_num("t");
    }
    dz::sysmem(dz::SEARCH_FOUND) = false;
  }
  static void plain_about(const Value& cond) {
    dz::sysmem(dz::SEARCH_COND) = cond;
    dz::QX_GOTOFR();
    plain_from(cond, 1);
  }
  static void plain_other() {
    Value cond = dz::sysmem(dz::SEARCH_COND);
    if (dz::QX_GRN().as_num("t") >= dz::QX_GRC().as_num("t")) {
      dz::sysmem(dz::SEARCH_FOUND) = false;
      return;
    }
    dz::QX_GOTONR();
    plain_from(cond, dz::QX_GRN().as_num("t"));
  }
};

TEST_F(SearchInPlaceTest, RandomFilesGiveWhatLoadingEveryRecordGives) {
  const char* const conditions[] = {
      "AGE == 20",
      "AGE = 20 .AND. NAME = 'B'",
      "AGE > 15 .OR. NAME == 'C'",
      ".NOT. AGE < 25",
      "NAME >= 'B' .AND. AGE <= 20",
      "AGE != 10 .AND. NAME <> 'A'",
      "NAME # 'BC' .OR. .F.",
      "AGE",            // a logical field, or a raise
      "AGE = LIMIT",    // a variable that is no field
      "NAME = NOSUCH",  // a variable that does not exist
      "AGE == NIL .OR. NAME == NIL",
  };
  plat::assign("LIMIT", 30.0);
  std::mt19937 rng(13);
  for (int round = 0; round < 60; ++round) {
    dz::QX_OVDF("CUSTOMERS");
    while (rec_count() > 0) {  // a fresh file each round
      dz::QX_GOTOLR();
      dz::QX_DELTR();
    }
    make_records(rng, 1 + static_cast<int>(rng() % 40));
    for (const char* c : conditions) {
      Value cond(c);
      std::string in_place = steps(cond, [](const Value& v) { dz::QX_SEARABOUT(v); }, [] { dz::QX_SEAROTHER(); });
      std::string plain = steps(Value(c), plain_about, plain_other);
      ASSERT_EQ(in_place, plain) << "round " << round << ": " << c;
    }
  }
}

TEST_F(SearchInPlaceTest, TheLastRecordTestedIsLoadedBeforeARecordThatRaises) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}});
  // Record 3 holds a text where the condition compares a number.
  plat::at(plat::at(table(s::QX_VARS), static_cast<double>(rows(s::QX_VARS))), 8) = Value::list_of({"C", "x"});
  plat::ErrorObject e = expect_error([] { dz::QX_SEARABOUT("AGE > 25"); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
  EXPECT_EQ(rec_no(), 3);
  EXPECT_EQ(pub("NAME"), "\"C\"");  // loaded before the condition raised
  EXPECT_EQ(pub("AGE"), "\"x\"");
}

TEST_F(SearchInPlaceTest, ARecordTooShortRaisesWithThePreviousOneLoaded) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}});
  plat::at(plat::at(table(s::QX_VARS), static_cast<double>(rows(s::QX_VARS))), 8) = Value::list_of({"C"});
  std::string seen;
  auto handler = plat::set_error_handler([&](const plat::ErrorObject& e) -> Value {
    seen = seen_now();
    throw plat::UnhandledError{e};
  });
  EXPECT_EQ(expect_error([] { dz::QX_SEARABOUT("AGE > 25"); }).gen(), plat::EG_BOUND);
  plat::set_error_handler(handler);
  EXPECT_EQ(seen, "rec 3 NAME \"B\" AGE 20");  // record 2 was tested in place, and loaded
}

TEST_F(SearchInPlaceTest, NoMatchLeavesTheLastRecordLoaded) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}});
  dz::QX_SEARABOUT("AGE > 99");
  EXPECT_FALSE(dz::QX_TAR().as_log("t"));
  EXPECT_EQ(seen_now(), "rec 3 NAME \"C\" AGE 30");
  dz::QX_SEARABOUT("AGE = 20");
  EXPECT_EQ(seen_now(), "rec 2 NAME \"B\" AGE 20");
}

TEST_F(SearchInPlaceTest, AFieldNamedTwiceReadsItsLastValue) {
  // A third field named AGE again: loading leaves the variable the later value.
  dz::QX_OVDF("CUSTOMERS");
  plat::append(slot(dz::VDF_FIELDS), plat::at(slot(dz::VDF_FIELDS), 2));
  for (double first : {1.0, 2.0, 3.0}) {
    dz::QX_ADDNR();
    plat::at(plat::at(table(s::QX_VARS), static_cast<double>(rows(s::QX_VARS))), 8) =
        Value::list_of({"N", first, 10 * first});
  }
  dz::QX_SEARABOUT("AGE = 20");
  EXPECT_TRUE(dz::QX_TAR().as_log("t"));
  EXPECT_EQ(rec_no(), 2);
  EXPECT_EQ(pub("AGE"), "20");
}

// The tests in place against eval over assigned variables, operator by
// operator, for pairs of every type.
TEST(ConditionTest, AnswersWhatEvalGivesOrUnknownWhereItRaises) {
  plat::Symbol* a = plat::intern("CT_A");
  plat::Symbol* b = plat::intern("CT_B");
  const Value values[] = {Value(), true, false, 1.0, 2.0, "a", "ab", "b", Value::new_list()};
  const char* const ops[] = {"=", "==", "!=", "<", "<=", ">", ">=", ".AND.", ".OR."};
  auto old = plat::set_error_handler([](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; });
  for (const char* op : ops) {
    Value text(std::string("CT_A ") + op + " CT_B");
    plat::declare_public(a);
    plat::declare_public(b);
    try {
      plat::eval(text);  // compiled
    } catch (const plat::UnhandledError&) {
    }
    std::unique_ptr<plat::Condition> c = plat::Condition::of(text);
    ASSERT_NE(c, nullptr) << op;
    c->bind({a, b});
    for (const Value& x : values)
      for (const Value& y : values) {
        plat::assign(a, x);
        plat::assign(b, y);
        plat::Condition::Answer want = plat::Condition::Answer::Unknown;
        try {
          want = plat::eval(text).log() ? plat::Condition::Answer::True : plat::Condition::Answer::False;
        } catch (const plat::UnhandledError&) {
        }
        const Value pair[] = {x, y};
        plat::assign(a, "other");  // the test reads the values given, not the variables
        plat::assign(b, "other");
        EXPECT_EQ(c->test(pair), want) << op << " " << plat::describe(x) << " " << plat::describe(y);
      }
  }
  auto compiled = [](const char* t) {
    Value text(t);
    try {
      plat::eval(text);
    } catch (const plat::UnhandledError&) {
    }
    return text;
  };
  EXPECT_EQ(plat::Condition::of(compiled("CT_A = CT_B .AND. CT_X()")), nullptr);  // a call runs code
  EXPECT_EQ(plat::Condition::of(compiled("CT_A + 1 > 2")), nullptr);              // not of the kind
  EXPECT_EQ(plat::Condition::of(compiled("CT_A := .T.")), nullptr);
  EXPECT_EQ(plat::Condition::of(Value("CT_A = 1")), nullptr);  // not compiled yet
  plat::set_error_handler(old);
}

}  // namespace
}  // namespace dztest
