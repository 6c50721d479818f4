// Searching the open virtual data file with a condition text.
#include "platform/core/eval.h"
#include "vdf/vdf_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Counts the evaluations of a condition: EXAMINED() is true and counts.
int examined = 0;
Value examined_body(plat::Args) {
  ++examined;
  return true;
}

class SearchTest : public VdfTest {
 protected:
  void SetUp() override {
    VdfTest::SetUp();
    examined = 0;
  }
  static bool found() { return dz::QX_TAR().as_log("test"); }
  ProcStandIn probe_{"EXAMINED", &examined_body};
};

TEST_F(SearchTest, AboutThenOtherWalkTheMatchesInOrder) {
  fill({{"A", 10}, {"B", 40}, {"C", 20}, {"D", 50}, {"E", 30}});
  const char* cond = "EXAMINED() .AND. AGE > 35";
  struct Step {
    bool about;  // QX_SEARABOUT, else QX_SEAROTHER
    bool found;
    double rec_no;
    int examined;  // evaluations so far
    const char* name;
  };
  const Step steps[] = {
      {true, true, 2, 2, "\"B\""},    // stops at the first match
      {false, true, 4, 4, "\"D\""},   // goes on after it
      {false, false, 5, 5, "\"E\""},  // examines the last, leaves it current
      {false, false, 5, 5, "\"E\""},  // nothing follows: nothing examined
      {true, true, 2, 7, "\"B\""},    // starts again from the first
  };
  for (const Step& st : steps) {
    if (st.about)
      dz::QX_SEARABOUT(cond);
    else
      dz::QX_SEAROTHER();
    EXPECT_EQ(found(), st.found) << st.rec_no;
    EXPECT_EQ(rec_no(), st.rec_no);
    EXPECT_EQ(examined, st.examined) << st.rec_no;
    EXPECT_EQ(pub("NAME"), st.name);
  }
}

TEST_F(SearchTest, AMatchOnTheLastRecordOnly) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}});
  dz::QX_SEARABOUT("NAME == 'C'");
  EXPECT_TRUE(found());
  EXPECT_EQ(rec_no(), 3);
  dz::QX_SEAROTHER();
  EXPECT_FALSE(found());
  EXPECT_EQ(rec_no(), 3);
}

TEST_F(SearchTest, NoMatchLeavesTheLastRecordLoaded) {
  fill({{"A", 10}, {"B", 20}});
  dz::QX_SEARABOUT("EXAMINED() .AND. AGE > 99");
  EXPECT_FALSE(found());
  EXPECT_EQ(examined, 2);
  EXPECT_EQ(rec_no(), 2);
  EXPECT_EQ(pub("NAME"), "\"B\"");
}

TEST_F(SearchTest, AnEmptyFileEvaluatesNothing) {
  dz::QX_OVDF("CUSTOMERS");
  slot(dz::SEARCH_FOUND) = true;
  dz::QX_SEARABOUT("NO_SUCH_VARIABLE");  // would raise if evaluated
  EXPECT_FALSE(found());
  EXPECT_EQ(rec_no(), 0);
  slot(dz::SEARCH_FOUND) = true;
  dz::QX_SEAROTHER();
  EXPECT_FALSE(found());
  EXPECT_EQ(text_of(slot(dz::SEARCH_COND)), "\"NO_SUCH_VARIABLE\"");
}

TEST_F(SearchTest, TheResultBeforeAnySearchIsTheStartValue) {
  EXPECT_EQ(text_of(dz::QX_TAR()), "0");
}

TEST_F(SearchTest, BadConditionsRaise) {
  fill({{"A", 10}});
  struct Case {
    Value cond;
    int gen;
  };
  const Case cases[] = {
      {"AGE +", plat::EG_SYNTAX},    // not an expression
      {"AGE", plat::EG_ARG},         // not a logical
      {"NOPE > 1", plat::EG_NOVAR},  // names no variable
      {5.0, plat::EG_ARG},           // not a text
  };
  for (const Case& c : cases)
    EXPECT_EQ(expect_error([&] { dz::QX_SEARABOUT(c.cond); }).gen(), c.gen) << text_of(c.cond);
}

TEST_F(SearchTest, OtherBeforeAnyAboutRaisesOnlyWhenRecordsFollow) {
  fill({{"A", 10}, {"B", 20}});
  dz::QX_GOTOLR();
  dz::QX_SEAROTHER();  // nothing follows: the missing condition is never read
  EXPECT_FALSE(found());
  dz::QX_GOTOFR();
  expect_error([] { dz::QX_SEAROTHER(); });
}

TEST_F(SearchTest, TheSearchStateOutlivesTheFile) {
  fill({{"A", 10}, {"B", 20}, {"C", 10}});
  dz::QX_SEARABOUT("AGE = 10");
  EXPECT_EQ(rec_no(), 1);
  dz::QX_CVDF();
  EXPECT_TRUE(found());
  dz::QX_OVDF("CUSTOMERS");  // record number back to 0
  dz::QX_SEAROTHER();         // the last condition, from record 1 on
  EXPECT_TRUE(found());
  EXPECT_EQ(rec_no(), 1);
  dz::QX_SEAROTHER();
  EXPECT_EQ(rec_no(), 3);
}

TEST_F(SearchTest, TheConditionIsParsedOnceOnItsOwnText) {
  fill({{"A", 10}, {"B", 20}, {"C", 30}});
  Value cond("AGE > 25");
  dz::QX_SEARABOUT(cond);
  EXPECT_EQ(slot(dz::SEARCH_COND).text_rep(), cond.text_rep());  // the text itself is kept
  EXPECT_NE(cond.text_rep()->compiled, nullptr);                   // with its parse on it
  EXPECT_EQ(rec_no(), 3);
}

TEST_F(SearchTest, AConditionMayCallTheFrameworkAndSeeTheCurrentRecord) {
  fill({{"A", 10}, {"B", 20}});
  dz::QX_SEARABOUT("QX_GRN() = 2 .AND. NAME = 'B'");
  EXPECT_TRUE(found());
  EXPECT_EQ(records(), R"({{"A", 10}, {"B", 20}})");  // a search changes no record
  EXPECT_EQ(rows(s::QX_VARS), 4u);
}

}  // namespace
}  // namespace dztest
