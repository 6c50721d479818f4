// The message file poll on a real "QX2.DBF": one record per call, the
// first poll passing over what is already there, the addressee and
// accepted-list tests, each kind of record handled, and the accepted list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "messaging_recv/recv_world.h"
#include "support/child_process.h"
#include "support/dbfread.h"

namespace dztest::recv {
namespace {

using PollTest = FileTest;

std::string pad(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }

TEST_F(PollTest, OtherLinkLevelsOpenNothing) {
  server("T", {"RV"});
  dz::QX_SVSL("1");
  dz::QX_SVSP(dir.path() + "/missing");  // an open would fail
  dz::QX_CVSER();
  EXPECT_TRUE(dz::active_field(dz::FIRST_POLL).log());
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), 0);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  EXPECT_FALSE(dbf::used());
  EXPECT_TRUE(errors.empty());
}

TEST_F(PollTest, FirstPollPassesOverWhatIsThereThenOneRecordPerCall) {
  for (int i = 0; i < 5; ++i) connect_to("T");
  server("T", {"RV"});
  dz::QX_CVSER();
  EXPECT_FALSE(dz::active_field(dz::FIRST_POLL).log());
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), 5);
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  dz::QX_CVSER();  // nothing new
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), 5);
  EXPECT_TRUE(calls().empty());
  // Three new records need three polls.
  for (int i = 0; i < 3; ++i) connect_to("T", "S" + std::to_string(i));
  for (int i = 0; i < 3; ++i) {
    dz::QX_CVSER();
    EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), 6 + i);
    EXPECT_EQ(calls().size(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(dz::active_field(dz::PENDING_CONNECT).num(), 6 + i);
    EXPECT_EQ(plat::rtrim_blanks(dz::QX_GSSNAME().str()), "S" + std::to_string(i));
  }
  dz::QX_CVSER();
  EXPECT_EQ(calls().size(), 3u);
  EXPECT_FALSE(dbf::used());
}

TEST_F(PollTest, AddresseeIsTheServersWholeName) {
  // Trimmed and upper-cased on both sides, then the whole names compared.
  struct Case {
    const char* server;
    const char* addressee;
    bool handled;
  } cases[] = {
      {"SERVER12", " server12 ", true}, {" server1 ", "SERVER1", true}, {"", "  ", true},
      {"SERVER1", " SERVER12", false},  {"SERV", "SERVER1", false},     {"RCV", "RCVX", false},
      {"", "ANYONE", false},            {"SERVER12", "SERVER1", false},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    dz::QX_SVSL("2");
    calls().clear();
    server(c.server, {"RV"});
    first_poll();
    long n = connect_to(c.addressee);
    dz::QX_CVSER();
    EXPECT_EQ(calls().size(), c.handled ? 1u : 0u) << c.server << " / " << c.addressee;
    EXPECT_EQ(dz::active_field(dz::PENDING_CONNECT).num(), c.handled ? n : 0) << c.server;
    EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), n) << c.server;
  }
}

TEST_F(PollTest, ConnectRecordSetsTheSenderAndCallsTheReceivingVetoWithTheFileClosed) {
  server("T", {"RV"});
  first_poll();
  long n = connect_to("T", "S");
  dz::QX_CVSER();
  EXPECT_EQ(dz::QX_GSSNAME().str(), pad("S", 40));  // as stored, blanks included
  EXPECT_EQ(dz::QX_GSSTYPE().str(), pad("Master", 40));
  EXPECT_EQ(dz::QX_GSSEV().str(), pad("007", 254));
  EXPECT_EQ(dz::active_field(dz::PENDING_CONNECT).num(), n);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].kind.num(), 1);
  EXPECT_FALSE(calls()[0].file_open);
  EXPECT_TRUE(dz::QX_RTCON().log());
  EXPECT_FALSE(deleted(n));
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  // No matching veto: the slots are set all the same, nothing is called.
  dz::active_field(dz::RECEIVING_VETO) = "NOSUCH";
  dz::active_field(dz::EVENT_KIND) = 0.0;
  long m = connect_to("T", "OTHER");
  dz::QX_CVSER();
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(dz::active_field(dz::PENDING_CONNECT).num(), m);
  EXPECT_EQ(plat::rtrim_blanks(dz::QX_GSSNAME().str()), "OTHER");
  EXPECT_EQ(dz::active_field(dz::EVENT_KIND).num(), 0);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
}

TEST_F(PollTest, EveryVetoNamedLikeTheReceivingVetoIsCalled) {
  double t = server("T", {"IN", "OTHER", " in "}, "In");
  dz::QX_SICH("");
  input_channel("INBOX", "T");
  set_active(t);
  first_poll();
  holds(1);
  connect_to("T");
  veto_to("T", "X", 1);
  data_to("T", "D", 1);
  for (int i = 0; i < 3; ++i) dz::QX_CVSER();
  EXPECT_EQ(call_labels(), (std::vector<std::string>{"T:IN", "T: in ", "T:IN", "T: in ", "T:IN", "T: in "}));
  std::vector<double> kinds;
  for (const Call& c : calls()) kinds.push_back(c.kind.num());
  EXPECT_EQ(kinds, (std::vector<double>{1, 1, 3, 3, 2, 2}));
  for (const Call& c : calls()) EXPECT_FALSE(c.file_open) << c.label;
}

TEST_F(PollTest, VetoRecordOfAnAcceptedConnection) {
  struct Case {
    const char* what;
    std::vector<std::string> vetos;
    std::vector<std::string> called;
  } cases[] = {
      {"the last veto beginning with the name", {"RV", "STOP1", "STOPX", "OTHER"}, {"T:RV", "T:STOPX"}},
      {"none of that name", {"RV", "GO"}, {"T:RV"}},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    dz::QX_SVSL("2");
    calls().clear();
    double t = server("T", {});
    veto_mode();
    for (const std::string& v : c.vetos) {
      dz::QX_NEWVETO(v);
      dz::QX_NEWCIRCUIT("C");
      dz::QX_NEWBRANCH("B");
      dz::QX_NRESIS(v);
      dz::QX_NEWR("T_EVENT('T:" + v + "')", "Circuits\\C\\B\\" + v);
    }
    set_active(t);
    long c7 = opened("T", "sender");
    first_poll();
    long n = veto_to("T", " stop   ", c7, " SENDER");
    dz::QX_CVSER();
    ASSERT_EQ(call_labels(), c.called) << c.what;
    EXPECT_EQ(calls()[0].kind.num(), 3) << c.what;
    // The veto name as sent, less the field's padding, before the handlers
    // ran, as the in-memory delivery sets it.
    EXPECT_EQ(seen()[0].received.str(), " stop") << c.what;
    EXPECT_EQ(dz::QX_RVNAME().str(), " stop") << c.what;
    EXPECT_TRUE(deleted(n)) << c.what;
    EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), c7) << c.what;
    EXPECT_EQ(text_of(dz::sysmem(dz::CONN_TARGETS)), text_of({pad(" SENDER", 40)})) << c.what;
    EXPECT_TRUE(dz::QX_RTSV().log()) << c.what;
    EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log()) << c.what;
  }
}

TEST_F(PollTest, RecordsOfConnectionsNotHeldArePassedOverForGood) {
  server("T", {"RV", "V"});
  first_poll();
  holds(9);
  struct Case {
    const char* what;
    long n;
  } cases[] = {
      {"veto, connection not held", veto_to("T", "V", 7)},
      {"data, connection not held", data_to("T", "D", 7)},
      {"disconnect, connection not held", disconnect_to("T", 7)},
      {"veto to another server", veto_to("U", "V", 9)},
      {"unknown op code", write("5", "S", "T", "V", plat::num_str10(9))},
      {"blank op code", write("", "S", "T", "V", plat::num_str10(9))},
  };
  for (const Case& c : cases) {
    dz::QX_CVSER();
    EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), c.n) << c.what;
    EXPECT_TRUE(calls().empty()) << c.what;
    EXPECT_FALSE(deleted(c.n)) << c.what;
  }
  // Accepting the connection later does not bring its records back.
  holds(7);
  dz::QX_CVSER();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), cases[5].n);
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 0);
}

TEST_F(PollTest, DataRecordStoresTheTextLessItsPaddingInTheInputChannel) {
  double t = server("T", {"RV"});
  dz::QX_SICH("in");
  input_channel("INPUT", "T");
  set_active(t);
  long c = opened();
  first_poll();
  double count = dz::active_field(dz::ELECTRON_COUNT).num();
  long n = data_to("T", "  word", c);
  // The handler runs before the data are stored.
  actions()["T:RV"] = [] { EXPECT_EQ(plat::len(plat::var(dz::sym::QX_VARS)), 0u); };
  dz::QX_CVSER();
  ASSERT_EQ(rows(dz::sym::QX_VARS), 1u);
  EXPECT_EQ(text_of(row(dz::sym::QX_VARS, 1)),
            text_of({t, 1.0, 1.0, 1.0, count + 1, 2.0, "DATA_BLOCK", "  word"}));
  EXPECT_EQ(dz::active_field(dz::ELECTRON_COUNT).num(), count + 1);
  EXPECT_TRUE(deleted(n));
  EXPECT_TRUE(dz::QX_RTSD().log());
  ASSERT_TRUE(dz::QX_OPCH("IN").log());
  EXPECT_EQ(dz::QX_EVALUE().str(), "  word");
}

TEST_F(PollTest, DataWithoutAnInputChannelAreDroppedAndTheRecordMarked) {
  server("T", {"RV"});
  dz::QX_SICH("NOSUCH");
  long c = opened();
  first_poll();
  long n = data_to("T", "lost", c);
  dz::QX_CVSER();
  EXPECT_EQ(rows(dz::sym::QX_VARS), 0u);
  EXPECT_EQ(call_labels(), (std::vector<std::string>{"T:RV"}));
  EXPECT_TRUE(deleted(n));
  EXPECT_EQ(dz::active_field(dz::ELECTRON_COUNT).num(), 0);
}

TEST_F(PollTest, InputChannelWhoseSubshellIsMissingRaises) {
  double t = server("T", {"RV"});
  veto_mode();
  dz::QX_NEWCHANNEL("IN");
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("NOWHERE");  // no such subshell exists
  structure_mode();
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  set_active(t);
  long c = opened();
  first_poll();
  data_to("T", "x", c);
  auto e = expect_error([] { dz::QX_CVSER(); });
  EXPECT_EQ(e.gen(), plat::EG_BOUND) << error_text(e);
  EXPECT_EQ(rows(dz::sym::QX_VARS), 0u);
}

TEST_F(PollTest, VetoWhoseHandlerWasNeverNamedRaises) {
  struct Case {
    const char* what;
    const char* receiving;
  } cases[] = {{"as the receiving veto", "HALF"}, {"as the named veto", "RV"}};
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    dz::QX_SVSL("2");
    double t = server("T", {"RV"}, c.receiving);
    veto_mode();
    dz::QX_NEWVETO("HALF");  // no circuit, branch or resistance given
    set_active(t);
    long n = opened();
    first_poll();
    veto_to("T", "HALF", n);
    auto e = expect_error([] { dz::QX_CVSER(); });
    EXPECT_EQ(e.gen(), plat::EG_ARG) << c.what << ": " << error_text(e);
    dz::QX_CVFILE();  // the error left the message file open
  }
}

TEST_F(PollTest, DisconnectDropsTheConnectionAndMarksBothRecords) {
  server("T", {"RV", "V"});
  for (int i = 0; i < 6; ++i) write("2", "X", "NOBODY", "", "");
  ASSERT_EQ(opened(), 7);
  write("2", "X", "NOBODY", "", "");
  ASSERT_EQ(opened(), 9);
  holds(7);
  first_poll();
  dz::active_field(dz::EVENT_KIND) = 2.0;
  dz::active_field(dz::CONN_RECNO) = 5.0;
  long d = disconnect_to("T", 7);
  dz::QX_CVSER();
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({9.0}));
  EXPECT_TRUE(deleted(7));
  EXPECT_TRUE(deleted(d));
  EXPECT_FALSE(deleted(6));
  // No handler; the event fields keep their values.
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(dz::active_field(dz::EVENT_KIND).num(), 2);
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 5);
  long v = veto_to("T", "V", 7);
  dz::QX_CVSER();
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(deleted(v));
}

TEST_F(PollTest, MarkedRecordsAreReadLikeTheOthers) {
  server("T", {"RV"});
  long c = opened();
  first_poll();
  long n = veto_to("T", "V", c);
  dbf::select_free_area();
  dbf::open(qx2, "MARKER");
  dbf::go_to(n);
  ASSERT_TRUE(dbf::record_lock());
  dbf::mark_deleted();
  dbf::close();
  dz::QX_CVSER();
  EXPECT_EQ(call_labels(), (std::vector<std::string>{"T:RV"}));
}

TEST_F(PollTest, AcceptedListTestAndRemoval) {
  server("T", {});
  for (int i = 0; i < 8; ++i) write("2", "X", "NOBODY", "", "");
  EXPECT_FALSE(dz::QX_VSL2ICA(7.0).log());  // empty list
  holds(3);
  holds(7);
  EXPECT_TRUE(dz::QX_VSL2ICA(7.0).log());
  EXPECT_FALSE(dz::QX_VSL2ICA(4.0).log());
  // With the file current on record 2: record 5, not listed, is marked all
  // the same, and the position comes back.
  dz::QX_OVFILE("QX2.DBF");
  dbf::go_to(2);
  dz::QX_VSL2DFCA(5.0);
  EXPECT_EQ(dbf::record_number(), 2);
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({3.0, 7.0}));
  dz::QX_VSL2DFCA(3.0);
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({7.0}));
  // Numbers that name no record mark nothing.
  for (double n : {0.0, 9.0, 2.5, -1.0}) dz::QX_VSL2DFCA(n);
  EXPECT_EQ(dbf::record_number(), 2);
  dz::QX_CVFILE();
  for (long n = 1; n <= 8; ++n) EXPECT_EQ(deleted(n), n == 3 || n == 5) << n;
  EXPECT_EQ(con().output(), "");
}

TEST_F(PollTest, ShortenedFileMovesTheCursorBack) {
  server("T", {"RV"});
  for (int i = 0; i < 4; ++i) connect_to("NOBODY");
  first_poll();
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), 4);
  // Another process rewrites the file shorter.
  dbf::close_all();
  dir.copy_fixture("QX2.DBF");
  connect_to("NOBODY");
  dz::QX_CVSER();
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), 1);
  long n = connect_to("T");
  dz::QX_CVSER();
  EXPECT_EQ(dz::active_field(dz::PENDING_CONNECT).num(), n);
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(PollTest, ConnectionNumberMustNameAConnectRecordJoiningTheSender) {
  // A veto, data or disconnect record counts only when its connection
  // record is a connect record and its sender is one of that record's two
  // ends; any other is passed over as a record of a connection not held.
  double t = server("T", {"RV"});
  dz::QX_SICH("");
  input_channel("IN", "T");
  set_active(t);
  long s_to_t = opened("T", "S");         // 1: S connected to T
  long t_to_s = opened("S", " t ");       // 2: T connected to S (T is its sender)
  long x_to_y = opened("Y", "X");         // 3: a connection of two others
  long data = write("3", "S", "T", "x", plat::num_str10(1));  // 4: not a connect record
  holds(static_cast<double>(data));
  first_poll();
  struct Case {
    const char* what;
    std::function<long()> write;
    bool handled;
  } cases[] = {
      {"the sender opened it", [&] { return data_to("T", "a", s_to_t, "S"); }, true},
      {"the addressee opened it", [&] { return data_to("T", "b", t_to_s, "S"); }, true},
      {"the sender, named in another case", [&] { return veto_to("T", "V", s_to_t, " s "); }, true},
      {"another server's connection", [&] { return data_to("T", "c", x_to_y, "S"); }, false},
      {"a sender that is not an end", [&] { return data_to("T", "d", s_to_t, "MALLORY"); }, false},
      {"a number naming a data record", [&] { return data_to("T", "e", data, "S"); }, false},
      {"a disconnect by another", [&] { return disconnect_to("T", s_to_t, "MALLORY"); }, false},
      {"a number not yet in the file", [&] { return data_to("T", "f", 99, "S"); }, false},
  };
  holds(99);
  for (const Case& c : cases) {
    calls().clear();
    long n = c.write();
    dz::QX_CVSER();
    EXPECT_EQ(calls().size(), c.handled ? 1u : 0u) << c.what;
    EXPECT_EQ(deleted(n), c.handled) << c.what;
    EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), n) << c.what;
  }
  EXPECT_EQ(channel_values(), "a,b");
  // The connections are all still held: nothing was disconnected.
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 5u);
}

TEST_F(PollTest, DataAreStoredUnderTheReceivingServersOwnIds) {
  // Another server made an atom DATA and a shell KT first: its ids must not
  // stand in for T's own rows of the same names.
  server("OTHER", {});
  structure_mode();
  dz::QX_NEWATOM("X");
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("KT");
  dz::QX_NEWSUBSHELL("INBOX");
  double t = server("T", {"RV"});
  dz::QX_SICH("");
  input_channel("IN", "T");
  set_active(t);
  long c = opened();
  first_poll();
  data_to("T", "v", c);
  dz::QX_CVSER();
  EXPECT_EQ(text_of(row(dz::sym::QX_VARS, 1)), text_of({t, 1.0, 1.0, 1.0, 1.0, 2.0, "DATA_BLOCK", "v"}));
}

TEST_F(PollTest, EachTargetOfSeveralHandlesItsOwnConnection) {
  // S connects to A and B in one send: each record to a target carries the
  // number of S's connect record to that target, so both targets handle
  // their data and S handles both replies.
  double a = server("A", {"RV"});
  dz::QX_SICH("");
  input_channel("IN", "A");
  double b = server("B", {"RV"});
  dz::QX_SICH("");
  input_channel("IN", "B");
  double s = server("S", {"RV"});
  dz::QX_SICH("");
  input_channel("IN", "S");
  connection({"A", "B"});
  ASSERT_TRUE(dz::QX_SCC("DATA", "K", "P", "MYCON").log());
  for (double server_index : {a, b, s}) {
    set_active(server_index);
    first_poll();
  }
  set_active(s);
  dz::QX_CCONNECT();  // records 1 (to A) and 2 (to B)
  actions()["A:RV"] = actions()["B:RV"] = [] {
    if (dz::QX_RTCON().log()) dz::QX_ACCCON();
    if (dz::QX_RTSD().log()) dz::QX_CSD("reply");
  };
  auto poll = [](double server_index, int times) {
    set_active(server_index);
    for (int i = 0; i < times; ++i) dz::QX_CVSER();
  };
  poll(a, 2);
  poll(b, 2);
  // The targets are process-wide and each accept made its sender the
  // current target; S, in a process of its own, would still have both.
  dz::sysmem(dz::CONN_TARGETS) = field(dz::sym::QX_CONNECTIONS, 1, 13);
  set_active(s);
  dz::QX_CSD("hello");  // records 3 (to A, carrying 1) and 4 (to B, carrying 2)
  EXPECT_EQ(plat::trim(stored(3, "QX_R4")), "1");
  EXPECT_EQ(plat::trim(stored(4, "QX_R4")), "2");
  poll(a, 3);  // A handles 3 and replies (5)
  poll(b, 4);  // B handles 4 and replies (6)
  poll(s, 6);  // S handles both replies
  for (double server_index : {a, b, s}) {
    set_active(server_index);
    EXPECT_EQ(channel_values(), server_index == s ? "reply,reply" : "hello") << server_index;
  }
  for (long n = 3; n <= 6; ++n) EXPECT_TRUE(deleted(n)) << n;
}

// ---- Handlers that answer from inside the poll ----

TEST_F(PollTest, AcceptFromTheReceivingVeto) {
  server("T", {"RV"});
  first_poll();
  for (int i = 0; i < 6; ++i) write("2", "X", "NOBODY", "", "");
  for (int i = 0; i < 6; ++i) dz::QX_CVSER();
  holds(2);
  actions()["T:RV"] = [] {
    if (dz::QX_RTCON().log()) dz::QX_ACCCON();
  };
  long n = connect_to("T", " S");
  ASSERT_EQ(n, 7);
  dz::QX_CVSER();
  EXPECT_EQ(plat::rtrim_blanks(stored(7, "QX_R5")), "TRUE");
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({2.0, 7.0}));
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 7);
  EXPECT_EQ(text_of(dz::sysmem(dz::CONN_TARGETS)), text_of({pad(" S", 40)}));
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  // A second accept, later, lists it again.
  dz::QX_ACCCON();
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({2.0, 7.0, 7.0}));
  // The vetos and data that follow are now handled, and the handler can
  // reply on the connection.
  actions()["T:RV"] = [] {
    if (dz::QX_RTSV().log()) dz::QX_CSD("pong");
  };
  long v = veto_to("T", "PING", 7, " S");
  dz::QX_CVSER();
  EXPECT_TRUE(deleted(v));
  ASSERT_EQ(count(), v + 1);
  EXPECT_EQ(stored(v + 1, "OP_CODE"), "3");
  EXPECT_EQ(stored(v + 1, "QX_R2"), pad(" S", 40));
  EXPECT_EQ(plat::rtrim_blanks(stored(v + 1, "QX_R3")), "pong");
  EXPECT_EQ(plat::trim(stored(v + 1, "QX_R4")), "7");
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
}

TEST_F(PollTest, RefuseRewritesOnlyTheMark) {
  server("T", {"RV"});
  first_poll();
  long n = write("1", "S", "Master", "007", "T", "TRUE");
  dz::QX_CVSER();
  dz::QX_REFCON();
  EXPECT_EQ(stored(n, "QX_R5"), "FALSE");
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 0u);
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 0);
  EXPECT_TRUE(dz::sysmem(dz::CONN_TARGETS).is_list());
  EXPECT_EQ(plat::len(dz::sysmem(dz::CONN_TARGETS)), 0u);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
}

TEST_F(PollTest, AnswerBeforeAnyConnectChangesNothing) {
  server("T", {"RV"});
  write("1", "S", "Master", "007", "T");
  // No pending connect: the message file is not even opened.
  dz::QX_SVSP(dir.path() + "/missing");
  dz::QX_ACCCON();
  dz::QX_REFCON();
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  dz::QX_SVSP(dir.path());
  dz::active_field(dz::PENDING_CONNECT) = 5.0;  // past the end of the file
  dz::QX_ACCCON();
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 0u);
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 0);
  EXPECT_EQ(stored(1, "QX_R5"), "FALSE");
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(con().output(), "");
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
}

// ---- Record locks held by another process ----

class LockedTest : public PollTest {
 protected:
  // Another process holds the record lock of record n until told (or, with
  // `seconds`, lets go by itself after that long).
  void hold_record(long n, double seconds = -1) {
    child_ = hold_lock(qx2, n, seconds);
    ASSERT_TRUE(child_);
  }
  int release() {
    child_->send("done");
    return child_->wait();
  }
  std::unique_ptr<ChildProcess> child_;
};

TEST_F(LockedTest, RecordLocksLetGoWithinTheBoundAreTakenThen) {
  // In real time: the accept's rewrite of QX_R5 and the mark of a handled
  // record wait for another process's record lock, and are done once.
  plat::set_clock(nullptr);
  server("T", {"RV"});
  long c = opened();
  first_poll();
  long n = connect_to("T");
  dz::QX_CVSER();
  long v = veto_to("T", "V", c);
  dbf::close_all();  // fork with no table of ours open
  hold_record(n, 0.3);
  dz::QX_ACCCON();
  EXPECT_EQ(child_->wait(), 0);
  hold_record(v, 0.3);
  dz::QX_CVSER();
  EXPECT_EQ(child_->wait(), 0);
  EXPECT_EQ(con().output(), "");
  EXPECT_EQ(plat::rtrim_blanks(stored(n, "QX_R5")), "TRUE");
  EXPECT_TRUE(deleted(v));
}

TEST_F(LockedTest, AcceptWithTheRecordLockedStillRecordsTheAccept) {
  server("T", {"RV"});
  first_poll();
  long n = connect_to("T");
  dz::QX_CVSER();
  dbf::close_all();  // fork with no table of ours open
  hold_record(n);
  dz::QX_ACCCON();
  EXPECT_EQ(con().output(), "\nLock Process Failed");
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({static_cast<double>(n)}));
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), n);
  dz::QX_REFCON();
  EXPECT_EQ(con().output(), "\nLock Process Failed\nLock Process Failed");
  EXPECT_EQ(release(), 0);
  EXPECT_EQ(stored(n, "QX_R5"), "FALSE");
}

TEST_F(LockedTest, RecordThatCannotBeMarkedIsNotTriedAgain) {
  server("T", {"RV"});
  long c = opened();
  first_poll();
  long n = veto_to("T", "V", c);
  dbf::close_all();
  hold_record(n);
  dz::QX_CVSER();
  EXPECT_EQ(con().output(), "\nLock Process Failed");
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(release(), 0);
  dz::QX_CVSER();
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_FALSE(deleted(n));
  EXPECT_EQ(dz::active_field(dz::MSG_CURSOR).num(), n);
}

}  // namespace
}  // namespace dztest::recv
