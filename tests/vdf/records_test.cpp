// Records of the open virtual data file: adding, deleting, moving, loading
// and saving.
#include "vdf/vdf_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

TEST_F(VdfTest, AddAppendsABlankDataBlockAndMakesItCurrent) {
  dz::QX_OVDF("CUSTOMERS");
  plat::assign("NAME", "kept");
  dz::QX_ADDNR();
  EXPECT_EQ(text_of(row(s::QX_VARS, rows(s::QX_VARS))), R"({1, 1, 2, 2, 3, 2, "DATA_BLOCK", {"", 0}})");
  EXPECT_EQ(num(dz::QX_EC()), 3);
  EXPECT_EQ(rec_no(), 1);
  EXPECT_EQ(rec_count(), 1);
  EXPECT_EQ(pub("NAME"), "\"kept\"");  // not loaded
  dz::QX_ADDNR();
  EXPECT_EQ(rec_no(), 2);
  EXPECT_EQ(rec_count(), 2);
}

TEST_F(VdfTest, NewRecordValuesFollowTheTypeTexts) {
  // Text and number fields by the first letter of their type, in either
  // case; other types get no entry; widths play no part.
  dz::QX_NEWSHELL("T");
  dz::QX_NEWSUBSHELL("TYPES");
  const char* names[] = {"A_c_5", "B_CHAR_1", "C_N_9", "D_num_x", "E_D_8", "F_L_1", "G__3"};
  for (const char* n : names) dz::QX_NEWVAR(n, 1.0);
  dz::QX_NEWSUBSHELL("TROWS");
  dz::QX_NVDF("TY", "CUST", "T", "TYPES", "CUST", "T", "TROWS");
  dz::QX_OVDF("TY");
  dz::QX_ADDNR();
  EXPECT_EQ(records(), R"({{"", "", 0, 0}})");
}

TEST_F(VdfTest, AddWithoutAServerRaisesAndChangesNothing) {
  dz::QX_OVDF("CUSTOMERS");
  set_active(0);
  expect_error([] { dz::QX_ADDNR(); });
  EXPECT_EQ(rec_count(), 0);
  EXPECT_EQ(records(), "{}");
}

TEST_F(VdfTest, AddWithNoFileOpenUsesTheLastOpensSubshellAndNoFields) {
  dz::QX_OVDF("CUSTOMERS");
  dz::QX_CVDF();
  dz::QX_ADDNR();
  EXPECT_EQ(records(), "{{}}");
  EXPECT_EQ(rec_no(), 1);
}

TEST_F(VdfTest, AddMakesTheNewRowCurrentEvenWhenTheCountIsBehind) {
  // Electrons created in the data subshell after the open are counted only
  // by the next open; the new record must still be the current one.
  dz::QX_OVDF("CUSTOMERS");
  dz::QX_NEWVAR("LATE", 2.0, Value::list_of({"late", 1.0}));
  dz::QX_ADDNR();
  EXPECT_EQ(rec_no(), 2);
  EXPECT_EQ(rec_count(), 2);
  plat::assign("NAME", "new");
  plat::assign("AGE", 5.0);
  dz::QX_UR();
  EXPECT_EQ(records(), R"({{"late", 1}, {"new", 5}})");
}

TEST_F(VdfTest, NavigationStaysWithinTheRecords) {
  struct Case {
    double records;
    double from;
    double first, last, next, prev;  // REC_NO after each move from `from`
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0}, {3, 0, 1, 3, 1, 0}, {3, 1, 1, 3, 2, 1},
      {3, 2, 1, 3, 3, 1}, {3, 3, 1, 3, 3, 2}, {1, 1, 1, 1, 1, 1},
      {3, 5, 1, 3, 5, 4},  // past the count (set by hand): next never climbs further
  };
  for (const Case& c : cases) {
    slot(dz::REC_COUNT) = c.records;
    auto after = [&](auto move) {
      slot(dz::REC_NO) = c.from;
      move();
      return rec_no();
    };
    std::string at = std::to_string(c.records) + "/" + std::to_string(c.from);
    EXPECT_EQ(after([] { dz::QX_GOTOFR(); }), c.first) << at;
    EXPECT_EQ(after([] { dz::QX_GOTOLR(); }), c.last) << at;
    EXPECT_EQ(after([] { dz::QX_GOTONR(); }), c.next) << at;
    EXPECT_EQ(after([] { dz::QX_GOTOPR(); }), c.prev) << at;
  }
}

TEST_F(VdfTest, LoadAndSaveGoThroughOneVariablePerField) {
  fill({{"ANN", 30}, {"BOB", 40}, {"CY", 50}});
  EXPECT_EQ(records(), R"({{"ANN", 30}, {"BOB", 40}, {"CY", 50}})");
  dz::QX_GOTOFR();
  dz::QX_GOTONR();
  dz::QX_LR();
  EXPECT_EQ(pub("NAME"), "\"BOB\"");
  EXPECT_EQ(pub("AGE"), "40");
  plat::assign("AGE", "forty-one");  // no type is tested
  dz::QX_UR();
  EXPECT_EQ(records(), R"({{"ANN", 30}, {"BOB", "forty-one"}, {"CY", 50}})");
  dz::QX_GOTOLR();
  dz::QX_LR();
  EXPECT_EQ(pub("NAME"), "\"CY\"");
  dz::QX_GOTOPR();
  dz::QX_LR();  // the values live in the rows, not in the variables
  EXPECT_EQ(pub("AGE"), "\"forty-one\"");
}

TEST_F(VdfTest, LoadAndSaveWithoutACurrentRecordDoNothing) {
  fill({{"ANN", 30}});
  struct Case {
    double rec_no;
  };
  for (const Case c : {Case{0}, Case{2}, Case{1.5}}) {
    slot(dz::REC_NO) = c.rec_no;
    plat::assign("NAME", "unchanged");
    dz::QX_LR();
    EXPECT_EQ(pub("NAME"), "\"unchanged\"") << c.rec_no;
    dz::QX_UR();
    dz::QX_DELTR();
    EXPECT_EQ(records(), R"({{"ANN", 30}})") << c.rec_no;
    EXPECT_EQ(rec_count(), 1) << c.rec_no;
  }
}

TEST_F(VdfTest, LoadMakesPublicsButReusesAVisiblePrivate) {
  fill({{"ANN", 30}});
  // Fields whose variables do not exist yet.
  plat::at(slot(dz::VDF_FIELDS), 1.0, 1.0) = "PN";
  plat::at(slot(dz::VDF_FIELDS), 2.0, 1.0) = "PA";
  static Value seen;
  ProcStandIn p("VDF_PROBE", [](plat::Args) -> Value {
    plat::declare_private(plat::intern("PA"), 1.0);
    dz::QX_LR();
    seen = plat::var("PA");
    return Value();
  });
  plat::call_name("VDF_PROBE");
  EXPECT_EQ(text_of(seen), "30");
  EXPECT_FALSE(dztest::var_exists("PA"));  // only the private got it
  EXPECT_EQ(pub("PN"), "\"ANN\"");        // no variable before: a public was made
}

TEST_F(VdfTest, ARecordWithTooFewValuesRaisesBeforeAnythingChanges) {
  fill({{"ANN", 30}});
  Value& values = field(s::QX_VARS, rows(s::QX_VARS), 8);
  struct Case {
    Value stored;
  };
  for (const Case& c : {Case{Value::list_of({"only"})}, Case{Value("NULL")}, Case{Value()}}) {
    values = c.stored;
    plat::assign("NAME", "before");
    EXPECT_EQ(expect_error([] { dz::QX_LR(); }).gen(), plat::EG_BOUND) << text_of(c.stored);
    EXPECT_EQ(pub("NAME"), "\"before\"");
    EXPECT_EQ(expect_error([] { dz::QX_UR(); }).gen(), plat::EG_BOUND) << text_of(c.stored);
    EXPECT_EQ(text_of(values), text_of(c.stored));
  }
}

TEST_F(VdfTest, SaveRaisesForAVariableThatDoesNotExist) {
  fill({{"ANN", 30}});
  plat::at(slot(dz::VDF_FIELDS), 2.0, 1.0) = "NOSUCHFIELD";
  EXPECT_EQ(expect_error([] { dz::QX_UR(); }).gen(), plat::EG_NOVAR);
  EXPECT_EQ(records(), R"({{"ANN", 30}})");
}

TEST_F(VdfTest, AFieldNameThatIsNoVariableNameRaises) {
  fill({{"ANN", 30}});
  plat::at(slot(dz::VDF_FIELDS), 2.0, 1.0) = "9AGE";
  plat::assign("NAME", "before");
  EXPECT_EQ(expect_error([] { dz::QX_LR(); }).gen(), plat::EG_SYNTAX);
  EXPECT_EQ(pub("NAME"), "\"before\"");
}

TEST_F(VdfTest, DeleteRemovesTheCurrentRecordAndStepsBack) {
  fill({{"ANN", 30}, {"BOB", 40}, {"CY", 50}});
  dz::QX_NEWSUBSHELL("OTHER");
  dz::QX_NEWVAR("AFTER", 1.0);  // rows after the records are untouched
  std::size_t electrons = rows(s::QX_VARS);
  slot(dz::REC_NO) = 2.0;
  dz::QX_DELTR();
  EXPECT_EQ(records(), R"({{"ANN", 30}, {"CY", 50}})");
  EXPECT_EQ(rows(s::QX_VARS), electrons - 1);
  EXPECT_EQ(text_of(field(s::QX_VARS, rows(s::QX_VARS), 7)), "\"AFTER\"");
  EXPECT_EQ(rec_no(), 1);
  EXPECT_EQ(rec_count(), 2);
  dz::QX_DELTR();
  EXPECT_EQ(records(), R"({{"CY", 50}})");
  EXPECT_EQ(rec_no(), 0);
  dz::QX_DELTR();  // no current record: nothing
  EXPECT_EQ(rec_count(), 1);
  dz::QX_GOTONR();
  EXPECT_EQ(rec_no(), 1);
  dz::QX_LR();
  EXPECT_EQ(pub("NAME"), "\"CY\"");
  EXPECT_EQ(num(dz::QX_EC()), 6);  // ids are never given back
}

TEST_F(VdfTest, RecordsAreWalkedInTableOrderAcrossServersAndTypes) {
  dz::QX_OVDF("CUSTOMERS");
  dz::QX_ADDNR();                                       // record 1
  dz::QX_NEWVAR("V", 1.0, Value::list_of({"V", 1.0}));  // record 2, a VARIABLE
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_ADDNR();  // record 3, made by S2
  EXPECT_EQ(rec_no(), 3);
  EXPECT_EQ(field(s::QX_VARS, rows(s::QX_VARS), 1).num(), 2);
  EXPECT_EQ(field(s::QX_VARS, rows(s::QX_VARS), 5).num(), 1);  // S2's first electron id
  slot(dz::REC_NO) = 2.0;
  dz::QX_LR();
  EXPECT_EQ(pub("NAME"), "\"V\"");
}

}  // namespace
}  // namespace dztest
