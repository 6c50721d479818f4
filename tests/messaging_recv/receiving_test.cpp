// The receiving side in memory: a server's receiving settings, the event
// tests and sender queries its handlers ask, the answer to a connect, and
// the input channel's subshell opened, cleared and closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging_recv/recv_world.h"

namespace dztest::recv {
namespace {

using ReceivingTest = RecvTest;

TEST_F(ReceivingTest, SettersWriteTheActiveServersFields) {
  struct Case {
    const char* what;
    void (*call)(const Value&);
    int field;
  } cases[] = {
      {"QX_SICH", [](const Value& v) { dz::QX_SICH(v); }, dz::INPUT_CHANNEL},
      {"QX_RECVETO", [](const Value& v) { dz::QX_RECVETO(v); }, dz::RECEIVING_VETO},
      {"QX_SENVETO", [](const Value& v) { dz::QX_SENVETO(v); }, dz::SENDING_VETO},
  };
  double a = server("A", {});
  double b = server("B", {});
  for (const Case& c : cases) {
    set_active(a);
    c.call(Value(" In box "));
    EXPECT_EQ(dz::server_field(Value(a), c.field).str(), " In box ") << c.what;  // as given
    EXPECT_FALSE(plat::equals(dz::server_field(Value(b), c.field), Value(" In box "))) << c.what;
    c.call(Value(5.0));  // any value is kept
    EXPECT_EQ(dz::server_field(Value(a), c.field).num(), 5) << c.what;
  }
  set_active(0);
  auto e = expect_error([] { dz::QX_SICH("X"); });
  EXPECT_EQ(e.gen(), plat::EG_BOUND) << error_text(e);
}

TEST_F(ReceivingTest, EventTestsAnswerAboutTheLastEvent) {
  server("T", {});
  // Before any delivery.
  EXPECT_FALSE(dz::QX_RTCON().log());
  EXPECT_FALSE(dz::QX_RTSD().log());
  EXPECT_FALSE(dz::QX_RTSV().log());
  EXPECT_EQ(dz::QX_RVNAME().str(), "");
  struct Case {
    double kind;
    bool con, data, veto;
  } cases[] = {{1, true, false, false}, {2, false, true, false}, {3, false, false, true},
               {0, false, false, false}, {4, false, false, false}};
  for (const Case& c : cases) {
    dz::active_field(dz::EVENT_KIND) = c.kind;
    EXPECT_EQ(dz::QX_RTCON().log(), c.con) << c.kind;
    EXPECT_EQ(dz::QX_RTSD().log(), c.data) << c.kind;
    EXPECT_EQ(dz::QX_RTSV().log(), c.veto) << c.kind;
  }
}

TEST_F(ReceivingTest, SenderQueriesReadTheProcessWideSlots) {
  EXPECT_EQ(dz::QX_GSSNAME().str(), "");
  dz::sysmem(dz::SENDER_NAME) = "S1 ";
  dz::sysmem(dz::SENDER_TYPE) = "Master";
  dz::sysmem(dz::SENDER_EIGEN) = 7.0;
  EXPECT_EQ(dz::QX_GSSNAME().str(), "S1 ");
  EXPECT_EQ(dz::QX_GSSTYPE().str(), "Master");
  EXPECT_EQ(dz::QX_GSSEV().num(), 7);
  EXPECT_TRUE(dz::QX_GVDEC(1.0, 2.0).is_nil());
}

TEST_F(ReceivingTest, AnswerInMemoryGoesToTheServerNamedByTheSender) {
  // The sender is found as the connect finds its targets: the first server
  // whose trimmed, upper-cased name is the sender's, whole.
  struct Case {
    const char* what;
    std::vector<std::string> servers;
    Value sender;
    int answered;  // 1-based server row, 0 for none
  } cases[] = {
      {"a longer name first", {"S10", "S1"}, "S1", 2},
      {"no connect yet", {"A", "B"}, "", 0},
      {"an empty name", {"A", ""}, "", 2},
      {"lower case", {"X", "SERVER"}, "server", 2},
      {"a prefix only", {"X", "SERVER"}, "serv", 0},
      {"trimmed", {"S1"}, " S1 ", 1},
      {"the first of two", {"B", "b"}, "B", 1},
      {"no server of that name", {"A", "B"}, "C", 0},
  };
  for (const Case& c : cases) {
    for (bool accept : {true, false}) {
      dz::QX_ON();
      for (const std::string& s : c.servers) {
        server(s, {});
        dz::active_field(dz::CONN_ACCEPTED) = !accept;  // the opposite, to see the change
      }
      dz::sysmem(dz::SENDER_NAME) = c.sender;
      if (accept)
        dz::QX_ACCCON();
      else
        dz::QX_REFCON();
      for (std::size_t i = 1; i <= c.servers.size(); ++i) {
        bool want = static_cast<int>(i) == c.answered ? accept : !accept;
        EXPECT_EQ(field(dz::sym::QX_SERVERS, static_cast<double>(i), dz::CONN_ACCEPTED).log(), want)
            << c.what << " server " << i << (accept ? " accept" : " refuse");
      }
    }
  }
  // No server at all: nothing happens, nothing raises.
  dz::QX_ON();
  dz::QX_ACCCON();
  dz::QX_REFCON();
  EXPECT_EQ(rows(dz::sym::QX_SERVERS), 0u);
}

TEST_F(ReceivingTest, AcceptanceTestByLinkLevel) {
  double s = server("S", {});
  EXPECT_FALSE(dz::QX_CONACC().log());
  accept(s);
  EXPECT_TRUE(dz::QX_CONACC().log());
  dz::active_field(dz::CONN_ACCEPTED) = false;
  // Through the message file the sender may always send.
  dz::QX_SVSL("2");
  EXPECT_TRUE(dz::QX_CONACC().log());
  dz::QX_SVSL("7");
  EXPECT_FALSE(dz::QX_CONACC().log());
}

TEST_F(ReceivingTest, HandshakeInMemory) {
  // T's receiving veto accepts a connect; after that S may send, and T's
  // handlers see the veto's name and kind, also once they have returned.
  double t = server("T", {"RV", "START"});
  dz::QX_SICH("IN");
  input_channel("IN", "T");
  actions()["T:RV"] = [] {
    if (dz::QX_RTCON().log()) dz::QX_ACCCON();
  };
  double s = sender({"T"});
  EXPECT_FALSE(dz::QX_CSV("START").log());  // not accepted yet: nothing sent
  EXPECT_TRUE(calls().empty());
  dz::QX_CCONNECT();
  EXPECT_TRUE(dz::server_field(Value(s), dz::CONN_ACCEPTED).log());
  EXPECT_TRUE(dz::QX_CSV("START").is_nil());
  EXPECT_EQ(call_labels(), (std::vector<std::string>{"T:RV", "T:RV", "T:START"}));
  set_active(t);
  EXPECT_TRUE(dz::QX_RTSV().log());
  EXPECT_FALSE(dz::QX_RTCON().log());
  EXPECT_EQ(dz::QX_RVNAME().str(), "START");
  // A refusal stops the sends again.
  actions()["T:RV"] = [] { dz::QX_REFCON(); };
  set_active(s);
  dz::QX_CSD(42.0);
  EXPECT_FALSE(dz::server_field(Value(s), dz::CONN_ACCEPTED).log());
  EXPECT_FALSE(dz::QX_CSD(43.0).log());
  set_active(t);
  EXPECT_TRUE(dz::QX_RTSD().log());
}

// ---- The input channel ----

class ChannelTest : public RecvTest {
 protected:
  // T with the channels IN (subshell DATA/KT/INBOX, holding a variable
  // electron VX) and OUT, and data 42 and "hi" delivered into IN.
  void SetUp() override {
    RecvTest::SetUp();
    t = server("T", {});
    dz::QX_SICH("IN");
    input_channel("IN", "T");
    dz::QX_SELECT(1.0, "DATA");
    dz::QX_SELECT(2.0, "KT");
    dz::QX_SELECT(3.0, "INBOX");
    dz::QX_CNELE("VX", 1.0);
    vx = static_cast<double>(rows(dz::sym::QX_VARS));
    field(dz::sym::QX_VARS, vx, 8) = "start";
    veto_mode();
    dz::QX_NEWCHANNEL("OUT");
    dz::QX_NEWATOM("DATA");
    dz::QX_NEWSHELL("KT");
    dz::QX_NEWSUBSHELL("OUTBOX");
    other = server("U", {});
    input_channel("UIN", "U");
    double s = sender({"T"});
    accept(s);
    dz::QX_CCONNECT();
    dz::QX_CSD(42.0);
    dz::QX_CSD("hi");
    set_active(t);
  }

  // Names of the electrons in the electron list, in order.
  static std::vector<std::string> listed() {
    std::vector<std::string> out;
    const Value& list = dz::sysmem(dz::ELIST);
    for (std::size_t i = 1; i <= plat::len(list); ++i)
      out.push_back(field(dz::sym::QX_VARS, plat::at(list, static_cast<double>(i)).num(), 7).str());
    return out;
  }

  double t = 0, other = 0, vx = 0;
};

TEST_F(ChannelTest, OpenSelectsAndLoadsTheChannelsSubshell) {
  struct Case {
    const char* what;
    Value name;
    bool opened;
    const char* subshell;
  } cases[] = {
      {"the whole name", "IN", true, "INBOX"},
      {"lower case", "o", true, "OUTBOX"},
      {"empty: the first channel", "", true, "INBOX"},
      {"another server's channel", "UIN", false, ""},
      {"not trimmed", " IN", false, ""},
  };
  for (const Case& c : cases) {
    dz::QX_SELECT(1.0, "NONE");
    dz::QX_SELECT(2.0, "NONE");
    dz::QX_SELECT(3.0, "NONE");
    Value r = dz::QX_OPCH(c.name);
    EXPECT_EQ(r.log(), c.opened) << c.what;
    EXPECT_EQ(dz::sysmem(dz::SEL_SUBSHELL).str(), c.opened ? c.subshell : "NONE") << c.what;
  }
  ASSERT_TRUE(dz::QX_OPCH("IN").log());
  EXPECT_EQ(listed(), (std::vector<std::string>{"VX", "DATA_BLOCK", "DATA_BLOCK"}));
  EXPECT_EQ(plat::var(plat::intern("VX")).str(), "start");  // mirrored
  EXPECT_EQ(dz::sysmem(dz::SEL_ATOM).str(), "DATA");
  EXPECT_EQ(dz::sysmem(dz::SEL_SHELL).str(), "KT");
}

TEST_F(ChannelTest, ClearDeletesEveryElectronOfTheChannel) {
  std::size_t before = rows(dz::sym::QX_VARS);
  ASSERT_TRUE(dz::QX_OPCH("IN").log());
  dz::QX_CLEARCH();
  EXPECT_EQ(rows(dz::sym::QX_VARS), before - 3);
  EXPECT_EQ(plat::len(dz::sysmem(dz::ELIST)), 0u);
  ASSERT_TRUE(dz::QX_OPCH("IN").log());
  EXPECT_TRUE(listed().empty());
}

TEST_F(ChannelTest, CloseWritesTheVariablesBack) {
  ASSERT_TRUE(dz::QX_OPCH("IN").log());
  plat::assign(plat::intern("VX"), "changed");
  dz::QX_CLOSECH();
  EXPECT_EQ(plat::len(dz::sysmem(dz::ELIST)), 0u);
  EXPECT_EQ(field(dz::sym::QX_VARS, vx, 8).str(), "changed");
}

TEST_F(ChannelTest, UnfilledChannelAndNoChannels) {
  veto_mode();
  dz::QX_NEWCHANNEL("HALF");  // its subshell names were never given
  auto e = expect_error([] { dz::QX_OPCH("HALF"); });
  EXPECT_NE(e.gen(), 0) << error_text(e);
  dz::QX_ON();
  server("T", {});
  EXPECT_FALSE(dz::QX_OPCH("").log());
}

}  // namespace
}  // namespace dztest::recv
