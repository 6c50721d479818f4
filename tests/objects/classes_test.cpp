// Classes and objects: their rows, the class object and the initialisation
// call, the default object, the deletions, the split and list helpers.
#include "objects/obj_fixture.h"

namespace objtest {
namespace {

namespace s = dz::sym;

using ClassTest = ObjTest;

TEST_F(ClassTest, GatewayClassGetsItsRowClassObjectAndLists) {
  server();
  gateway_defs();
  dz::QX_NCLASS("VSL3", Value(), "DATA:L:S", "SYS_C1\\B1");
  ASSERT_EQ(rows(s::QX_CLASSES), 1u);
  EXPECT_EQ(text_of(row(s::QX_CLASSES, 1)), text_of({1.0, 1.0, "VSL3", "", "DATA:L:S", "SYS_C1\\B1"}));
  ASSERT_EQ(rows(s::QX_OBJECTS), 1u);
  EXPECT_EQ(text_of(row(s::QX_OBJECTS, 1)), text_of({1.0, 1.0, "VSL3", "VSL3", 1.0, Value::new_list()}));
  EXPECT_EQ(text(field_of_as(dz::CLASS_COUNT)), "1");
  EXPECT_EQ(text(field_of_as(dz::OBJECT_COUNT)), "1");
  // CLASSINIT found no method: nothing ran, nothing was written.
  EXPECT_EQ(con().output(), "");
  EXPECT_EQ(dz::QX_CASMETHOD().log(), false);
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\"\"");
  EXPECT_EQ(text(dz::QX_HOOP2("DATA:L:S")),
            text_of({"Socket_Address", "Socket_Port", "DATASTR", "Feedback", "MultiSend"}));
  EXPECT_EQ(text(dz::QX_HOOP3("SYS_C1\\B1")),
            text_of({"CONNECT", "SENDDATA", "DATAARRIVAL", "CLOSE", "STARTUP", "SENDVETO", "NEW_CONNECTION",
                     "LISTEN"}));
}

TEST_F(ClassTest, ObjectsAreNamedCountedAndInitialised) {
  server();
  gateway_defs();
  bind("SYS_C1\\B1", "STARTUP", "M_STARTUP");
  dz::QX_NRESIS("INIT");
  dz::QX_NRESIS("CLASSINIT");
  bind("SYS_C1\\B1", "INIT", "M_INIT");
  bind("SYS_C1\\B1", "CLASSINIT", "M_CLASSINIT");
  dz::QX_NCLASS("VSL3", Value(), "DATA:L:S", "SYS_C1\\B1");
  Value ref = dz::QX_NOBJECT(Value(), "VSL3");
  EXPECT_EQ(text(ref), text_of({"OBJECT", 2.0}));
  EXPECT_EQ(text_of(row(s::QX_OBJECTS, 2)), text_of({1.0, 2.0, "OBJ_2", "VSL3", 1.0, Value::new_list()}));
  // The class object got CLASSINIT, the new object INIT, each as a method.
  EXPECT_EQ(log_text(), "M_CLASSINIT this=VSL3 in=T () | M_INIT this=OBJ_2 in=T ()");
  EXPECT_FALSE(dz::QX_CASMETHOD().log());
  // A name equal to the class name, trimmed and in any case, is a class object.
  calls().log.clear();
  dz::QX_NOBJECT(" vsl3 ", "VSL3 ");
  EXPECT_EQ(log_text(), "M_CLASSINIT this= vsl3  in=T ()");
  EXPECT_EQ(text(field_of_as(dz::OBJECT_COUNT)), "3");
}

TEST_F(ClassTest, InitialisationThatCreatesObjectsKeepsTheResult) {
  server();
  subshell("D", "S", "U", {"SPEED"});
  branch("C", "B", {"INIT"});
  bind("C\\B", "INIT", "M_INIT2");
  dz::QX_NCLASS("PUMP", "", "D:S:U", "C\\B");
  int depth = 0;
  calls().actions["M_INIT2"] = [&](plat::Args) {
    if (depth++ < 1) {
      dz::QX_NOBJECT(Value(), "PUMP");
      dz::QX_NOBJECT(Value(), "PUMP");
    }
    return Value();
  };
  Value ref = dz::QX_NOBJECT("P", "PUMP");
  EXPECT_EQ(text(ref), text_of({"OBJECT", 2.0}));
  EXPECT_EQ(rows(s::QX_OBJECTS), 4u);
  EXPECT_EQ(text(field(s::QX_OBJECTS, 3, 3)), "\"OBJ_3\"");
  EXPECT_EQ(text(field(s::QX_OBJECTS, 4, 3)), "\"OBJ_4\"");
}

TEST_F(ClassTest, LookupsArePrefixTrimmedAndCaseSensitive) {
  server();
  dz::QX_NCLASS("VALVEX", "", "", "");
  dz::QX_NCLASS("VALVE", "", "", "");
  // The class object of VALVE belongs to VALVEX, the first class VALVE begins.
  EXPECT_EQ(text(field(s::QX_OBJECTS, 2, 5)), "1");
  dz::QX_NOBJECT(Value(), " VALVE ");
  EXPECT_EQ(text_of(row(s::QX_OBJECTS, 3)), text_of({1.0, 3.0, "OBJ_3", " VALVE ", 1.0, Value::new_list()}));

  dz::QX_NOBJECT("PUMP2", "VALVE");
  dz::QX_NOBJECT("PUMP", "VALVE");
  struct Case {
    const char* name;
    const char* left;  // object names left afterwards
  } cases[] = {{"pump", "VALVEX VALVE OBJ_3 PUMP2 PUMP"},
               {" PUMP ", "VALVEX VALVE OBJ_3 PUMP"},
               {"PUMP", "VALVEX VALVE OBJ_3"},
               {"", "VALVE OBJ_3"}};
  for (const Case& c : cases) {
    dz::QX_DELOBJECT(c.name);
    std::string left;
    for (std::size_t i = 1; i <= rows(s::QX_OBJECTS); ++i)
      left += (left.empty() ? "" : " ") + field(s::QX_OBJECTS, i, 3).str();
    EXPECT_EQ(left, c.left) << c.name;
  }
  dz::QX_DELCLASS("");
  ASSERT_EQ(rows(s::QX_CLASSES), 1u);
  EXPECT_EQ(text(field(s::QX_CLASSES, 1, 3)), "\"VALVE\"");
  dz::QX_DELCLASS("NOSUCH");
  EXPECT_EQ(rows(s::QX_CLASSES), 1u);
  // Ids are never reused after a deletion.
  dz::QX_NCLASS("GATE", "", "", "");
  EXPECT_EQ(text_of(row(s::QX_CLASSES, 2)), text_of({1.0, 3.0, "GATE", "", "", ""}));
}

TEST_F(ClassTest, SecondObjectOfOneNameInitialisesTheFirst) {
  server();
  subshell("D", "S", "U", {"SPEED"});
  branch("C", "B", {"INIT"});
  bind("C\\B", "INIT", "M_INIT3");
  calls().actions["M_INIT3"] = [](plat::Args) {
    dz::QX_OOP1("THIS.SPEED", dz::active_field(dz::OBJECT_COUNT));
    return Value();
  };
  dz::QX_NCLASS("PUMPS", "", "D:S:U", "C\\B");
  dz::QX_NOBJECT("PUMP", "PUMPS");
  dz::QX_NOBJECT("PUMP", "PUMPS");
  ASSERT_EQ(rows(s::QX_OBJECTS), 3u);
  EXPECT_EQ(text(field(s::QX_OBJECTS, 3, 2)), "3");
  // Both initialisations reached the first PUMP: it holds the last value.
  EXPECT_EQ(text(field(s::QX_OBJECTS, 2, 6)), text_of({Value::list_of({"SPEED", "N", 50.0, 3.0})}));
  EXPECT_EQ(text(field(s::QX_OBJECTS, 3, 6)), text(Value::new_list()));
}

TEST_F(ClassTest, DefaultObjectIsSetAndCleared) {
  server();
  gateway_defs();
  dz::QX_NCLASS("VSL3", Value(), "DATA:L:S", "SYS_C1\\B1");
  dz::QX_NOBJECT("PUMP", "VSL3");
  struct Case {
    Value name;
    const char* id;
  } cases[] = {{"NOSUCH", "0"}, {" PUMP ", "2"}, {"VSL", "1"}, {"vsl3", "0"}};
  for (const Case& c : cases) {
    dz::QX_WITHOBJ(c.name);
    EXPECT_TRUE(field_of_as(dz::WITH_OBJECT).identical(c.name));
    EXPECT_EQ(text(field_of_as(dz::WITH_OBJECT_ID)), c.id) << text(c.name);
  }
  dz::QX_WITHOBJ("VSL3");
  dz::QX_OOP1(".DATASTR", "abc");
  EXPECT_EQ(text(dz::QX_OOP2(".DATASTR")), "\"abc\"");
  EXPECT_EQ(text(dz::QX_OOP2("VSL3.DATASTR")), "\"abc\"");
  dz::QX_EWITHOBJECT();
  EXPECT_EQ(text(field_of_as(dz::WITH_OBJECT)), "\"\"");
  EXPECT_EQ(text(field_of_as(dz::WITH_OBJECT_ID)), "0");
  Quit q = expect_quit([] { dz::QX_OOP2(".DATASTR"); });
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
}

TEST_F(ClassTest, SplitKeepsEveryPiece) {
  struct Case {
    Value text, sep;
    std::vector<Value> want;
  } cases[] = {
      {"A..B", Value(), {"A", "", "B"}},
      {".X", Value(), {"", "X"}},
      {"", Value(), {""}},
      {"X.", Value(), {"X", ""}},
      {"A:B:C", ":", {"A", "B", "C"}},
      {"A:B:C", Value(), {"A:B:C"}},
      {" OBJ . M(1.5) ", Value(), {" OBJ ", " M(1", "5) "}},
      {"SYS_C1\\B1", "\\", {"SYS_C1", "B1"}},
  };
  for (const Case& c : cases) {
    Value want = Value::new_list();
    for (const Value& v : c.want) plat::append(want, v);
    EXPECT_EQ(text(dz::QX_HOOP1(c.text, c.sep)), text(want)) << text(c.text);
  }
  for (auto bad : std::vector<std::function<void()>>{[] { dz::QX_HOOP1(Value(), "."); },
                                                      [] { dz::QX_HOOP1(5.0, "."); },
                                                      [] { dz::QX_HOOP1("A.B", ".."); },
                                                      [] { dz::QX_HOOP1("A.B", ""); },
                                                      [] { dz::QX_HOOP1("A.B", 1.0); }})
    expect_error(bad);
}

TEST_F(ClassTest, AttributeAndMethodListsFollowTheirCompares) {
  server();
  gateway_defs();
  subshell("ONLYDATA", "S", "U", {});
  dz::QX_NEWVAR("BLOCK", 2.0, "");
  struct Case {
    const char* which;  // "2" attribute list, "3" method list
    Value layout;
    std::size_t count;
  } cases[] = {
      {"2", "DATA:L:S", 5},     {"2", " data : l : s ", 5}, {"2", "DA:L:", 5},  {"2", "DATA:K:S", 1},
      {"2", "NOSUCH:L:S", 0},   {"2", "DATA:M:S", 0},       {"2", "ONLYDATA:S:U", 0},
      {"2", "NOSUCH", 0},       {"3", "SYS_C1\\B1", 8},     {"3", "sys_c1\\b1", 8},
      {"3", "SYS\\B", 8},       {"3", " SYS_C1\\B1", 0},    {"3", "SYS_C1\\ B1", 0},
      {"3", "NOSUCH", 0},       {"3", "SYS_C1\\X", 0},
  };
  for (const Case& c : cases) {
    Value list = std::string(c.which) == "2" ? dz::QX_HOOP2(c.layout) : dz::QX_HOOP3(c.layout);
    EXPECT_EQ(plat::len(list), c.count) << c.which << " " << text(c.layout);
  }
  // A missing part raises once a row needs it.
  for (auto bad : std::vector<std::function<void()>>{[] { dz::QX_HOOP2("DATA"); },
                                                      [] { dz::QX_HOOP2("DATA:L"); },
                                                      [] { dz::QX_HOOP3("SYS_C1"); },
                                                      [] { dz::QX_HOOP2(Value()); }})
    expect_error(bad);
  // Another server's definitions are not seen.
  server("OTHER");
  EXPECT_EQ(plat::len(dz::QX_HOOP2("DATA:L:S")), 0u);
  EXPECT_EQ(plat::len(dz::QX_HOOP3("SYS_C1\\B1")), 0u);
}

TEST_F(ClassTest, ListsFollowTheStoreAsItChanges) {
  server();
  subshell("D", "S", "U", {"A"});
  branch("C", "B", {"M1"});
  EXPECT_EQ(text(dz::QX_HOOP2("D:S:U")), text_of({"A"}));
  dztest::structure_mode();
  dz::QX_NEWVAR("B", 1.0, Value());
  dztest::circuit_mode();
  dz::QX_NRESIS("M2");
  EXPECT_EQ(text(dz::QX_HOOP2("D:S:U")), text_of({"A", "B"}));
  EXPECT_EQ(text(dz::QX_HOOP3("C\\B")), text_of({"M1", "M2"}));
}

TEST_F(ClassTest, NoActiveServer) {
  for (auto bad : std::vector<std::function<void()>>{
           [] { dz::QX_NCLASS("A", "", "", ""); }, [] { dz::QX_NOBJECT("A", "A"); },
           [] { dz::QX_WITHOBJ("A"); }, [] { dz::QX_EWITHOBJECT(); }, [] { dz::QX_CASMETHOD(); },
           [] { dz::QX_OOP2("A.B"); }, [] { dz::QX_OOP1("A.B", 1.0); }}) {
    auto e = expect_error(bad);
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  }
  dz::QX_DELCLASS("A");
  dz::QX_DELOBJECT("A");
  EXPECT_EQ(plat::len(dz::QX_HOOP2("A:B:C")), 0u);
  EXPECT_EQ(plat::len(dz::QX_HOOP3("A\\B")), 0u);
}

TEST_F(ClassTest, MissingClassEndsTheProgram) {
  server();
  dz::QX_NCLASS("PUMP", "", "", "");
  struct Case {
    const char* class_name;
  } cases[] = {{"VALVE"}, {"pump"}, {"PUMPS"}};
  for (const Case& c : cases) {
    std::size_t before = rows(s::QX_OBJECTS);
    Quit q = expect_quit([&] { dz::QX_NOBJECT("X", c.class_name); });
    EXPECT_EQ(q.code, 1) << c.class_name;
    EXPECT_EQ(q.output, "\nError : class not found");
    EXPECT_EQ(rows(s::QX_OBJECTS), before);
  }
  // The counter was raised before the lookup.
  EXPECT_EQ(text(field_of_as(dz::OBJECT_COUNT)), "4");
  // A class name that is not a text raises.
  expect_error([] { dz::QX_NOBJECT("X", Value()); });
}

TEST_F(ClassTest, ParentMustBeDefinedFirst) {
  server();
  Quit q = expect_quit([] { dz::QX_NCLASS("MOTOR", "DEVICE", "", ""); });
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.output, "\n Error Mother Class not found ! \n Mother Class Name :- DEVICE");
  // The class row was appended, the class object too, before its initialisation.
  EXPECT_EQ(rows(s::QX_CLASSES), 1u);
  EXPECT_EQ(rows(s::QX_OBJECTS), 1u);
  dz::QX_NCLASS("DEVICE", Value(), "", "");
  dz::QX_NCLASS("PUMP", " device ", "", "");
  EXPECT_EQ(rows(s::QX_CLASSES), 3u);
  EXPECT_EQ(con().output(), q.output);
}

TEST_F(ClassTest, EachServerCountsItsOwn) {
  server("A");
  dz::QX_NCLASS("K", "", "", "");
  server("B");
  dz::QX_NCLASS("K", "", "", "");
  dz::QX_NOBJECT(Value(), "K");
  EXPECT_EQ(text_of(row(s::QX_CLASSES, 2)), text_of({2.0, 1.0, "K", "", "", ""}));
  EXPECT_EQ(text_of(row(s::QX_OBJECTS, 3)), text_of({2.0, 2.0, "OBJ_2", "K", 1.0, Value::new_list()}));
  // Deletions see only the active server's rows.
  dztest::set_active(1);
  dz::QX_DELOBJECT("OBJ_2");
  EXPECT_EQ(rows(s::QX_OBJECTS), 3u);
  dz::QX_DELCLASS("K");
  EXPECT_EQ(rows(s::QX_CLASSES), 1u);
  EXPECT_EQ(text(field(s::QX_CLASSES, 1, 1)), "2");
}

}  // namespace
}  // namespace objtest
