// Connecting, sending and disconnecting at link level 1: direct calls of
// the targets' handlers and data stored in their input channels.
#include <gtest/gtest.h>

#include <functional>

#include "support/messaging_world.h"

namespace dztest::msg {
namespace {

using plat::Value;

TEST_F(MessagingTest, TargetLookupIsByTheWholeName) {
  // The connect and the sends alike compare trimmed, upper-cased whole
  // names: a target SERV never reaches SERVER1.
  struct Case {
    std::vector<std::string> servers;
    const char* target;
    const char* connect_reaches;  // "" for none
    const char* sends_reach;
  } cases[] = {
      {{"SERVER1", "SERV"}, "SERV", "SERV", "SERV"},
      {{"SERVER1", "SERV"}, "serv", "SERV", "SERV"},
      {{"SERVER1"}, "SERV", "", ""},
      {{"SERVERX"}, " serverx ", "SERVERX", "SERVERX"},
      {{"Alpha", "ALPHA2"}, "alpha", "Alpha", "Alpha"},
      {{"ALPHA"}, "ALPHAB", "", ""},
      {{"ALPHA"}, "", "", ""},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    seen().clear();
    for (const std::string& name : c.servers) server(name, {"RV"});
    double s = sender({c.target});
    auto reached = [&] {
      std::string out;
      for (const Seen& e : seen()) out += e.label.substr(0, e.label.find(':'));
      seen().clear();
      return out;
    };
    dz::QX_CCONNECT();
    EXPECT_EQ(reached(), c.connect_reaches) << "connect to '" << c.target << "'";
    accept(s);
    dz::QX_CSV("X");  // the receiving veto only: no veto begins with X
    EXPECT_EQ(reached(), c.sends_reach) << "veto send to '" << c.target << "'";
    dz::QX_CSD("d");
    EXPECT_EQ(reached(), c.sends_reach) << "data send to '" << c.target << "'";
    EXPECT_EQ(dz::active().num(), s);
  }
}

TEST_F(MessagingTest, ConnectCallsEachTargetsReceivingVetoWithTheTargetActive) {
  double a = server("A", {"RV", "OTHER"});
  double b = server("B", {"RVX"}, "rv");
  double s = sender({"A", "nobody", "B"});
  dz::QX_CCONNECT();
  ASSERT_EQ(labels(), (std::vector<std::string>{"A:RV", "B:RVX"}));
  EXPECT_EQ(seen()[0].active, a);
  EXPECT_EQ(seen()[1].active, b);
  EXPECT_EQ(seen()[0].kind.num(), 1);
  EXPECT_EQ(dz::active().num(), s);  // restored
  // The connection's own target list becomes the current one.
  EXPECT_TRUE(dz::sysmem(dz::CONN_TARGETS).identical(field(dz::sym::QX_CONNECTIONS, 1, 13)));
  EXPECT_EQ(dz::sysmem(dz::SENDER_NAME).str(), "S");
  EXPECT_EQ(dz::sysmem(dz::SENDER_TYPE).str(), "Slave");
  EXPECT_EQ(dz::sysmem(dz::SENDER_EIGEN).str(), "000");
  // Nothing of the message file is touched at level 1.
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 0);
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 0u);
}

TEST_F(MessagingTest, ReceivingVetoIsTheLastOwnVetoMatchingByPrefix) {
  struct Case {
    const char* receiving;
    const char* called;  // "" for none
  } cases[] = {
      {"RV", "T:RV2"},     // the last of RV1 and RV2
      {"rv1", "T:RV1"},    // upper-cased
      {"", "T:ZZ"},        // empty: every veto matches, the last is taken
      {"Q", ""},           // none matches: fields set, nothing called
      {" RV", ""},         // not trimmed
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    seen().clear();
    double t = server("T", {"RV1", "RV2", "ZZ"}, c.receiving);
    sender({"T"});
    server("U", {"RV9"});  // another server's vetos play no part
    dz::active() = 2.0;    // back to the sender
    dz::QX_CCONNECT();
    std::vector<std::string> want;
    if (*c.called) want.push_back(c.called);
    EXPECT_EQ(labels(), want) << "receiving veto '" << c.receiving << "'";
    EXPECT_EQ(dz::server_field(Value(t), dz::EVENT_KIND).num(), 1);
  }
}

TEST_F(MessagingTest, VetoSendNeedsTheAcceptThenCallsReceivingAndNamedVetos) {
  double t = server("T", {"STOPPER", "RV", "STOPA", "STOPB", "GO"});
  double s = sender({"T"});
  dz::QX_CCONNECT();
  seen().clear();
  // Not accepted: false, and nothing set or called.
  Value r = dz::QX_CSV("STOP");
  EXPECT_TRUE(r.is_logical() && !r.log());
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(dz::server_field(Value(t), dz::RECEIVED_VETO).str(), "");
  accept(s);
  r = dz::QX_CSV("stop");
  EXPECT_TRUE(r.is_nil());
  // The receiving veto with kind 3 and the veto name, then the last veto
  // whose name begins with it (STOPB), with kind still 3.
  ASSERT_EQ(labels(), (std::vector<std::string>{"T:RV", "T:STOPB"}));
  EXPECT_EQ(seen()[0].kind.num(), 3);
  EXPECT_EQ(seen()[0].received.str(), "stop");
  EXPECT_EQ(seen()[1].kind.num(), 3);
  EXPECT_EQ(seen()[1].active, t);
  EXPECT_EQ(dz::active().num(), s);
}

TEST_F(MessagingTest, DataSendStoresAfterEveryReceivingVeto) {
  double a = server("A", {"RV"});
  input_channel("INPUT", "A");
  double b = server("B", {"RV"});
  input_channel("INPUT", "B");
  double s = sender({"A", "B"});
  dz::QX_CCONNECT();
  accept(s);
  seen().clear();
  std::size_t vars = rows(dz::sym::QX_VARS);
  dz::QX_CSD(42.0);
  // Both receiving vetos ran before either channel got its data.
  ASSERT_EQ(labels(), (std::vector<std::string>{"A:RV", "B:RV"}));
  EXPECT_EQ(seen()[0].kind.num(), 2);
  EXPECT_EQ(seen()[0].vars, vars);
  EXPECT_EQ(seen()[1].vars, vars);
  ASSERT_EQ(rows(dz::sym::QX_VARS), vars + 2);
  // {server, atom id, shell id, subshell id, id, 2, "DATA_BLOCK", data}:
  // each server's own ids are 1, 1, 1; the electron counter was 0.
  EXPECT_EQ(text_of(row(dz::sym::QX_VARS, 1)), text_of({a, 1.0, 1.0, 1.0, 1.0, 2.0, "DATA_BLOCK", 42.0}));
  EXPECT_EQ(text_of(row(dz::sym::QX_VARS, 2)), text_of({b, 1.0, 1.0, 1.0, 1.0, 2.0, "DATA_BLOCK", 42.0}));
  EXPECT_EQ(dz::server_field(Value(a), dz::ELECTRON_COUNT).num(), 1);
  EXPECT_EQ(dz::active_field(dz::ELECTRON_COUNT).num(), 0);  // the sender's
  EXPECT_EQ(dz::active().num(), s);
  // A list is stored as it is: the same list.
  Value list = Value::list_of({1.0, "x"});
  dz::QX_CSD(list);
  EXPECT_TRUE(field(dz::sym::QX_VARS, 3, 8).identical(list));
}

TEST_F(MessagingTest, InputChannelAndSubshellLookups) {
  struct Case {
    const char* input;      // the target's INPUT_CHANNEL
    const char* atom;       // names the chosen channel holds
    const char* shell;
    bool stored;
    Value atom_id, shell_id, subshell_id;
  } cases[] = {
      {"IN", "DATA", "KT", true, 1.0, 1.0, 1.0},     // first channel beginning with IN
      {"", "DATA", "KT", true, 1.0, 1.0, 1.0},       // empty: the first channel
      {"in2", "data", "kt", true, 1.0, 1.0, 1.0},    // the second one, lower-case names
      {"OUT", "DATA", "KT", false, {}, {}, {}},       // no channel: nothing stored
      {"IN", "NOATOM", "KT", true, {}, {}, {}},      // ids not found: no value
      {"IN", "DATA", "KNONE", true, 1.0, {}, {}},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    double t = server("T", {"RV"});
    veto_mode();
    dz::QX_NEWCHANNEL("IN1");
    dz::QX_NEWATOM(c.atom);
    dz::QX_NEWSHELL(c.shell);
    dz::QX_NEWSUBSHELL("INBOX");
    dz::QX_NEWCHANNEL("IN2");
    dz::QX_NEWATOM(c.atom);
    dz::QX_NEWSHELL(c.shell);
    dz::QX_NEWSUBSHELL("inbox");
    structure_mode();
    dz::QX_NEWATOM("DATA");
    dz::QX_NEWSHELL("KT");
    dz::QX_NEWSUBSHELL("INBOX");
    dz::server_field(Value(t), dz::INPUT_CHANNEL) = c.input;
    double s = sender({"T"});
    dz::QX_CCONNECT();
    accept(s);
    std::size_t vars = rows(dz::sym::QX_VARS);
    dz::QX_CSD("payload");
    if (!c.stored) {
      EXPECT_EQ(rows(dz::sym::QX_VARS), vars) << c.input;
      EXPECT_EQ(dz::server_field(Value(t), dz::ELECTRON_COUNT).num(), 0);
      continue;
    }
    ASSERT_EQ(rows(dz::sym::QX_VARS), vars + 1) << c.input;
    EXPECT_EQ(text_of(row(dz::sym::QX_VARS, vars + 1)),
              text_of({t, c.atom_id, c.shell_id, c.subshell_id, 1.0, 2.0, "DATA_BLOCK", "payload"}))
        << c.input << " " << c.atom << " " << c.shell;
  }
}

TEST_F(MessagingTest, IdsAreThoseOfTheReceivingServersOwnRows) {
  // Ids repeat from server to server: OTHER's atom DATA (its id 2) and its
  // shell under it must not stand in for T's own rows, which come later in
  // the tables.
  server("OTHER", {});
  structure_mode();
  dz::QX_NEWATOM("X");
  dz::QX_NEWATOM("DATA");  // OTHER's atom id 2
  dz::QX_NEWSHELL("KT");   // OTHER's shell id 1 under it
  dz::QX_NEWSUBSHELL("INBOX");
  double t = server("T", {"RV"});
  input_channel("IN", "T");  // T's atom 1, shell 1, subshell 1
  double s = sender({"T"});
  dz::QX_CCONNECT();
  accept(s);
  dz::QX_CSD("v");
  EXPECT_EQ(text_of(row(dz::sym::QX_VARS, 1)), text_of({t, 1.0, 1.0, 1.0, 1.0, 2.0, "DATA_BLOCK", "v"}));
  // A channel naming an atom that only another server has: no ids.
  dz::QX_ON();
  server("OTHER", {});
  structure_mode();
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("KT");
  dz::QX_NEWSUBSHELL("INBOX");
  t = server("T", {"RV"});
  veto_mode();
  dz::QX_NEWCHANNEL("IN");
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("KT");
  dz::QX_NEWSUBSHELL("INBOX");
  s = sender({"T"});
  dz::QX_CCONNECT();
  accept(s);
  dz::QX_CSD("w");
  EXPECT_EQ(text_of(row(dz::sym::QX_VARS, 1)),
            text_of({t, Value(), Value(), Value(), 1.0, 2.0, "DATA_BLOCK", "w"}));
}

TEST_F(MessagingTest, SecondPassReadsTheTargetsAgain) {
  // A's receiving veto replaces the current targets by {"B"}: the named
  // vetos go to B only.
  server("A", {"RV", "GO"});
  server("B", {"RV", "GO"});
  double s = sender({"A"});
  dz::QX_CCONNECT();
  accept(s);
  seen().clear();
  ProcStandIn retarget("T_EVENT", [](plat::Args a) {
    if (a[0].str() == "A:RV") dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"B"});
    return t_event(a);
  });
  dz::QX_CSV("GO");
  EXPECT_EQ(labels(), (std::vector<std::string>{"A:RV", "B:GO"}));
}

TEST_F(MessagingTest, DisconnectForgetsTheConnectionOnly) {
  server("T", {"RV"});
  double s = sender({"T"});
  dz::QX_CCONNECT();
  accept(s);
  seen().clear();
  EXPECT_TRUE(dz::QX_CDISCONNECT().is_nil());
  EXPECT_TRUE(seen().empty());  // no target is told
  EXPECT_EQ(dz::sysmem(dz::CUR_CONN).num(), 0);
  EXPECT_TRUE(dz::sysmem(dz::CONN_TARGETS).is_number());
  EXPECT_EQ(dz::sysmem(dz::CONN_TARGETS).num(), 0);
  EXPECT_TRUE(dz::active_field(dz::CONN_ACCEPTED).log());
  // Still accepted: the sends return no value and do nothing.
  std::size_t vars = rows(dz::sym::QX_VARS);
  EXPECT_TRUE(dz::QX_CSV("RV").is_nil());
  EXPECT_TRUE(dz::QX_CSD("x").is_nil());
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(rows(dz::sym::QX_VARS), vars);
  // A connect with no connection selected raises.
  expect_error([] { dz::QX_CCONNECT(); });
  EXPECT_TRUE(dz::QX_SCC("", "", "", "").log());
  dz::QX_CCONNECT();
  EXPECT_EQ(labels(), (std::vector<std::string>{"T:RV"}));
}

TEST_F(MessagingTest, ConnectBeforeAnySelectionRaises) {
  server("T", {"RV"});
  connection({"T"});
  (void)expect_error([] { dz::QX_CCONNECT(); });
  EXPECT_TRUE(seen().empty());
}

TEST_F(MessagingTest, DefinitionFaultsRaiseAndRestoreTheActiveServer) {
  struct Case {
    const char* what;
    Value target;
    std::function<void()> fault;  // applied to the target T after it is built
    std::function<void()> op;
  } cases[] = {
      {"handler names never filled in", "T",
       [] {
         veto_mode();
         dz::QX_NEWVETO("RVNEW");  // now the last veto matching RV
       },
       [] { dz::QX_CCONNECT(); }},
      {"input channel subshell never named", "T",
       [] {
         veto_mode();
         dz::QX_NEWCHANNEL("IN");
         dz::QX_NEWATOM("DATA");
       },
       [] {
         dz::QX_CCONNECT();
         dz::server_field(Value(2.0), dz::CONN_ACCEPTED) = true;
         dz::QX_CSD(1.0);
       }},
      {"target that is not a text", 5.0, [] {}, [] { dz::QX_CCONNECT(); }},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    server("T", {"RV"});
    c.fault();
    double s = sender({c.target});
    ASSERT_EQ(s, 2.0);
    (void)expect_error(c.op);
    EXPECT_EQ(dz::active().num(), s) << c.what;
  }
}

TEST_F(MessagingTest, EmptyEntryPointsDoNothing) {
  Value before = plat::describe(plat::var(dz::sym::QX_SYSMEM));
  EXPECT_TRUE(dz::QX_SIC("a").is_nil());
  EXPECT_TRUE(dz::QX_CBT().is_nil());
  EXPECT_TRUE(dz::QX_CET().is_nil());
  EXPECT_TRUE(dz::QX_CSIC().is_nil());
  EXPECT_TRUE(dz::QX_CSOC().is_nil());
  EXPECT_TRUE(dz::QX_CCPF("a", "b", "c").is_nil());
  EXPECT_TRUE(dz::QX_CCGF(1.0, 2.0, 3.0).is_nil());
  EXPECT_EQ(plat::describe(plat::var(dz::sym::QX_SYSMEM)), before.str());
}

}  // namespace
}  // namespace dztest::msg
