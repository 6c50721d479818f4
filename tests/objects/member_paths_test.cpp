// Member paths: attribute reads and sets, method calls through resistance
// addresses, THIS / THISOBJ / MYSUPER, references and inheritance, and the
// fatal errors.
#include "objects/obj_fixture.h"

namespace objtest {
namespace {

namespace s = dz::sym;

class PathTest : public ObjTest {
 protected:
  // The gateway server with its class VSL3 and bound methods.
  void gateway() {
    server();
    gateway_defs();
    for (const char* m : {"STARTUP", "CONNECT", "SENDDATA"}) bind("SYS_C1\\B1", m, std::string("M_") + m);
    dz::QX_NCLASS("VSL3", Value(), "DATA:L:S", "SYS_C1\\B1");
  }
  // DEVICE (attribute POWER, methods RUN and STOP) and its child MOTOR
  // (attributes SPEED, SPEEDMAX, PART, methods RUN and SET), each on its own
  // subshell and branch; methods bound to M_<CLASS>_<METHOD>.
  void motors() {
    server();
    subshell("DEV", "S", "U", {"POWER"});
    branch("DEVC", "B", {"RUN", "STOP"});
    bind("DEVC\\B", "RUN", "M_DEVICE_RUN");
    bind("DEVC\\B", "STOP", "M_DEVICE_STOP");
    subshell("MOT", "S", "U", {"SPEED", "SPEEDMAX", "PART"});
    branch("MOTC", "B", {"RUN", "SET"});
    bind("MOTC\\B", "RUN", "M_MOTOR_RUN");
    bind("MOTC\\B", "SET", "M_MOTOR_SET");
    dz::QX_NCLASS("DEVICE", Value(), "DEV:S:U", "DEVC\\B");
    dz::QX_NCLASS("MOTOR", "DEVICE", "MOT:S:U", "MOTC\\B");
  }
  Value entries(double object_row) { return field(s::QX_OBJECTS, object_row, 6); }
};

TEST_F(PathTest, GatewayMethodRunsAsMethod) {
  gateway();
  calls().actions["M_STARTUP"] = [](plat::Args) {
    EXPECT_TRUE(dz::QX_CASMETHOD().log());
    return Value(42.0);
  };
  EXPECT_EQ(text(dz::QX_OOP2("VSL3.STARTUP()")), "42");
  EXPECT_EQ(log_text(), "M_STARTUP this=VSL3 in=T ()");
  EXPECT_FALSE(dz::QX_CASMETHOD().log());
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\"VSL3\"");
  // Without parentheses the call text is called unchanged; case and blanks
  // in the object name do not matter.
  calls().log.clear();
  EXPECT_EQ(text(dz::QX_OOP2(" vsl3 .startup")), "42");
  EXPECT_EQ(log_text(), "M_STARTUP this= vsl3  in=T ()");
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\" vsl3 \"");
}

TEST_F(PathTest, AttributesAreSetAndRead) {
  gateway();
  dz::QX_OOP1("VSL3.FEEDBACK", false);
  EXPECT_EQ(text(entries(1)), text_of({Value::list_of({"FEEDBACK", "L", 50.0, false})}));
  dz::QX_OOP1("VSL3.Feedback", true);
  EXPECT_EQ(text(entries(1)), text_of({Value::list_of({"FEEDBACK", "L", 50.0, true})}));
  EXPECT_EQ(text(dz::QX_OOP2("vsl3.feedback")), text(true));
  dz::QX_OOP1("VSL3. socket_address ", "10.0.0.1");
  EXPECT_EQ(text(dz::QX_OOP2("VSL3.SOCKET_ADDRESS")), "\"10.0.0.1\"");
  EXPECT_EQ(text(plat::at(entries(1), 2, 1)), "\" socket_address \"");
  // Without the value argument the attribute holds no value.
  dz::QX_OOP1("VSL3.DATASTR");
  EXPECT_EQ(text(dz::QX_OOP2("VSL3.DATASTR")), "NIL");
  // Reads and sets leave the method fields alone.
  EXPECT_FALSE(dz::QX_CASMETHOD().log());
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\"\"");
  EXPECT_EQ(log_text(), "");
}

TEST_F(PathTest, TypeTextOfStoredValues) {
  gateway();
  struct Case {
    Value v;
    const char* type;
  } cases[] = {{Value::list_of({"OBJECT", 4.0}), "OBJECT"}, {Value::list_of({"OBJECTS", 1.0}), "OBJECT"},
               {Value::list_of({4.0, 5.0}), "A"},          {Value::list_of({"X", 5.0, 6.0}), "A"},
               {Value::list_of({"OBJECT"}), "A"},          {Value::list_of({"object", 1.0}), "A"},
               {"text", "C"},                              {3.5, "N"},
               {true, "L"},                                {Value(), "U"}};
  for (const Case& c : cases) {
    dz::QX_OOP1("VSL3.DATASTR", c.v);
    ASSERT_EQ(plat::len(entries(1)), 1u);
    EXPECT_EQ(text(plat::at(entries(1), 1)), text_of({"DATASTR", c.type, 50.0, c.v})) << text(c.v);
  }
}

TEST_F(PathTest, FatalErrorsWriteTheirLineAndEndTheProgram) {
  gateway();
  dz::QX_NOBJECT("PUMP", "VSL3");
  struct Case {
    std::function<void()> call;
    const char* output;
  } cases[] = {
      {[] { dz::QX_OOP2("VSL3.SOCKET_PORT"); }, "\nError : Method SOCKET_PORT Not Found"},
      {[] { dz::QX_OOP2("VSL3.NOSUCH(1, 2)"); }, "\nError : Method NOSUCH(1, 2) Not Found"},
      {[] { dz::QX_OOP1("VSL3.SOCKET_ADDRESS2", 1.0); }, "\nError : Attribute SOCKET_ADDRESS2 Not Found"},
      {[] { dz::QX_OOP1("VSL3.STARTUP", 1.0); }, "\nError : Attribute STARTUP Not Found"},
      {[] { dz::QX_OOP2("NOSUCH.STARTUP()"); }, "\n ERROR : OBJECT NOT FOUND "},
      {[] { dz::QX_OOP2("VSL.STARTUP()"); }, "\n ERROR : OBJECT NOT FOUND "},
      {[] { dz::QX_OOP1("NOSUCH.DATASTR", 1.0); }, "\n ERROR : OBJECT NOT FOUND "},
      {[] { dz::QX_OOP2("THIS.STARTUP()"); }, "\n ERROR : OBJECT NOT FOUND "},
      {[] { dz::QX_OOP2(".STARTUP()"); }, "\n ERROR : OBJECT NOT FOUND "},
      {[] { dz::QX_OOP2("MYSUPER.STARTUP()"); }, "\n ERROR : OBJECT NOT FOUND "},
  };
  for (const Case& c : cases) {
    Quit q = expect_quit(c.call);
    EXPECT_EQ(q.code, 1) << q.output;
    EXPECT_EQ(q.output, c.output);
  }
  EXPECT_EQ(log_text(), "");
}

TEST_F(PathTest, WholeAttributeNamesOnly) {
  motors();
  dz::QX_NOBJECT("PUMP", "MOTOR");
  dz::QX_OOP1("PUMP.SPEEDMAX", 9.0);
  dz::QX_OOP1("PUMP.SPEED", 5.0);
  EXPECT_EQ(text(entries(3)), text_of({Value::list_of({"SPEEDMAX", "N", 50.0, 9.0}),
                                       Value::list_of({"SPEED", "N", 50.0, 5.0})}));
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.SPEED")), "5");
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.SPEEDMAX")), "9");
}

TEST_F(PathTest, InheritanceAndSuper) {
  motors();
  dz::QX_NOBJECT("PUMP", "MOTOR");
  // Attributes of both classes.
  dz::QX_OOP1("PUMP.POWER", 230.0);
  dz::QX_OOP1("PUMP.SPEED", 5.0);
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.POWER")), "230");
  // The nearest class wins; MYSUPER reaches the parent's method with THIS
  // still the object.
  calls().actions["M_MOTOR_RUN"] = [](plat::Args) {
    Value r = dz::QX_OOP2("MYSUPER.RUN()");
    return Value("motor+" + r.str());
  };
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.RUN()")), "\"motor+M_DEVICE_RUN\"");
  EXPECT_EQ(log_text(), "M_MOTOR_RUN this=PUMP in=T () | M_DEVICE_RUN this=PUMP in=T ()");
  // Inherited only: STOP comes from DEVICE.
  calls().log.clear();
  calls().actions.clear();
  dz::QX_OOP2("PUMP.STOP()");
  EXPECT_EQ(log_text(), "M_DEVICE_STOP this=PUMP in=T ()");
  // MYSUPER of a method that only MOTOR has: the message names the member.
  calls().actions["M_MOTOR_SET"] = [](plat::Args) { return dz::QX_OOP2("MYSUPER.SET()"); };
  Quit q = expect_quit([] { dz::QX_OOP2("PUMP.SET()"); });
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.output, "\nError : Method SET() Not Found");
}

TEST_F(PathTest, SuperClimbsTheChainLevelByLevel) {
  server();
  const char* classes[] = {"BASE", "MID", "TOP"};
  for (const char* c : classes) {
    std::string br = std::string(c) + "C";
    subshell(c, "S", "U", {"X"});
    branch(br.c_str(), "B", {"RUN"});
    bind(br + "\\B", "RUN", std::string("M_") + c);
  }
  dz::QX_NCLASS("BASE", Value(), "BASE:S:U", "BASEC\\B");
  dz::QX_NCLASS("MID", "BASE", "MID:S:U", "MIDC\\B");
  dz::QX_NCLASS("TOP", "MID", "TOP:S:U", "TOPC\\B");
  dz::QX_NOBJECT("T1", "TOP");
  // Each level calls its super: the chain is climbed once, and ends.
  calls().actions["M_TOP"] = [](plat::Args) { return dz::QX_OOP2("MYSUPER.RUN()"); };
  calls().actions["M_MID"] = [](plat::Args) { return dz::QX_OOP2("MYSUPER.RUN()"); };
  EXPECT_EQ(text(dz::QX_OOP2("T1.RUN()")), "\"M_BASE\"");
  EXPECT_EQ(log_text(), "M_TOP this=T1 in=T () | M_MID this=T1 in=T () | M_BASE this=T1 in=T ()");
  // Called from outside any method, MYSUPER takes the second method of the
  // name, for the object THIS_OBJECT names.
  calls().log.clear();
  calls().actions.clear();
  dz::QX_OOP2("MYSUPER.RUN()");
  EXPECT_EQ(log_text(), "M_MID this=T1 in=T ()");
  // MYSUPER of BASE's own method from within it finds nothing above.
  calls().log.clear();
  calls().actions["M_TOP"] = [](plat::Args) { return dz::QX_OOP2("MYSUPER.RUN()"); };
  calls().actions["M_BASE"] = [](plat::Args) { return dz::QX_OOP2("MYSUPER.RUN()"); };
  calls().actions["M_MID"] = [](plat::Args) { return dz::QX_OOP2("MYSUPER.RUN()"); };
  Quit q = expect_quit([] { dz::QX_OOP2("T1.RUN()"); });
  EXPECT_EQ(q.output, "\nError : Method RUN() Not Found");
}

TEST_F(PathTest, ClassWithoutMethodsUsesItsParentsSpec) {
  motors();
  dz::QX_NCLASS("QUIET", "DEVICE", "", "");
  dz::QX_NOBJECT("Q", "QUIET");
  EXPECT_EQ(text(dz::QX_OOP2("Q.RUN()")), "\"M_DEVICE_RUN\"");
  dz::QX_OOP1("Q.POWER", 1.0);
  EXPECT_EQ(text(dz::QX_OOP2("Q.POWER")), "1");
  Quit q = expect_quit([] { dz::QX_OOP1("Q.SPEED", 1.0); });
  EXPECT_EQ(q.output, "\nError : Attribute SPEED Not Found");
}

TEST_F(PathTest, KeywordsStandForThisObject) {
  motors();
  dz::QX_NOBJECT("PUMP", "MOTOR");
  dz::QX_NOBJECT("THISTLE", "MOTOR");
  dz::QX_OOP1("PUMP.SPEED", 1.0);
  dz::QX_OOP1("THISTLE.SPEED", 2.0);
  calls().actions["M_MOTOR_SET"] = [](plat::Args) {
    std::string r;
    for (const char* p : {"THIS.SPEED", "this.SPEED", " This .SPEED", "THISOBJ.SPEED", " thisobj.SPEED",
                          "THISTLE.SPEED"})
      r += plat::num_to_text(dz::QX_OOP2(p).num());
    dz::QX_OOP1(" this .SPEED", 7.0);
    return Value(r);
  };
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.SET()")), "\"111112\"");
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.SPEED")), "7");
  // In a set, MYSUPER is an object name like any other.
  Quit q = expect_quit([] { dz::QX_OOP1("MYSUPER.SPEED", 1.0); });
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
}

TEST_F(PathTest, PathsContinueThroughReferences) {
  motors();
  dz::QX_NOBJECT("PUMP", "MOTOR");  // object 3
  dz::QX_NOBJECT(Value(), "MOTOR");  // object 4, OBJ_4
  dz::QX_NOBJECT("P2", "MOTOR");     // object 5
  // PART not set yet: the path stays on PUMP.
  dz::QX_OOP1("PUMP.SPEED", 1.0);
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.PART.SPEED")), "1");
  // Not a declared attribute: the same.
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.NOSUCH.SPEED")), "1");
  Value ref = Value::list_of({"OBJECT", 4.0});
  dz::QX_OOP1("PUMP.PART", ref);
  dz::QX_OOP1("PUMP.PART.SPEED", 44.0);
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.PART.SPEED")), "44");
  EXPECT_EQ(text(dz::QX_OOP2("OBJ_4.SPEED")), "44");
  EXPECT_TRUE(dz::QX_OOP2("PUMP.PART").identical(ref));
  // A method through a reference runs on the referenced object.
  dz::QX_OOP2("PUMP.PART.RUN()");
  EXPECT_EQ(log_text(), "M_MOTOR_RUN this=OBJ_4 in=T ()");
  // A reference to a named object reaches it by the id it carries.
  dz::QX_OOP1("P2.SPEED", 55.0);
  dz::QX_OOP1("OBJ_4.PART", Value::list_of({"OBJECT", 5.0}));
  EXPECT_EQ(text(dz::QX_OOP2("PUMP.PART.PART.SPEED")), "55");
  // A reference to an object that is gone.
  dz::QX_DELOBJECT("P2");
  Quit q = expect_quit([] { dz::QX_OOP2("OBJ_4.PART.SPEED"); });
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
  // An attribute in the middle that holds no reference raises.
  for (Value v : {Value(3.0), Value("OBJ_4"), Value::list_of({"OBJECT"}), Value::list_of({"OBJECT", "4"})}) {
    dz::QX_OOP1("PUMP.PART", v);
    auto e = expect_error([] { dz::QX_OOP2("PUMP.PART.SPEED"); });
    EXPECT_EQ(e.gen(), plat::EG_ARG) << text(v);
  }
}

TEST_F(PathTest, AReferenceIsFollowedByItsIdAmongTheActiveServersObjects) {
  // Formerly a path went on to the object named "OBJ_" + id, which only an
  // object created without a name bears; now it goes on to the object with
  // that id, whatever its name.
  motors();
  dz::QX_NOBJECT("PUMP", "MOTOR");   // object 3
  dz::QX_NOBJECT(Value(), "MOTOR");  // object 4, OBJ_4
  dz::QX_NOBJECT("P2", "MOTOR");     // object 5
  dz::QX_NOBJECT("OBJ_9", "MOTOR");  // object 6, named like object 9 would be
  dz::QX_OOP1("OBJ_4.SPEED", 44.0);
  dz::QX_OOP1("P2.SPEED", 55.0);
  dz::QX_OOP1("OBJ_9.SPEED", 66.0);
  // A second server whose object 7 exists; the first server has none.
  server("S2");
  dz::QX_NCLASS("K", Value(), "", "");
  for (int i = 0; i < 6; ++i) dz::QX_NOBJECT(Value(), "K");
  dztest::set_active(1);
  struct Case {
    Value id;
    const char* read;  // the value read, or "not found", or "error"
    const char* was;   // what the name "OBJ_" + id gave
  };
  const Case cases[] = {
      {4.0, "44", "44"},                 // an object without a name of its own
      {5.0, "55", "not found"},          // a named object
      {6.0, "66", "not found"},          // named "OBJ_9"
      {9.0, "not found", "66"},          // no object 9
      {7.0, "not found", "not found"},   // object 7 is the other server's
      {0.0, "not found", "not found"},
      {4.5, "error", "not found"},       // no whole number
      {-4.0, "not found", "not found"},
  };
  for (const Case& c : cases) {
    dz::QX_OOP1("PUMP.PART", Value::list_of({"OBJECT", c.id}));
    const std::string what = text(c.id) + " (was " + c.was + ")";
    if (std::string(c.read) == "error") {
      auto e = expect_error([] { dz::QX_OOP2("PUMP.PART.SPEED"); });
      EXPECT_EQ(e.gen(), plat::EG_ARG) << what;
    } else if (std::string(c.read) == "not found") {
      Quit q = expect_quit([] { dz::QX_OOP2("PUMP.PART.SPEED"); });
      EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ") << what;
    } else {
      EXPECT_EQ(text(dz::QX_OOP2("PUMP.PART.SPEED")), c.read) << what;
    }
  }
  // Sets and method calls follow the reference the same way, and THIS in
  // the method names the object reached.
  dz::QX_OOP1("PUMP.PART", Value::list_of({"OBJECT", 5.0}));
  dz::QX_OOP1("PUMP.PART.SPEED", 56.0);
  EXPECT_EQ(text(dz::QX_OOP2("P2.SPEED")), "56");
  calls().log.clear();
  dz::QX_OOP2("PUMP.PART.RUN()");
  EXPECT_EQ(log_text(), "M_MOTOR_RUN this=P2 in=T ()");
}

Value ten_times(plat::Args a) { return a[0].as_num("F") * 10; }

TEST_F(PathTest, ArgumentListsReachTheBoundCall) {
  motors();
  plat::register_proc("F", &ten_times);
  dz::QX_NOBJECT("PUMP", "MOTOR");
  dz::QX_OOP2("PUMP.SET(F(1))");
  dz::QX_OOP2("PUMP.set( 2, 'a' )");
  EXPECT_EQ(log_text(), "M_MOTOR_SET this=PUMP in=T (10) | M_MOTOR_SET this=PUMP in=T (2,\"a\")");
  Quit q = expect_quit([] { dz::QX_OOP2("PUMP.SET(1.5)"); });
  EXPECT_EQ(q.output, "\nError : Method 5) Not Found");
}

TEST_F(PathTest, MissingInitialisationIsSilent) {
  gateway();
  dz::QX_OOP2("VSL3.STARTUP()");
  calls().log.clear();
  dz::active_field(dz::THIS_OBJECT) = "X";
  for (const char* p : {"VSL3.INIT()", "VSL3.CLASSINIT()", "VSL3.INITIALIZE()", "VSL3.INIT", "VSL3.ClassInit(1)"})
    EXPECT_TRUE(dz::QX_OOP2(p).is_nil()) << p;
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\"X\"");
  EXPECT_FALSE(dz::QX_CASMETHOD().log());
  // Upper-cased but not trimmed: a blank before the name is a missing method.
  Quit q = expect_quit([] { dz::QX_OOP2("VSL3. INIT()"); });
  EXPECT_EQ(q.output, "\nError : Method  INIT() Not Found");
  EXPECT_EQ(log_text(), "");
}

TEST_F(PathTest, UnboundMethodCallsNothing) {
  gateway();
  // LISTEN is a resistance of the branch, but nothing is bound to it.
  EXPECT_TRUE(dz::QX_OOP2("VSL3.LISTEN()").is_nil());
  EXPECT_FALSE(dz::QX_CASMETHOD().log());
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\"VSL3\"");
  // An attribute with a value wins over a method of its name.
  subshell("X", "S", "U", {"STARTUP"});
  dz::QX_NCLASS("BOTH", Value(), "X:S:U", "SYS_C1\\B1");
  dz::QX_OOP2("BOTH.STARTUP");
  EXPECT_EQ(log_text(), "M_STARTUP this=BOTH in=T ()");
  dz::QX_OOP1("BOTH.STARTUP", "value");
  EXPECT_EQ(text(dz::QX_OOP2("BOTH.STARTUP")), "\"value\"");
  EXPECT_EQ(calls().log.size(), 1u);
}

TEST_F(PathTest, NestedMethodCallsGiveTheOuterItsFieldsBack) {
  gateway();
  dz::QX_NOBJECT("OTHER", "VSL3");
  calls().actions["M_CONNECT"] = [](plat::Args) {
    dz::QX_OOP2("OTHER.SENDDATA()");
    // After the inner call the outer method still runs as a method of VSL3.
    EXPECT_TRUE(dz::QX_CASMETHOD().log());
    EXPECT_EQ(dz::active_field(dz::THIS_OBJECT).str(), "VSL3");
    return Value();
  };
  dz::QX_OOP2("VSL3.CONNECT()");
  EXPECT_EQ(log_text(), "M_CONNECT this=VSL3 in=T () | M_SENDDATA this=OTHER in=T ()");
  EXPECT_FALSE(dz::QX_CASMETHOD().log());
  EXPECT_EQ(text(field_of_as(dz::THIS_OBJECT)), "\"VSL3\"");
}

TEST_F(PathTest, MotherClassErrors) {
  motors();
  dz::QX_NOBJECT("PUMP", "MOTOR");
  dz::QX_DELCLASS("DEVICE");
  struct Case {
    std::function<void()> call;
  } cases[] = {{[] { dz::QX_OOP2("PUMP.SPEED"); }}, {[] { dz::QX_OOP1("PUMP.SPEED", 1.0); }},
               {[] { dz::QX_OOP2("PUMP.RUN()"); }}};
  for (const Case& c : cases) {
    Quit q = expect_quit(c.call);
    EXPECT_EQ(q.code, 1);
    EXPECT_EQ(q.output, "\n Error Mother Class not found ! \n Mother Class Name :- DEVICE");
  }
}

TEST_F(PathTest, ChainCyclesAndLostClasses) {
  server();
  dz::QX_NCLASS("A", "", "", "");
  dz::QX_NCLASS("B", "A", "", "");
  plat::at(row(s::QX_CLASSES, 1), 4) = " b";  // A's parent is now B: A, B, A, ...
  Quit q = expect_quit([] { dz::QX_OOP2("B.INIT()"); });
  EXPECT_EQ(q.output, "\n Error Mother Class not found ! \n Mother Class Name :-  b");
  // A class that is its own parent.
  dz::QX_NCLASS("SELF", Value(), "", "");
  plat::at(row(s::QX_CLASSES, 3), 4) = "SELF";
  q = expect_quit([] { dz::QX_OOP2("SELF.INIT()"); });
  EXPECT_EQ(q.output, "\n Error Mother Class not found ! \n Mother Class Name :- SELF");
  // An object whose class row is gone: a runtime error.
  dz::QX_DELCLASS("SELF");
  auto e = expect_error([] { dz::QX_OOP2("SELF.INIT()"); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
}

TEST_F(PathTest, ParentFoundAfterOrBeforeItsChild) {
  server();
  subshell("P1", "S", "U", {"FROM_P1"});
  subshell("P2", "S", "U", {"FROM_P2"});
  subshell("G", "S", "U", {"FROM_G"});
  // Two classes named P: the child's parent is the first in the table; the
  // grandparent G stands after them.
  dz::QX_NCLASS("G", Value(), "G:S:U", "");
  dz::QX_NCLASS("P", "G", "P1:S:U", "");
  dz::QX_NCLASS("P", "G", "P2:S:U", "");
  dz::QX_NCLASS("C", "P", "", "");
  dz::QX_NOBJECT("OBJ", "C");
  dz::QX_OOP1("OBJ.FROM_P1", 1.0);
  dz::QX_OOP1("OBJ.FROM_G", 2.0);
  Quit q = expect_quit([] { dz::QX_OOP1("OBJ.FROM_P2", 1.0); });
  EXPECT_EQ(q.output, "\nError : Attribute FROM_P2 Not Found");
}

TEST_F(PathTest, BadPathsRaise) {
  gateway();
  for (auto bad : std::vector<std::function<void()>>{[] { dz::QX_OOP2("VSL3"); }, [] { dz::QX_OOP2(""); },
                                                      [] { dz::QX_OOP2(Value()); }, [] { dz::QX_OOP1(5.0, 1.0); },
                                                      [] { dz::QX_OOP1("VSL3", 1.0); }})
    expect_error(bad);
  // A path beginning with "." with no default object is not completed.
  Quit q = expect_quit([] { dz::QX_OOP2(".DATASTR"); });
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
}

TEST_F(PathTest, OtherServersObjectsAreNotSeen) {
  gateway();
  dz::QX_OOP1("VSL3.DATASTR", "one");
  server("SECOND");
  Quit q = expect_quit([] { dz::QX_OOP2("VSL3.DATASTR"); });
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
  dztest::set_active(1);
  EXPECT_EQ(text(dz::QX_OOP2("VSL3.DATASTR")), "\"one\"");
}

TEST_F(PathTest, TwoObjectsOfOneNameReachTheFirst) {
  gateway();
  dz::QX_NOBJECT("PUMP", "VSL3");
  dz::QX_NOBJECT("pump", "VSL3");
  dz::QX_OOP1("PUMP.DATASTR", "x");
  EXPECT_EQ(plat::len(entries(2)), 1u);
  EXPECT_EQ(plat::len(entries(3)), 0u);
}

}  // namespace
}  // namespace objtest
