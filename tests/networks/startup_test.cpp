// The start-up by kind as the run loop runs it: QX_FIREON end to end.
#include "networks/net_fixture.h"

namespace nettest {
namespace {

namespace s = dz::sym;

class FireTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    stand_in_hooks_and_poll();
    probe("I");
  }
  // An idle resistance of the active server recording I.
  static void idle() {
    dz::QX_NEWR("T_I()", "Idle\\I");
    dz::QX_ADDRES("Idle\\I");
  }
  // The active server with a server main resistance S, an idle resistance
  // and a switched-on circuit whose main resistance `m` shuts it down.
  void runnable(const std::string& m) {
    server_main("S");
    idle();
    circuit("C" + m, m);
    log().actions[m] = [] { dz::QX_SHUTDOWN(); };
  }
  static std::string fire() {
    dz::QX_FIREON();
    return log().joined();
  }
};

TEST_F(FireTest, EventServersRegisterTheirHooksAndWalkNoCircuit) {
  struct Case {
    const char* type;
    const char* calls;
  };
  const Case cases[] = {{"Data", "S@1 SRDATA@1"},
                        {"Super Code", "S@1 SRCODE@1"},
                        {"veto", "S@1 SRVETO@1"},
                        {"KORVANT", "S@1 SRDATA@1 SRCODE@1 SRVETO@1"}};
  for (const Case& c : cases) {
    dz::QX_ON();
    log().calls.clear();
    server("Events", c.type);
    runnable("M");
    // Returns at once: no idle resistance, no poll, no circuit entry.
    EXPECT_EQ(fire(), c.calls) << c.type;
    EXPECT_FALSE(dz::active_field(dz::SHUTDOWN_FLAG).log()) << c.type;
  }
}

TEST_F(FireTest, NetworkServerCallsItsStartFunctionsAsItselfThenRuns) {
  server("Other", "Slave");
  circuit("Wrong", "W");  // reached only if the run moved to this server
  log().actions["W"] = [] { dz::QX_SHUTDOWN(); };
  for (const char* f : {"F2", "F4"}) probe(f);
  log().actions["F2"] = [] { dztest::set_active(1); };
  dz::QX_SETCS("T_F2");
  dz::QX_SETQX("T_F4");

  server("Server1", "Network", "n0");
  runnable("M");
  EXPECT_EQ(fire(), "S@2 F2@2 F4@2 I@2 POLL@2 M@2");
  EXPECT_EQ(dz::active().num(), 2);
  EXPECT_EQ(text(row(s::QX_NETS, 1)), "{\"SERVER1\", 0, {{\"SERVER1\", 5, \"n0\"}}}");
  EXPECT_EQ(text(dz::sysmem(dz::NET_START2)), "\"\"");
  EXPECT_EQ(text(dz::sysmem(dz::NET_START4)), "\"\"");
}

TEST_F(FireTest, MembersJoinTheNetworkBeingBuiltEachTimeTheyAreFired) {
  server("Server1", "Network", "n0");
  runnable("M");
  fire();
  server(" Worker ", "Master", "w");
  runnable("M2");
  log().calls.clear();
  EXPECT_EQ(fire(), "S@2 I@2 POLL@2 M2@2");
  fire();  // shut down already: start-up, one pass, the circuit entry
  EXPECT_EQ(text(field(s::QX_NETS, 1, 3)),
            "{{\"SERVER1\", 5, \"n0\"}, {\"WORKER\", 4, \"w\"}, {\"WORKER\", 4, \"w\"}}");
  EXPECT_EQ(text(dz::QX_GETNETNAME()), "\"SERVER1\"");
}

TEST_F(FireTest, OtherKindsWalkTheirCircuitsWithoutJoining) {
  server("Server1", "Network");
  dz::QX_SNEWNET();
  for (const char* type : {"Connection", "Super  Data", ""}) {
    log().calls.clear();
    double index = server("Plain", type);
    runnable("M");
    std::string n = plat::num_to_text(index);
    EXPECT_EQ(fire(), "S@" + n + " I@" + n + " POLL@" + n + " M@" + n) << '"' << type << '"';
  }
  EXPECT_EQ(plat::len(field(s::QX_NETS, 1, 3)), 1u);
}

TEST_F(FireTest, NetworkServerWithNoCircuitAnywhereOnlyStartsUp) {
  probe("F1");
  dz::QX_SETDS("T_F1");
  server("Server1", "Network");
  server_main("S");
  idle();
  EXPECT_EQ(fire(), "S@1 F1@1");
  EXPECT_EQ(rows(s::QX_NETS), 1u);
}

TEST_F(FireTest, ABadStartFunctionEndsTheRunInTheErrorHandler) {
  dz::QX_SETDS("T_F1()");
  server("Server1", "Network");
  runnable("M");
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_SYNTAX) << dztest::error_text(e);
  EXPECT_EQ(log().joined(), "S@1");
}

}  // namespace
}  // namespace nettest
