// Networks: creation, members joining, and the network of the active server.
#include "networks/net_fixture.h"

namespace nettest {
namespace {

namespace s = dz::sym;

using NetworkTest = NetTest;

TEST_F(NetworkTest, NewNetworkHoldsItsServerAndBecomesTheOneBeingBuilt) {
  server("  Server1 ", "Network", " 000");
  dz::QX_SNEWNET();
  EXPECT_EQ(text(row(s::QX_NETS, 1)), "{\"SERVER1\", 0, {{\"SERVER1\", 5, \" 000\"}}}");
  EXPECT_EQ(text(slot(dz::NET_NAME)), "\"SERVER1\"");
  // The type is whatever the application left in NET_TYPE.
  slot(dz::NET_TYPE) = "star";
  server("Server2", "Slave");
  dz::QX_SNEWNET();
  EXPECT_EQ(text(row(s::QX_NETS, 2)), "{\"SERVER2\", \"star\", {{\"SERVER2\", 5, \"000\"}}}");
  EXPECT_EQ(text(slot(dz::NET_NAME)), "\"SERVER2\"");
}

TEST_F(NetworkTest, NewNetworkNeedsAnActiveServer) {
  auto e = expect_error([] { dz::QX_SNEWNET(); });
  EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  EXPECT_EQ(rows(s::QX_NETS), 0u);
}

TEST_F(NetworkTest, MembersJoinEveryNetworkOfTheNameBeingBuilt) {
  server("Server1", "Network");
  dz::QX_SNEWNET();
  server("Other", "Network");
  dz::QX_SNEWNET();
  server("server1", "Network");
  dz::QX_SNEWNET();  // a second network named SERVER1
  // Passed exactly as given, whatever the values.
  dz::QX_SASER(" slave a ", 3.0, "e");
  dz::QX_SASER(Value(), "x", Value::list_of({1.0}));
  const char* want_member_list =
      "{{\"SERVER1\", 5, \"000\"}, {\" slave a \", 3, \"e\"}, {NIL, \"x\", {1}}}";
  EXPECT_EQ(text(field(s::QX_NETS, 1, 3)), want_member_list);
  EXPECT_EQ(text(field(s::QX_NETS, 2, 3)), "{{\"OTHER\", 5, \"000\"}}");
  EXPECT_EQ(text(field(s::QX_NETS, 3, 3)), want_member_list);
  // Each member is a list of its own.
  EXPECT_FALSE(plat::at(field(s::QX_NETS, 1, 3), 2).identical(plat::at(field(s::QX_NETS, 3, 3), 2)));
}

TEST_F(NetworkTest, JoiningComparesTheNameBeingBuiltTrimmedAndUpperCased) {
  server("Net", "Network");
  dz::QX_SNEWNET();
  struct Case {
    Value building;
    std::size_t added;
  };
  const Case cases[] = {{"NET", 1},  {" net  ", 1}, {"\tNet", 1}, {"NE", 0},
                        {"NETS", 0}, {"", 0},       {" \t ", 0},  {"OTHER", 0}};
  for (const Case& c : cases) {
    std::size_t before = plat::len(field(s::QX_NETS, 1, 3));
    slot(dz::NET_NAME) = c.building;
    dz::QX_SASER("M", 1.0, "e");
    EXPECT_EQ(plat::len(field(s::QX_NETS, 1, 3)) - before, c.added) << text(c.building);
  }
}

TEST_F(NetworkTest, JoiningBeforeAnyNetworkAddsNothing) {
  dz::QX_SASER("M", 1.0, "e");  // no server needed either
  EXPECT_EQ(rows(s::QX_NETS), 0u);
  slot(dz::NET_NAME) = 5.0;
  auto e = expect_error([] { dz::QX_SASER("M", 1.0, "e"); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
}

TEST_F(NetworkTest, NetworkOfTheActiveServer) {
  double s1 = server("Server1", "Network", "a");
  dz::QX_SNEWNET();
  slot(dz::NET_TYPE) = 9.0;
  double s2 = server("Hub", "Network", "b");
  dz::QX_SNEWNET();
  double slave = server(" slave1 ", "Slave");
  dz::QX_SASER("SLAVE1", 3.0, "000");  // in HUB
  slot(dz::NET_NAME) = "SERVER1";
  dz::QX_SASER("  Slave1  ", 3.0, "000");  // and, later, in SERVER1
  double loner = server("Loner", "Slave");
  struct Case {
    double server;
    const char* name;
    const char* type;
  };
  // The first network in table order that lists the server decides.
  const Case cases[] = {{s1, "\"SERVER1\"", "0"},
                        {s2, "\"HUB\"", "9"},
                        {slave, "\"SERVER1\"", "0"},
                        {loner, "\"\"", "NIL"}};
  for (const Case& c : cases) {
    dztest::set_active(c.server);
    EXPECT_EQ(text(dz::QX_GETNETNAME()), c.name) << c.server;
    EXPECT_EQ(text(dz::QX_GETNETTYPE()), c.type) << c.server;
  }
}

TEST_F(NetworkTest, SearchesNeedAServerOnlyWhenANetworkExists) {
  EXPECT_EQ(text(dz::QX_GETNETNAME()), "\"\"");
  EXPECT_EQ(text(dz::QX_GETNETTYPE()), "NIL");
  server("Server1", "Network");
  dz::QX_SNEWNET();
  dztest::set_active(0);
  for (auto call : {+[] { dz::QX_GETNETNAME(); }, +[] { dz::QX_GETNETTYPE(); }}) {
    auto e = expect_error(call);
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  }
}

TEST_F(NetworkTest, AMemberNameThatIsNotATextRaisesWhenReached) {
  server("Server1", "Network");
  dz::QX_SNEWNET();
  dz::QX_SASER(4.0, 3.0, "e");
  // The network server itself is found first, before the bad member.
  EXPECT_EQ(text(dz::QX_GETNETNAME()), "\"SERVER1\"");
  server("Other", "Slave");
  for (auto call : {+[] { dz::QX_GETNETNAME(); }, +[] { dz::QX_GETNETTYPE(); }}) {
    auto e = expect_error(call);
    EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
  }
}

TEST_F(NetworkTest, SecondOnEmptiesTheNetworks) {
  server("Server1", "Network");
  dz::QX_SNEWNET();
  dz::QX_ON();
  EXPECT_EQ(rows(s::QX_NETS), 0u);
  EXPECT_EQ(text(slot(dz::NET_NAME)), "\"\"");
  dz::QX_SASER("M", 1.0, "e");
  EXPECT_EQ(rows(s::QX_NETS), 0u);
}

}  // namespace
}  // namespace nettest
