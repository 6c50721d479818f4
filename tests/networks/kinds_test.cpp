// Server kinds, the active server's name and eigenvalue, the network start
// function slots and the start-up by kind, called directly.
#include "networks/net_fixture.h"

namespace nettest {
namespace {

namespace s = dz::sym;

using KindTest = NetTest;

TEST_F(KindTest, TypeTextGivesTheKind) {
  struct Case {
    const char* type;
    double kind;
  };
  const Case cases[] = {
      {"PROCEDURE", 1}, {"Class", 2}, {"Slave", 3}, {"SLAVE", 3}, {" Slave", 3},
      {"\t\r\n slave   ", 3}, {"master", 4}, {"Network", 5}, {"CONNECTION", 6}, {"Data", 7},
      {"code", 8}, {"VETO", 9}, {"Super Data", 10}, {"super code", 11}, {"SUPER VETO", 12},
      {"Korvant", 13}, {"Super  Data", 0}, {"", 0}, {"   ", 0}, {"SLAVES", 0}, {"SLAV", 0},
      {"Slave\t", 0}, {"SuperData", 0}, {"Procedure()", 0}};
  for (const Case& c : cases) {
    server("S", c.type);
    EXPECT_EQ(dz::QX_SERTYPE().num(), c.kind) << '"' << c.type << '"';
  }
}

TEST_F(KindTest, NameIsTrimmedAndUpperCasedEigenvalueIsAsStored) {
  struct Case {
    Value name, eigen;
    const char* want_name;
    const char* want_eigen;
  };
  const Case cases[] = {{"Server1", "000", "\"SERVER1\"", "\"000\""},
                        {"  Server1  ", " 0 ", "\"SERVER1\"", "\" 0 \""},
                        {"\r\n\tnet a  ", 12.0, "\"NET A\"", "12"},
                        {"net a\r\n", "e", "\"NET A\r\n\"", "\"e\""},  // trailing CR, LF stay
                        {"", Value(), "\"\"", "NIL"}};
  for (const Case& c : cases) {
    dz::QX_NEWSERVER(c.name, "Slave", c.eigen);
    EXPECT_EQ(text(dz::QX_SERNAME()), c.want_name);
    EXPECT_EQ(text(dz::QX_SEREIGEN()), c.want_eigen);
  }
}

TEST_F(KindTest, QueriesNeedAnActiveServerAndTexts) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int gen;
  };
  const Case no_server[] = {{"QX_SERTYPE", [] { dz::QX_SERTYPE(); }, plat::EG_BOUND},
                            {"QX_SERNAME", [] { dz::QX_SERNAME(); }, plat::EG_BOUND},
                            {"QX_SEREIGEN", [] { dz::QX_SEREIGEN(); }, plat::EG_BOUND},
                            {"QX_SYSWORK", [] { dz::QX_SYSWORK(); }, plat::EG_BOUND}};
  for (const Case& c : no_server) {
    auto e = expect_error(c.call);
    EXPECT_EQ(e.gen(), c.gen) << c.what << ": " << dztest::error_text(e);
  }
  dz::QX_NEWSERVER(7.0, false, "000");
  for (const Case& c : {no_server[0], no_server[1], no_server[3]}) {
    auto e = expect_error(c.call);
    EXPECT_EQ(e.gen(), plat::EG_ARG) << c.what << ": " << dztest::error_text(e);
  }
  EXPECT_EQ(text(dz::QX_SEREIGEN()), "\"000\"");
}

TEST_F(KindTest, SettersStoreTheirArgumentAsItComes) {
  struct Case {
    const char* setter;
    int slot;
  };
  const Case cases[] = {{"QX_SETDS", dz::NET_START1}, {"QX_SETCS", dz::NET_START2},
                        {"QX_SETVS", dz::NET_START3}, {"QX_SETQX", dz::NET_START4}};
  // No server needed, nothing trimmed or tested.
  for (const Case& c : cases) {
    for (Value v : {Value(" f(1) "), Value(3.0), Value("start_a")}) {
      plat::call_name(c.setter, {v});
      EXPECT_TRUE(slot(c.slot).identical(v)) << c.setter << " " << text(v);
    }
  }
  EXPECT_EQ(text(slot(dz::NET_START1)), "\"start_a\"");
}

// What the start-up answers and calls, kind by kind.
TEST_F(KindTest, StartUpByKind) {
  stand_in_hooks_and_poll();
  struct Case {
    const char* type;
    bool answer;
    const char* calls;
    std::size_t members_added;  // to the network "NET"
    std::size_t nets_added;
  };
  const Case cases[] = {
      {"Procedure", true, "", 1, 0},   {"Class", true, "", 1, 0},
      {"Slave", true, "", 1, 0},       {"Master", true, "", 1, 0},
      {"Network", true, "", 0, 1},     {"Connection", true, "", 0, 0},
      {"Data", false, "SRDATA", 0, 0}, {"Code", false, "SRCODE", 0, 0},
      {"Veto", false, "SRVETO", 0, 0}, {"Super Data", false, "SRDATA", 0, 0},
      {"Super Code", false, "SRCODE", 0, 0}, {"Super Veto", false, "SRVETO", 0, 0},
      {"Korvant", false, "SRDATA SRCODE SRVETO", 0, 0}, {"Super  Data", true, "", 0, 0},
      {"", true, "", 0, 0}};
  for (const Case& c : cases) {
    dz::QX_ON();
    log().calls.clear();
    server("Net", "Network");
    dz::QX_SNEWNET();
    double index = server("Member", c.type, "e1");
    Value answer = dz::QX_SYSWORK();
    ASSERT_TRUE(answer.is_logical()) << c.type;
    EXPECT_EQ(answer.log(), c.answer) << c.type;
    std::string want;
    for (std::string_view rest = c.calls; !rest.empty();) {
      auto sp = rest.find(' ');
      want += (want.empty() ? "" : " ") + std::string(rest.substr(0, sp)) + "@2";
      rest = sp == std::string_view::npos ? "" : rest.substr(sp + 1);
    }
    EXPECT_EQ(log().joined(), want) << c.type;
    EXPECT_EQ(plat::len(field(s::QX_NETS, 1, 3)) - 1, c.members_added) << c.type;
    EXPECT_EQ(rows(s::QX_NETS) - 1, c.nets_added) << c.type;
    EXPECT_EQ(dz::active().num(), index) << c.type;
    if (c.members_added) {
      EXPECT_EQ(text(plat::at(field(s::QX_NETS, 1, 3), 2)),
                "{\"MEMBER\", " + plat::num_to_text(dz::QX_SERTYPE().num()) + ", \"e1\"}");
    }
  }
}

// An error in a hook registration leaves the start-up at once and reaches
// the error handler; a Korvant server registers nothing after it.
TEST_F(KindTest, ErrorInAHookRegistrationEndsTheStartUp) {
  stand_in_hooks_and_poll();
  log().actions["SRDATA"] = [] { plat::fail(plat::EG_ARG, 777, "registration failed", "SRDATA"); };
  for (const char* type : {"Data", "Super Data", "Korvant"}) {
    dz::QX_ON();
    log().calls.clear();
    server("D", type);
    auto e = expect_error([] { dz::QX_SYSWORK(); });
    EXPECT_EQ(e.gen(), plat::EG_ARG) << type << ": " << dztest::error_text(e);
    EXPECT_EQ(e.subcode.num(), 777) << type;
    EXPECT_EQ(log().joined(), "SRDATA@1") << type;
  }
}

// ---- The network start functions ----

class StartFunctions : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    for (const char* f : {"F1", "F2", "F3", "F4", "G"}) probe(f);
    other_ = server("Other", "Slave");
    net_ = server("Server1", "Network", "n0");
  }
  static std::string slots() {
    std::string r;
    for (int s : {dz::NET_START1, dz::NET_START2, dz::NET_START3, dz::NET_START4})
      r += (r.empty() ? "" : " ") + plat::describe(dz::sysmem(s));
    return r;
  }
  double other_ = 0, net_ = 0;
};

TEST_F(StartFunctions, SetSlotsAreCalledInOrderAndCleared) {
  dz::QX_SETCS("T_F2");
  dz::QX_SETQX("t_f4   ");  // any case, trailing blanks ignored
  EXPECT_TRUE(dz::QX_SYSWORK().log());
  EXPECT_EQ(log().joined(), "F2@2 F4@2");
  EXPECT_EQ(slots(), "\"\" \"\" \"\" \"\"");
  EXPECT_EQ(text(row(s::QX_NETS, 1)), "{\"SERVER1\", 0, {{\"SERVER1\", 5, \"n0\"}}}");
  // A second start-up finds nothing left to call.
  log().calls.clear();
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "");
  EXPECT_EQ(rows(s::QX_NETS), 2u);
}

TEST_F(StartFunctions, BlankAndUnsetSlotsAreSkipped) {
  dz::QX_SETDS(" \t\r\n");
  dz::QX_SETCS(Value());
  dz::QX_SETVS("T_F3");
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F3@2");
  EXPECT_EQ(slots(), "\" \t\r\n\" NIL \"\" \"\"");
}

TEST_F(StartFunctions, EachRunsWithTheNetworkServerActive) {
  dz::QX_SETDS("T_F1");
  dz::QX_SETCS("T_F2");
  log().actions["F1"] = [this] { dztest::set_active(other_); };
  log().actions["F2"] = [] { dztest::set_active(0); };
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F1@2 F2@2");
  EXPECT_EQ(dz::active().num(), net_);
}

TEST_F(StartFunctions, ALaterSlotSetByAStartFunctionIsCalledInTheSameStartUp) {
  dz::QX_SETDS("T_F1");
  log().actions["F1"] = [] {
    dz::QX_SETVS("T_F3");
    dz::QX_SETDS("T_G");  // its own slot: cleared when F1 returns
  };
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F1@2 F3@2");
  EXPECT_EQ(slots(), "\"\" \"\" \"\" \"\"");
}

TEST_F(StartFunctions, AnEarlierSlotSetByAStartFunctionWaitsForTheNextNetworkServer) {
  dz::QX_SETCS("T_F2");
  log().actions["F2"] = [] { dz::QX_SETDS("T_F1"); };
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F2@2");
  EXPECT_EQ(slots(), "\"T_F1\" \"\" \"\" \"\"");
  server("Server2", "Network");
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F2@2 F1@3");
}

TEST_F(StartFunctions, AnythingButABareKnownNameRaisesAndStaysSet) {
  struct Case {
    Value name;
    int gen;
  };
  const Case cases[] = {{"T_F1()", plat::EG_SYNTAX}, {" T_F1", plat::EG_SYNTAX},
                        {"T_F1\t", plat::EG_SYNTAX}, {"1ABC", plat::EG_SYNTAX},
                        {"T_F1 X", plat::EG_SYNTAX}, {"NO_SUCH_FN", plat::EG_NOFUNC},
                        {7.0, plat::EG_ARG},         {false, plat::EG_ARG}};
  for (const Case& c : cases) {
    dz::QX_SETDS("T_F2");  // in slot 1, called and cleared before the bad one
    dz::QX_SETCS(c.name);
    auto e = expect_error([] { dz::QX_SYSWORK(); });
    EXPECT_EQ(e.gen(), c.gen) << text(c.name) << ": " << dztest::error_text(e);
    EXPECT_TRUE(slot(dz::NET_START2).identical(c.name)) << text(c.name);
    EXPECT_EQ(text(slot(dz::NET_START1)), "\"\"");
  }
}

TEST_F(StartFunctions, AnErrorInAStartFunctionIsNotCaught) {
  dz::QX_SETDS("T_F1");
  dz::QX_SETCS("T_F2");
  log().actions["F1"] = [] { plat::fail(plat::EG_ZERODIV, 1, "inside", "F1"); };
  auto e = expect_error([] { dz::QX_SYSWORK(); });
  EXPECT_EQ(e.gen(), plat::EG_ZERODIV);
  EXPECT_EQ(log().joined(), "F1@2");
  EXPECT_EQ(slots(), "\"T_F1\" \"T_F2\" \"\" \"\"");
  // The failed function is not taken for one still running.
  log().actions.clear();
  server("Server2", "Network");
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F1@2 F1@3 F2@3");
}

// A start function that fires another network server: the nested start-up
// skips the function still running and calls the later slots itself.
TEST_F(StartFunctions, NestedStartUpSkipsTheRunningStartFunction) {
  dz::QX_SETDS("T_F1");
  dz::QX_SETCS("T_F2");
  dz::QX_SETVS("T_F3");
  log().actions["F1"] = [] {
    dz::QX_NEWSERVER("Inner", "Network", "i0");
    dz::QX_SYSWORK();
  };
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F1@2 F2@3 F3@3");
  EXPECT_EQ(slots(), "\"\" \"\" \"\" \"\"");
  EXPECT_EQ(dz::active().num(), net_);
  // The network being built is the inner one, created last.
  EXPECT_EQ(text(slot(dz::NET_NAME)), "\"INNER\"");
}

TEST_F(StartFunctions, AStartFunctionCalledFromItselfWouldRecurseSoItIsSkipped) {
  dz::QX_SETDS("T_F1");
  int depth = 0;
  log().actions["F1"] = [&depth] {
    if (++depth > 3) return;
    dz::QX_SYSWORK();  // the same network server, started again
  };
  dz::QX_SYSWORK();
  EXPECT_EQ(log().joined(), "F1@2");
  EXPECT_EQ(rows(s::QX_NETS), 2u);
}

}  // namespace
}  // namespace nettest
