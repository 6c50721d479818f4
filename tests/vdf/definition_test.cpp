// Defining, opening and closing virtual data files.
#include <vector>

#include "vdf/vdf_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

TEST_F(VdfTest, DefinitionIsStoredUnchangedWhateverItHolds) {
  dz::QX_NVDF(" a ", 1.0, Value(), "x", "y", "z", Value::new_list());
  EXPECT_EQ(rows(s::QX_VDFSA), 2u);
  EXPECT_EQ(text_of(row(s::QX_VDFSA, 1)), R"({"CUSTOMERS", "CUST", "DEF", "FIELDS", "CUST", "DATA", "ROWS"})");
  EXPECT_EQ(text_of(row(s::QX_VDFSA, 2)), R"({" a ", 1, NIL, "x", "y", "z", {}})");
  EXPECT_EQ(text_of(dz::QX_NVDF("N", "", "", "", "", "", "")), "NIL");
  EXPECT_EQ(con().output(), "");  // tracing off: no screen, no wait
  EXPECT_EQ(con().waits(), 0);
}

TEST_F(VdfTest, OpenResolvesBothSubshellsAndCountsTheRecords) {
  // Records are every electron of the data subshell, of any type and any
  // server; electrons elsewhere are not.
  dz::QX_NEWVAR("X", 1.0, 1.0);
  dz::QX_NEWVAR("Y", 3.0, "r");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  structure_mode();
  dz::QX_NEWATOM("OTHER");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSHELL("L");
  dz::QX_NEWSUBSHELL("M");  // ids 1, 2, 1 on S2: not the data subshell
  dz::QX_NEWVAR("Z", 2.0);
  dz::QX_NEWSUBSHELL("N");  // ids 1, 2, 2 on S2: the same ids as ROWS
  dz::QX_NEWVAR("W", 2.0);

  dz::QX_OVDF("CUSTOMERS");
  EXPECT_EQ(text_of(dz::QX_GAVDFNAME()), "\"CUSTOMERS\"");
  EXPECT_EQ(text_of(table(s::QX_AREAS)), R"({{1, "CUSTOMERS"}})");
  EXPECT_EQ(text_of(slot(dz::VDF_FIELDS)), R"({{"NAME", "C", "20"}, {"AGE", "N", "3"}})");
  const int want_slots[] = {dz::DET_ATOMID, dz::DET_SHELLID, dz::DET_SUBSHELLID,
                            dz::DATA_ATOMID, dz::DATA_SHELLID, dz::DATA_SUBSHELLID};
  const double want[] = {1, 1, 1, 1, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(num(slot(want_slots[i])), want[i]) << i;
  EXPECT_EQ(rec_no(), 0);
  EXPECT_EQ(rec_count(), 3);  // X, Y and S2's W
  EXPECT_EQ(con().output(), "");  // tracing off: no screen, no wait
  EXPECT_EQ(con().waits(), 0);
}

TEST_F(VdfTest, AnOpenNameThatTheOpenFileBeginsWithChangesNothing) {
  define("SALES");
  define("SALES2");
  struct Case {
    const char* open_first;
    const char* open_then;
    bool effective;
  };
  const Case cases[] = {
      {"SALES2", "SALES", false}, {"SALES2", "SALES2", false}, {"SALES2", "", false},
      {"SALES2", "S", false},     {"SALES", "SALES2", true},
  };
  for (const Case& c : cases) {
    dz::QX_CVDF();
    dz::QX_SAREA(1.0);
    dz::QX_OVDF(c.open_first);
    std::size_t logged = rows(s::QX_AREAS);
    dz::QX_NEWVAR("EXTRA", 2.0);  // an effective open counts it
    slot(dz::REC_NO) = 1.0;
    dz::QX_OVDF(c.open_then);
    EXPECT_EQ(rows(s::QX_AREAS), logged + (c.effective ? 1 : 0)) << c.open_then;
    EXPECT_EQ(text_of(dz::QX_GAVDFNAME()), text_of(Value(c.effective ? c.open_then : c.open_first)))
        << c.open_then;
    EXPECT_EQ(rec_no(), c.effective ? 0 : 1) << c.open_then;
  }
}

TEST_F(VdfTest, OpenWithAnEmptyNameWhileClosedDoesNothing) {
  dz::QX_OVDF("");
  EXPECT_EQ(rows(s::QX_AREAS), 0u);
  EXPECT_EQ(text_of(dz::QX_GAVDFNAME()), "\"\"");
}

TEST_F(VdfTest, TheLastDefinitionBeginningWithTheNameSuppliesBothSubshells) {
  dz::QX_NEWSHELL("DATA2");
  dz::QX_NEWSUBSHELL("ROWS2");  // ids 1, 3, 3
  dz::QX_NEWSUBSHELL("DEF2");   // ids 1, 3, 4
  dz::QX_NEWVAR("CITY_C_30", 1.0);
  dz::QX_NVDF("CUSTOMERS2", "CUST", "DATA2", "DEF2", "CUST", "DATA2", "ROWS2");
  dz::QX_NVDF("CUSTOMERX", "CUST", "DEF", "FIELDS", "CUST", "DEF", "FIELDS");  // does not begin with it
  dz::QX_OVDF("CUSTOMERS");
  EXPECT_EQ(num(slot(dz::DATA_SUBSHELLID)), 3);
  EXPECT_EQ(num(slot(dz::DET_SUBSHELLID)), 4);
  EXPECT_EQ(text_of(slot(dz::VDF_FIELDS)), R"({{"CITY", "C", "30"}})");
}

TEST_F(VdfTest, ElementNamesCompareAsUpperCaseBeginnings) {
  struct Case {
    const char* atom;
    const char* sub;
    bool found;
  };
  const Case cases[] = {
      {"cust", "rows", true}, {"C", "R", true}, {"", "", true},  // empty: the first row under the parent
      {"CUST ", "ROWS", false},                                   // the blank must stand in the name too
      {" CUST", "ROWS", false}, {"CUSTX", "ROWS", false}, {"CUST", "ROWSX", false},
  };
  for (const Case& c : cases) {
    dz::QX_CVDF();
    dz::QX_NVDF("T", "CUST", "DEF", "FIELDS", c.atom, "DATA", c.sub);
    if (c.found) {
      dz::QX_OVDF("T");
      // The empty subshell name finds the first subshell of shell DATA.
      EXPECT_EQ(num(slot(dz::DATA_SUBSHELLID)), 2) << c.atom << "/" << c.sub;
    } else {
      expect_error([] { dz::QX_OVDF("T"); });
      EXPECT_EQ(text_of(dz::QX_GAVDFNAME()), "\"\"") << c.atom << "/" << c.sub;
    }
  }
}

TEST_F(VdfTest, LookupsMatchParentIdsOnAnyServer) {
  // Each level takes the first row of any server whose name begins with
  // the one defined and whose parent ids equal those found above it.
  dz::QX_NEWSERVER("S2", "Slave", "000");
  structure_mode();
  dz::QX_NEWATOM("CUSTOMERS");  // atom id 1 on S2
  dz::QX_NEWSHELL("DATA");      // shell id 1 on S2
  dz::QX_NEWSUBSHELL("ROWS");   // subshell id 1 on S2
  dz::QX_NVDF("CS", "cust", "DEF", "FIELDS", "CUSTO", "data", "rows");
  dz::QX_OVDF("CS");
  EXPECT_EQ(text_of(slot(dz::VDF_FIELDS)), R"({{"NAME", "C", "20"}, {"AGE", "N", "3"}})");
  // CUSTO finds S2's atom (id 1); the first shell under atom id 1 named
  // DATA is S1's (id 2), and under it S1's ROWS (id 2).
  EXPECT_EQ(num(slot(dz::DATA_ATOMID)), 1);
  EXPECT_EQ(num(slot(dz::DATA_SHELLID)), 2);
  EXPECT_EQ(num(slot(dz::DATA_SUBSHELLID)), 2);
}

TEST_F(VdfTest, OnlyVariableElectronsOfTheDetailsSubshellBecomeFields) {
  dz::QX_NEWSHELL("MORE");
  dz::QX_NEWSUBSHELL("DETAILS");
  struct Case {
    const char* name;
    double type;
    const char* descriptor;  // NULL: no field
  };
  const Case cases[] = {
      {"A_C_1_2", 1, R"({"A", "C", "1_2"})"},  // the width keeps further "_"
      {"B_CHAR_10", 1, R"({"B", "CHAR", "10"})"},
      {"_N_5", 1, R"({"", "N", "5"})"},
      {"C__", 1, R"({"C", "", ""})"},
      {"D_N", 1, R"({"D", "N", ""})"},    // missing parts are empty
      {"E", 1, R"({"E", "", ""})"},
      {"F_C_9", 2, nullptr},                // DATABLOCK
      {"G_C_9", 3, nullptr},                // REFERENCE
  };
  std::string want = "{";
  for (const Case& c : cases) {
    dz::QX_NEWVAR(c.name, c.type);
    if (c.descriptor) want += std::string(want.size() > 1 ? ", " : "") + c.descriptor;
  }
  want += "}";
  dz::QX_NEWVAR("H_C_9");  // no type at all
  dz::QX_NVDF("D", "CUST", "MORE", "DETAILS", "CUST", "DATA", "ROWS");
  dz::QX_OVDF("D");
  EXPECT_EQ(text_of(slot(dz::VDF_FIELDS)), want);
}

TEST_F(VdfTest, AnOpenAppendsToTheFieldsAnEarlierOpenLeft) {
  // Formerly each open started a field list of its own; now an effective
  // open appends its descriptors, so a file opened after another without
  // QX_CVDF keeps the first file's descriptors in front of its own.
  dz::QX_NEWSHELL("ODEF");
  dz::QX_NEWSUBSHELL("OF");
  dz::QX_NEWVAR("CITY_C_30", 1.0);
  dz::QX_NVDF("ORDERS", "CUST", "ODEF", "OF", "CUST", "DATA", "ROWS");
  const std::string name_age = R"({"NAME", "C", "20"}, {"AGE", "N", "3"})";
  const std::string city = R"({"CITY", "C", "30"})";
  struct Case {
    const char* what;
    std::vector<const char*> calls;  // "-" closes, any other text opens
    std::string fields;
    std::string new_record;  // the values of a record added then
  };
  const Case cases[] = {
      {"one file", {"CUSTOMERS"}, "{" + name_age + "}", R"({"", 0})"},
      {"another without a close", {"CUSTOMERS", "ORDERS"}, "{" + name_age + ", " + city + "}", R"({"", 0, ""})"},
      {"closed in between", {"CUSTOMERS", "-", "ORDERS"}, "{" + city + "}", R"({""})"},
      {"the open file again", {"CUSTOMERS", "CUSTOMERS", "CUST"}, "{" + name_age + "}", R"({"", 0})"},
      {"back to the first", {"CUSTOMERS", "ORDERS", "CUSTOMERS"}, "{" + name_age + ", " + city + ", " + name_age + "}",
       R"({"", 0, "", "", 0})"},
  };
  for (const Case& c : cases) {
    dz::QX_CVDF();
    Value held = slot(dz::VDF_FIELDS);
    bool closed = false;
    for (const char* call : c.calls) {
      const bool close = std::string(call) == "-";
      closed = closed || close;
      close ? dz::QX_CVDF() : dz::QX_OVDF(call);
    }
    EXPECT_EQ(text_of(slot(dz::VDF_FIELDS)), c.fields) << c.what;
    // Appended in place: a holder of the list sees the descriptors too.
    if (!closed) {
      EXPECT_TRUE(held.identical(slot(dz::VDF_FIELDS))) << c.what;
    }
    dz::QX_ADDNR();
    EXPECT_EQ(text_of(field(s::QX_VARS, rows(s::QX_VARS), 8)), c.new_record) << c.what;
  }
}

TEST_F(VdfTest, TheOpenTraceScreenListsTheFieldsLeftInFront) {
  dz::QX_NEWSHELL("ODEF");
  dz::QX_NEWSUBSHELL("OF");
  dz::QX_NEWVAR("CITY_C_30", 1.0);
  dz::QX_NVDF("ORDERS", "CUST", "ODEF", "OF", "CUST", "DATA", "ROWS");
  dz::QX_OVDF("CUSTOMERS");
  tracing(true);
  dz::QX_OVDF("ORDERS");
  const std::vector<std::string> want = {"",     " Open Virtual Data File...", "  ORDERS", "     Details :",
                                         "NAME ", "C ", "20 ", "AGE ", "N ", "3 ", "CITY ", "C ", "30 "};
  EXPECT_EQ(con().rows(), want);
}

TEST_F(VdfTest, AnOpenThatCannotFindItsFileIsRefusedAndChangesNothing) {
  struct Case {
    const char* what;
    std::vector<const char*> def;  // details then data names
  };
  const Case cases[] = {
      {"no definition", {}},
      {"data atom", {"CUST", "DEF", "FIELDS", "NOPE", "DATA", "ROWS"}},
      {"data shell", {"CUST", "DEF", "FIELDS", "CUST", "NOPE", "ROWS"}},
      {"data subshell", {"CUST", "DEF", "FIELDS", "CUST", "DATA", "NOPE"}},
      {"details atom", {"NOPE", "DEF", "FIELDS", "CUST", "DATA", "ROWS"}},
      {"details shell", {"CUST", "NOPE", "FIELDS", "CUST", "DATA", "ROWS"}},
      {"details subshell", {"CUST", "DEF", "NOPE", "CUST", "DATA", "ROWS"}},
      {"subshell under another shell", {"CUST", "DATA", "FIELDS", "CUST", "DATA", "ROWS"}},
  };
  dz::QX_OVDF("CUSTOMERS");
  dz::QX_ADDNR();
  std::string before = text_of(table(s::QX_SYSMEM));
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "MISSING" + std::to_string(n++);
    if (c.def.size() == 6) {
      const auto& d = c.def;
      dz::QX_NVDF(name, d[0], d[1], d[2], d[3], d[4], d[5]);
    }
    plat::ErrorObject e = expect_error([&] { dz::QX_OVDF(name); });
    EXPECT_EQ(e.gen(), plat::EG_ARG) << c.what;
    EXPECT_NE(error_text(e).find(name), std::string::npos) << c.what;
    EXPECT_EQ(text_of(table(s::QX_SYSMEM)), before) << c.what;
    EXPECT_EQ(rows(s::QX_AREAS), 1u) << c.what;
  }
}

TEST_F(VdfTest, NamesThatAreNotTextsRaiseWhenAnOpenComparesThem) {
  expect_error([] { dz::QX_OVDF(5.0); });
  dz::QX_NVDF(7.0, "a", "b", "c", "d", "e", "f");
  expect_error([] { dz::QX_OVDF("CUSTOMERS"); });  // the definition walk reaches row 2
  plat::at(row(s::QX_VDFSA, 2), 1) = "ZZ";
  dz::QX_NVDF("BAD", "CUST", "DEF", "FIELDS", Value(), "DATA", "ROWS");
  expect_error([] { dz::QX_OVDF("BAD"); });
  EXPECT_EQ(rows(s::QX_AREAS), 0u);
}

TEST_F(VdfTest, CloseKeepsRecordNumbersAndTheNextOpenLogsAreaZero) {
  fill({{"A", 1}, {"B", 2}});
  dz::QX_CVDF();
  EXPECT_EQ(text_of(dz::QX_GAVDFNAME()), "\"\"");
  EXPECT_EQ(text_of(dz::QX_GAANUM()), "0");
  EXPECT_EQ(text_of(slot(dz::VDF_FIELDS)), "{}");
  EXPECT_EQ(rec_no(), 2);
  EXPECT_EQ(rec_count(), 2);
  EXPECT_EQ(num(slot(dz::DATA_SUBSHELLID)), 2);
  dz::QX_OVDF("CUSTOMERS");
  dz::QX_CVDF();
  dz::QX_SAREA("seven");  // stored untested
  EXPECT_EQ(text_of(dz::QX_GAANUM()), "\"seven\"");
  dz::QX_OVDF("CUSTOMERS");
  EXPECT_EQ(text_of(table(s::QX_AREAS)), R"({{1, "CUSTOMERS"}, {0, "CUSTOMERS"}, {"seven", "CUSTOMERS"}})");
}

TEST_F(VdfTest, LookupsIgnoreTheActiveServer) {
  dz::QX_NEWSERVER("S2", "Slave", "000");
  set_active(0);  // none of these calls reads QX_AS
  dz::QX_NVDF("X", "CUST", "DEF", "FIELDS", "CUST", "DATA", "ROWS");
  dz::QX_OVDF("X");
  EXPECT_EQ(num(slot(dz::DATA_SUBSHELLID)), 2);
}

TEST_F(VdfTest, DefinitionTraceScreen) {
  tracing(true);
  dz::QX_NVDF("SALES", "A", "S", "D", "A2", "S2", "R");
  const std::vector<std::string> want = {"",
                                         " Creating New Virtual Data File...",
                                         "",
                                         "",
                                         "     File Name :SALES",
                                         "     Details in :A S D",
                                         "     Data in :A2 S2 R"};
  EXPECT_EQ(con().rows(), want);
  EXPECT_EQ(con().color(), "BG+/RB");
  EXPECT_EQ(con().waits(), 1);
  EXPECT_EQ(con().ops().back().kind, "wait");
  // A value that is not a text raises on the screen, after the row is stored.
  expect_error([] { dz::QX_NVDF("X", 1.0, "", "", "", "", ""); });
  EXPECT_EQ(rows(s::QX_VDFSA), 3u);
}

TEST_F(VdfTest, OpenTraceScreenListsEachFieldOnThreeLines) {
  tracing(true);
  dz::QX_OVDF("CUSTOMERS");
  const std::vector<std::string> want = {"", " Open Virtual Data File...", "  CUSTOMERS", "     Details :",
                                         "NAME ", "C ", "20 ", "AGE ", "N ", "3 "};
  EXPECT_EQ(con().rows(), want);
  EXPECT_EQ(con().waits(), 1);
  // An open that does nothing shows nothing.
  dz::QX_OVDF("CUSTOMERS");
  EXPECT_EQ(con().waits(), 1);
}

}  // namespace
}  // namespace dztest
