// The gateway client's definition, access points, binding and the sends
// that hand over to it, checked against the records written to a real
// "QX2.DBF".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway/gateway_fixture.h"

namespace dztest::gw {
namespace {

using plat::Value;

class ClientTest : public GatewayTest {};

TEST_F(ClientTest, LevelThreeDefinesTheClientInTheActiveServer) {
  server("OTHER");
  double s = server("CLIENT");
  EXPECT_TRUE(dz::QX_SVSL("3").is_nil());
  EXPECT_EQ(dz::QX_GVSL().num(), 2);
  EXPECT_TRUE(gateway_on());
  EXPECT_FALSE(gateway_bound());
  EXPECT_EQ(plat::var(dz::sym::QX_FLAG).num(), 4);
  EXPECT_EQ(plat::var(dz::sym::QX_FLAG2).num(), 3);
  EXPECT_EQ(plat::var(dz::sym::QX_FLAG3).num(), 4);
  EXPECT_EQ(dz::active_field(dz::MAIN_RES).str(), "CIRCUITS\\SYS_C1\\B1\\STARTUP");
  // STARTUP ran: the shared folder from VETOPATH.TXT.
  EXPECT_EQ(dz::QX_GVSP().str(), shared.path());

  // The counters the client adds.
  struct Count {
    int field;
    double want;
  } counts[] = {{dz::ATOM_COUNT, 1},    {dz::SHELL_COUNT, 2},  {dz::SUBSHELL_COUNT, 5},
                {dz::ELECTRON_COUNT, 6}, {dz::CIRCUIT_COUNT, 1}, {dz::BRANCH_COUNT, 2},
                {dz::RES_COUNT, 9},     {dz::VETO_COUNT, 1},   {dz::CHANNEL_COUNT, 2},
                {dz::CONN_COUNT, 1},    {dz::CLASS_COUNT, 1},  {dz::OBJECT_COUNT, 1}};
  for (const Count& c : counts) EXPECT_EQ(dz::active_field(c.field).num(), c.want) << "field " << c.field;

  // The nine bindings end the resistance table, in order; no sixth.
  const char* bindings[][2] = {
      {"ravqin1()", "Circuits\\SYS_C1\\B1\\CONNECT"},      {"ravqin2()", "Circuits\\SYS_C1\\B1\\SENDDATA"},
      {"ravqin3()", "Circuits\\SYS_C1\\B1\\DATAARRIVAL"},  {"ravqin4()", "Circuits\\SYS_C1\\B1\\CLOSE"},
      {"ravqin5()", "Circuits\\SYS_C1\\B1\\STARTUP"},      {"ravqin7()", "Circuits\\SYS_C1\\B1\\SENDVETO"},
      {"ravqin8()", "Circuits\\SYS_C1\\B1\\NEW_CONNECTION"}, {"ravqin9()", "Circuits\\SYS_C1\\B2\\MAIN"},
      {"ravqin10()", "Circuits\\SYS_C1\\B1\\LISTEN"}};
  std::size_t n = rows(dz::sym::QX_RESISTANCES);
  ASSERT_GE(n, 9u);
  for (std::size_t i = 0; i < 9; ++i)
    EXPECT_EQ(text_of(row(dz::sym::QX_RESISTANCES, static_cast<double>(n - 8 + i))),
              text_of({s, bindings[i][0], bindings[i][1]}));

  // The veto, the two channels and the connection.
  EXPECT_EQ(text_of(row(dz::sym::QX_VETOS, 1)),
            text_of({s, 1.0, "DATA_ARRIVAL", "GENERAL", "SYS_C1", "B1", "DATAARRIVAL"}));
  EXPECT_EQ(text_of(row(dz::sym::QX_CHANNELS, 1)),
            text_of({s, 1.0, "MY_INPUT_CHANNEL", "Input", "DATA", "K", "S"}));
  EXPECT_EQ(text_of(row(dz::sym::QX_CHANNELS, 2)),
            text_of({s, 2.0, "MY_OUTPUT_CHANNEL", "Output", "DATA", "K", "D"}));
  EXPECT_EQ(text_of(row(dz::sym::QX_CONNECTIONS, 1)),
            text_of({s, 1.0, "MYCON", 1.0, "MY_INPUT_CHANNEL", "MY_OUTPUT_CHANNEL", 0.0, 0.0, "DATA", "K", "P",
                     "MYCON", Value::list_of({"TCPIP"})}));

  // The class and its object; the attributes start as the main function
  // leaves them.
  EXPECT_EQ(rows(dz::sym::QX_CLASSES), 1u);
  EXPECT_EQ(rows(dz::sym::QX_OBJECTS), 1u);
  EXPECT_EQ(field(dz::sym::QX_OBJECTS, 1, 3).str(), "VSL3");
  EXPECT_FALSE(attr("FEEDBACK").log());
  EXPECT_FALSE(attr("MULTISEND").log());
  // The client defines no receiving veto and no input channel.
  EXPECT_TRUE(plat::is_empty_value(dz::active_field(dz::RECEIVING_VETO)));
  EXPECT_TRUE(plat::is_empty_value(dz::active_field(dz::INPUT_CHANNEL)));
  // Nothing is written by the definition.
  expect_records({});
}

TEST_F(ClientTest, TracingShowsAScreenForEveryRowCreated) {
  server("CLIENT");
  tracing(true);
  int before = con().waits();
  dz::QX_SVSL("3");
  // 1 atom, 2 shells, 5 subshells, 6 electrons, 1 circuit, 2 branches,
  // 9 resistances, 1 veto, 2 channels, 1 connection and 9 bindings.
  EXPECT_EQ(con().waits() - before, 39);
  EXPECT_EQ(dz::QX_GVSP().str(), shared.path());
}

TEST_F(ClientTest, EachDefinitionIsCompleteAgain) {
  client();
  dz::QX_IPCLI();
  EXPECT_EQ(dz::active_field(dz::RES_COUNT).num(), 18);
  EXPECT_EQ(dz::active_field(dz::CONN_COUNT).num(), 2);
  EXPECT_EQ(dz::active_field(dz::CLASS_COUNT).num(), 2);
  EXPECT_EQ(rows(dz::sym::QX_RESISTANCES), 18u);
}

TEST_F(ClientTest, LevelThreeWithNoServerRaises) {
  auto e = expect_error([] { dz::QX_SVSL("3"); });
  EXPECT_NE(e.gen(), 0);
}

TEST_F(ClientTest, AccessPointsAreAppendedAsGiven) {
  dz::QX_DSAP(" b ", "10.0.0.2", "7000");
  dz::QX_DSAP(" b ", "10.0.0.3", "7001");
  EXPECT_EQ(text_of(table(dz::sym::QX_SAP)),
            text_of({Value::list_of({" b ", "10.0.0.2", "7000"}), Value::list_of({" b ", "10.0.0.3", "7001"})}));
}

TEST_F(ClientTest, AccessPointLookupComparesWholeTrimmedUpperCasedNames) {
  client();
  EXPECT_FALSE(dz::QX_SSAP("ANY").log());  // no access points at all
  dz::QX_DSAP("  server b ", "10.0.0.2", "7000");
  dz::QX_DSAP("SERVER B", "10.0.0.3", "7001");
  dz::QX_DSAP("SERVER", "10.0.0.4", "7002");
  struct Case {
    const char* asked;
    bool found;
    const char* address;
    const char* port;
  } cases[] = {
      {"SERVER B", true, "10.0.0.2", "7000"},  // the first of two, despite case and blanks
      {" server b", true, "10.0.0.2", "7000"},
      {"SERVER", true, "10.0.0.4", "7002"},
      {"SERV", false, "10.0.0.4", "7002"},  // only the beginning: no match, values kept
      {"SERVER BX", false, "10.0.0.4", "7002"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dz::QX_SSAP(c.asked).log(), c.found) << c.asked;
    EXPECT_EQ(attr("SOCKET_ADDRESS").str(), c.address) << c.asked;
    EXPECT_EQ(attr("SOCKET_PORT").str(), c.port) << c.asked;
  }
  EXPECT_EQ(expect_error([] { dz::QX_SSAP(5.0); }).gen(), plat::EG_ARG);
}

TEST_F(ClientTest, MatchingAccessPointWithoutTheClientEndsTheProgram) {
  server("PLAIN");
  dz::QX_DSAP("B", "h", "1");
  EXPECT_FALSE(dz::QX_SSAP("C").log());  // no match needs no object
  Quit q = expect_quit([] { dz::QX_SSAP("B"); });
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
  q = expect_quit([] { dz::QX_L3SD("x"); });
  EXPECT_EQ(q.output, "\n ERROR : OBJECT NOT FOUND ");
}

TEST_F(ClientTest, BindWithoutAccessPointDoesNothing) {
  client();
  dz::QX_DSAP("SOMEONE ELSE", "h", "1");
  dz::QX_STARTBIND();
  EXPECT_FALSE(gateway_bound());
  expect_records({});
  EXPECT_EQ(con().output(), "");
}

TEST_F(ClientTest, BindWritesSixRecordsToTheGateway) {
  struct Case {
    const char* what;
    bool multisend, feedback;
    const char* ms_veto;
    const char* fb_veto;
  } cases[] = {
      {"switches left false", false, false, "MULTISENDOFF", "FEEDBACKOFF"},
      {"both set true", true, true, "MULTISENDON", "FEEDBACKON"},
      {"only multisend", true, false, "MULTISENDON", "FEEDBACKOFF"},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dbf::close_all();
    shared.copy_fixture("QX2.DBF");
    client();
    dz::QX_DSAP(" client ", "192.168.1.9", "8080");
    if (c.multisend) dz::QX_OOP1("VSL3.MULTISEND", true);
    if (c.feedback) dz::QX_OOP1("VSL3.FEEDBACK", true);
    dz::QX_STARTBIND();
    EXPECT_TRUE(gateway_bound()) << c.what;
    EXPECT_TRUE(gateway_on()) << c.what;
    expect_records({connect_rec(), data_rec("192.168.1.9", 1), data_rec("8080", 1), veto_rec("BIND", 1),
                    veto_rec(c.ms_veto, 1), veto_rec(c.fb_veto, 1)});
    EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 1) << c.what;
  }
}

TEST_F(ClientTest, BindWithASwitchThatIsNotALogicalRaises) {
  client();
  dz::QX_DSAP("CLIENT", "h", "1");
  dz::QX_OOP1("VSL3.MULTISEND", "yes");
  auto e = expect_error([] { dz::QX_STARTBIND(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << error_text(e);
  EXPECT_FALSE(gateway_bound());
  expect_records({connect_rec(), data_rec("h", 1), data_rec("1", 1), veto_rec("BIND", 1)});
}

TEST_F(ClientTest, ConnectSendsAndDisconnectGoThroughTheGateway) {
  client();
  dz::QX_DSAP("B", "10.1.1.1", "9000");
  // The application's connection: A has no access point, B has one.
  app_connection({"A", "B"});
  dz::QX_CCONNECT();
  EXPECT_TRUE(gateway_bound());
  EXPECT_TRUE(gateway_on());
  std::vector<std::string> want = {connect_rec(), data_rec("10.1.1.1", 1), data_rec("9000", 1),
                                   veto_rec("CONNECT", 1)};
  expect_records(want);  // A gets no connect record
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({1.0}));

  // The client's connect method left its own connection current.
  dz::QX_CSD("hello");
  want.push_back(data_rec("hello", 1));
  want.push_back(veto_rec("SENDDATA", 1));
  dz::QX_CSV("STOP");
  want.push_back(data_rec("STOP", 1));
  want.push_back(veto_rec("SENDVETO", 1));
  expect_records(want);
  EXPECT_TRUE(gateway_on());
  EXPECT_EQ(attr("DATASTR").str(), "STOP");

  dz::QX_CDISCONNECT();
  EXPECT_FALSE(gateway_bound());
  want.push_back(veto_rec("CLOSE", 1));
  want.push_back(disconnect_rec(1));
  expect_records(want);
  EXPECT_EQ(con().output(), "");
}

TEST_F(ClientTest, SendsWhileBoundWithTheGatewayOffWriteRecords) {
  client();
  dz::QX_DSAP("B", "h", "1");
  app_connection({"B"});
  dz::QX_CCONNECT();
  std::size_t before = records().size();
  dz::sysmem(dz::GATEWAY_ON) = false;  // as inside a wrapped send
  dz::QX_CSD("raw");
  dz::QX_CSV("V");
  auto all = records();
  ASSERT_EQ(all.size(), before + 2);
  EXPECT_EQ(all[before], data_rec("raw", 1));
  EXPECT_EQ(all[before + 1], veto_rec("V", 1));
}

TEST_F(ClientTest, WithoutAccessPointsSendsAreOrdinaryRecords) {
  client();
  app_connection({"A"});
  dz::QX_CCONNECT();
  dz::QX_CSD("d");
  EXPECT_FALSE(gateway_bound());
  expect_records({"1|CLIENT|Slave|000|A|FALSE", "3|CLIENT|A|d|" + r10(1) + "|FALSE"});
}

TEST_F(ClientTest, GatewayServerGivenAnAccessPointStillConnectsOnce) {
  // The gateway server should have no access point; with one, the client's
  // own connect is still written once to the message file.
  client();
  dz::QX_DSAP("TCPIP", "gw", "1");
  dz::QX_DSAP("B", "10.1.1.1", "9000");
  app_connection({"B"});
  dz::QX_CCONNECT();
  EXPECT_TRUE(gateway_bound());
  expect_records({connect_rec(), data_rec("10.1.1.1", 1), data_rec("9000", 1), veto_rec("CONNECT", 1)});
}

TEST_F(ClientTest, WrappersRestoreTheGatewayAfterAFailedSend) {
  client();
  // SENDDATA fails on a data text that is not a text.
  dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"TCPIP"});
  dz::sysmem(dz::GATEWAY_BOUND) = true;
  auto e = expect_error([] { dz::QX_CSD(42.0); });
  EXPECT_EQ(e.gen(), plat::EG_ARG) << error_text(e);
  EXPECT_TRUE(gateway_on());
  EXPECT_EQ(attr("DATASTR").num(), 42);
  expect_records({});
}

TEST_F(ClientTest, WrappersGiveTheGatewayBackTheValueItHad) {
  // Formerly QX_L3SD and QX_L3SV set GATEWAY_ON true afterwards, whatever
  // it was; now it has its value of before the call again, also after a
  // send that fails.
  struct Case {
    const char* what;
    bool veto;
    bool on_before;
    Value text;
    bool fails;
  } cases[] = {
      {"data, gateway on", false, true, "d", false},
      {"data, gateway off", false, false, "d", false},
      {"veto, gateway on", true, true, "V", false},
      {"veto, gateway off", true, false, "V", false},
      {"failed data, gateway off", false, false, 42.0, true},
      {"failed veto, gateway off", true, false, 42.0, true},
  };
  client();
  dz::QX_DSAP("B", "h", "1");
  app_connection({"B"});
  dz::QX_CCONNECT();  // bound; the client's connection is current
  for (const Case& c : cases) {
    std::size_t before = records().size();
    dz::sysmem(dz::GATEWAY_ON) = c.on_before;
    auto send = [&] { c.veto ? dz::QX_L3SV(c.text) : dz::QX_L3SD(c.text); };
    if (c.fails) {
      EXPECT_EQ(expect_error(send).gen(), plat::EG_ARG) << c.what;
    } else {
      send();
      auto all = records();
      ASSERT_EQ(all.size(), before + 2) << c.what;
      EXPECT_EQ(all[before], data_rec(c.text.str(), 1)) << c.what;
      EXPECT_EQ(all[before + 1], veto_rec(c.veto ? "SENDVETO" : "SENDDATA", 1)) << c.what;
    }
    EXPECT_EQ(gateway_on(), c.on_before) << c.what;
    EXPECT_TRUE(gateway_bound()) << c.what;
  }
}

TEST_F(ClientTest, TheClientSelectsTheConnectionItsDefinitionMade) {
  // Formerly the client's CONNECT took the first connection of any server
  // whose connection electron's names began with DATA / K / P / MYCON; now
  // it takes the active server's own client connection.
  struct Case {
    const char* what;
    void (*before)();  // what is defined before the client server
    double own_row;    // the client connection's row
    const char* old_target;  // where the connect went formerly
  } cases[] = {
      {"nothing else", [] {}, 1, "TCPIP"},
      {"another server's client",
       [] {
         server("FIRST");
         dz::QX_SVSL("3");
       },
       2, "TCPIP (row 1, the other server's)"},
      {"another server's connection of the same names",
       [] {
         server("FIRST");
         app_connection({"OTHER"});
         dz::QX_CONSET("MYCON", 8.0);
       },
       2, "OTHER"},
      {"a connection of the client server whose names begin alike",
       [] {
         server("CLIENT");
         app_connection({"OTHER"});
         dz::QX_CONSET("MYCONX", 8.0);
       },
       2, "OTHER"},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dbf::close_all();
    shared.copy_fixture("QX2.DBF");
    shared.copy_fixture("QX1.DBF");  // a server created at link level 2 registers there
    c.before();
    if (dz::active().num() == 0 || dz::active_field(dz::SRV_NAME).str() != "CLIENT") server("CLIENT");
    dz::QX_SVSL("3");
    dz::QX_DSAP("CLIENT", "h", "1");
    ASSERT_TRUE(dz::QX_SSAP("CLIENT").log()) << c.what;
    dz::QX_OOP2("VSL3.CONNECT()");
    EXPECT_EQ(dz::sysmem(dz::CUR_CONN).num(), c.own_row) << c.what << "; formerly " << c.old_target;
    EXPECT_EQ(dz::active_field(dz::SRV_NAME).str(), "CLIENT") << c.what;
    expect_records({connect_rec(), data_rec("h", 1), data_rec("1", 1), veto_rec("CONNECT", 1)});
    dbf::close_all();
  }
}

TEST_F(ClientTest, EndBindChangesNothing) {
  client();
  dz::sysmem(dz::GATEWAY_BOUND) = true;
  EXPECT_TRUE(dz::QX_ENDBIND().is_nil());
  EXPECT_TRUE(gateway_bound());
  EXPECT_TRUE(gateway_on());
}

}  // namespace
}  // namespace dztest::gw
