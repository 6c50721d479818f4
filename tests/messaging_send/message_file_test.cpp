// Connecting, sending and disconnecting at link level 2: records appended
// to a real "QX2.DBF" in a temporary shared folder, read back with our own
// reader and with an independent one, and a file lock held by another
// process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dezed/store/shared.h"
#include "platform/dbf/dbf.h"
#include "support/child_process.h"
#include "support/dbfread.h"
#include "support/messaging_world.h"
#include "support/report_support.h"
#include "support/tmpdir.h"

namespace dztest::msg {
namespace {

using plat::Value;
namespace dbf = plat::dbf;

std::string r10(long n) { return plat::num_str10(static_cast<double>(n)); }

class MessageFileTest : public MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    dbf::close_all();
    dbf::select_area(1);
    qx2 = dir.copy_fixture("QX2.DBF");
    dz::QX_SVSP(dir.path());
  }
  void TearDown() override {
    dbf::close_all();
    dbf::select_area(1);
    MessagingTest::TearDown();
  }

  // The records as our reader sees them: the six fields joined by "|",
  // trailing blanks removed.
  std::vector<std::string> records() const {
    return read_with_ours(qx2, {"OP_CODE", "QX_R1", "QX_R2", "QX_R3", "QX_R4", "QX_R5"});
  }

  // Both readers agree, and the file holds exactly `want`.
  void expect_records(const std::vector<std::string>& want) {
    EXPECT_EQ(records(), want);
    EXPECT_EQ(read_with_dbfread(qx2), want);
  }

  // n records of another conversation already in the file.
  void prefill(int n) {
    dbf::select_free_area();
    dbf::open(qx2, "PREFILL");
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(dbf::file_lock());
      ASSERT_TRUE(dbf::append_blank());
      dbf::field_put("OP_CODE", "2");
      dbf::field_put("QX_R1", "ELSEWHERE");
      dbf::commit_all();
      dbf::unlock();
    }
    dbf::close();
  }

  static void level_two() { dz::QX_SVSL("2"); }

  TmpDir dir;
  std::string qx2;
};

TEST_F(MessageFileTest, ConnectAndSendsWriteOneRecordPerTarget) {
  prefill(3);
  std::vector<std::string> want(3, "2|ELSEWHERE||||");
  // The targets live in this process, yet nothing is called at level 2.
  server("A", {"RV"});
  server("B", {"RV"});
  double s = sender({"A", " b "});
  dz::server_field(Value(s), dz::SRV_TYPE) = "Master";
  dz::server_field(Value(s), dz::SRV_EIGEN) = "007";
  level_two();
  EXPECT_TRUE(dz::QX_CCONNECT().is_nil());
  want.push_back("1|S|Master|007|A|FALSE");
  want.push_back("1|S|Master|007| b|FALSE");  // the target as written (trailing blank cut by the readers)
  expect_records(want);
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 5);
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({4.0, 5.0}));
  EXPECT_EQ(dz::sysmem(dz::SENDER_TYPE).str(), "Master");
  // The sends need no accept at level 2. To several targets each record
  // carries the number of the sender's own connect record to its target,
  // right-aligned in 10 (the target compared trimmed and upper-cased).
  EXPECT_TRUE(dz::QX_CSV("STOP").is_nil());
  want.push_back("2|S|A|STOP|" + r10(4) + "|FALSE");
  want.push_back("2|S| b|STOP|" + r10(5) + "|FALSE");
  EXPECT_TRUE(dz::QX_CSD("hello world").is_nil());
  want.push_back("3|S|A|hello world|" + r10(4) + "|FALSE");
  want.push_back("3|S| b|hello world|" + r10(5) + "|FALSE");
  // A disconnect leaves QX_R3 and QX_R5 blank and the state as it was.
  EXPECT_TRUE(dz::QX_CDISCONNECT().is_nil());
  want.push_back("4|S|A||" + r10(4) + "|");
  want.push_back("4|S| b||" + r10(5) + "|");
  expect_records(want);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(dz::sysmem(dz::CUR_CONN).num(), 1);
  EXPECT_EQ(plat::len(dz::sysmem(dz::CONN_TARGETS)), 2u);
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 5);
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 2u);
  // The message file is closed after each operation, and its freed work
  // area stays current.
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  EXPECT_FALSE(dbf::used());
}

TEST_F(MessageFileTest, FieldsAreWrittenWholeToTheirWidth) {
  // Our reader gives the stored texts blanks included: each field filled
  // to its width, a longer text cut, the record number in 10 on the left.
  sender({"T"});
  level_two();
  dz::QX_CCONNECT();
  dz::QX_CSD(std::string(300, 'x'));
  dbf::select_free_area();
  dbf::open(qx2, "MSGCHECK");
  ASSERT_EQ(dbf::record_count(), 2);
  dbf::go_to(2);
  EXPECT_EQ(dbf::field_get("OP_CODE").str(), "3");
  EXPECT_EQ(dbf::field_get("QX_R1").str(), "S" + std::string(39, ' '));
  EXPECT_EQ(dbf::field_get("QX_R3").str(), std::string(254, 'x'));
  EXPECT_EQ(dbf::field_get("QX_R4").str(), "         1" + std::string(30, ' '));
  EXPECT_EQ(dbf::field_get("QX_R5").str(), "FALSE");
  EXPECT_FALSE(dbf::deleted());
  dbf::close();
}

TEST_F(MessageFileTest, SenderThatNeverConnectedWritesZero) {
  sender({"T"});
  level_two();
  dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"T"});
  dz::QX_CSV("V");
  expect_records({"2|S|T|V|" + r10(0) + "|FALSE"});
}

TEST_F(MessageFileTest, NoTargetsWriteNothing) {
  struct Case {
    const char* what;
    Value targets;
  } cases[] = {{"an empty list", Value::new_list()}, {"the number 0", 0.0}};
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    sender({});
    level_two();
    dz::QX_CCONNECT();
    dz::sysmem(dz::CONN_TARGETS) = c.targets;
    dz::QX_CSV("V");
    dz::QX_CSD("D");
    dz::QX_CDISCONNECT();
    EXPECT_EQ(records().size(), 0u) << c.what;
    EXPECT_EQ(con().output(), "") << c.what;
    EXPECT_EQ(dz::sysmem(dz::CUR_CONN).num(), 1) << c.what;
  }
}

TEST_F(MessageFileTest, ValuesThatAreNotTextsRaiseWithNothingWritten) {
  struct Case {
    const char* what;
    std::function<void()> op;
  } cases[] = {
      {"data 42", [] { dz::QX_CSD(42.0); }},
      {"veto name nil", [] { dz::QX_CSV(Value()); }},
      {"a target that is a number",
       [] {
         dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"T", 7.0});
         dz::QX_CSV("V");
       }},
      {"a sender name that is not a text",
       [] {
         dz::active_field(dz::SRV_NAME) = true;
         dz::QX_CCONNECT();
       }},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    sender({"T"});
    level_two();
    dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"T"});
    auto e = expect_error(c.op);
    EXPECT_EQ(e.gen(), plat::EG_ARG) << c.what << ": " << error_text(e);
    EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log()) << c.what;
    EXPECT_EQ(records().size(), 0u) << c.what;
  }
  EXPECT_EQ(read_with_dbfread(qx2).size(), 0u);
}

TEST_F(MessageFileTest, LockHeldByAnotherProcessWritesNothing) {
  auto child = hold_file_lock(qx2);
  ASSERT_TRUE(child);
  sender({"A", "B"});
  level_two();
  dz::QX_CCONNECT();
  dz::QX_CSV("V");
  // One line per refused record; no retry, nothing recorded for them.
  EXPECT_EQ(con().output(), std::string("\nLock Process Failed").append("\nLock Process Failed")
                                .append("\nLock Process Failed\nLock Process Failed"));
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 0);
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 0u);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  child->send("done");
  EXPECT_EQ(child->wait(), 0);
  EXPECT_TRUE(records().empty());
  // With the lock free again the same connection goes through.
  dz::QX_CCONNECT();
  expect_records({"1|S|Slave|000|A|FALSE", "1|S|Slave|000|B|FALSE"});
}

TEST_F(MessageFileTest, LockHeldBeyondTheBoundInRealTime) {
  plat::set_clock(nullptr);
  auto child = hold_file_lock(qx2);
  ASSERT_TRUE(child);
  sender({"A"});
  level_two();
  double start = plat::clock().monotonic();
  dz::QX_CCONNECT();
  double waited = plat::clock().monotonic() - start;
  EXPECT_EQ(con().output(), "\nLock Process Failed");
  EXPECT_GE(waited, dz::shared::kLockWaitSeconds);
  EXPECT_LT(waited, dz::shared::kLockWaitSeconds + 1);
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 0u);
  child->send("done");
  EXPECT_EQ(child->wait(), 0);
  EXPECT_TRUE(records().empty());
}

TEST_F(MessageFileTest, LockLetGoWithinTheBoundWritesEachRecordOnce) {
  plat::set_clock(nullptr);
  auto holder = hold_lock(qx2, 0, 0.3);  // lets go after 0.3 s
  ASSERT_TRUE(holder);
  sender({"A", "B"});
  level_two();
  dz::QX_CCONNECT();
  EXPECT_EQ(holder->wait(), 0);
  EXPECT_EQ(con().output(), "");
  expect_records({"1|S|Slave|000|A|FALSE", "1|S|Slave|000|B|FALSE"});
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({1.0, 2.0}));
}

// A message file that lacks one of the six fields.
class MissingFieldTest : public MessageFileTest {
 protected:
  void SetUp() override {
    MessageFileTest::SetUp();
    dbf::create(qx2, {{"OP_CODE", 'C', 1}, {"QX_R1", 'C', 40}, {"QX_R2", 'C', 40},
                      {"QX_R3", 'C', 254}, {"QX_R4", 'C', 40}});
    before = read_bytes(qx2);
  }
  std::string before;
};

TEST_F(MissingFieldTest, ConnectRaisesNamingTheFieldAndLeavesTheFileAsItWas) {
  sender({"A"});
  level_two();
  auto e = expect_error([] { dz::QX_CCONNECT(); });
  EXPECT_EQ(e.gen(), plat::EG_NOVAR) << error_text(e);
  EXPECT_NE(plat::describe(e.description).find("QX_R5"), std::string::npos) << error_text(e);
  EXPECT_EQ(read_bytes(qx2), before);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());
  EXPECT_FALSE(dbf::used());
  EXPECT_EQ(plat::len(dz::active_field(dz::ACCEPTED_LIST)), 0u);
  auto holder = hold_file_lock(qx2);  // no lock outlived the call
  ASSERT_TRUE(holder);
  holder->send("done");
  EXPECT_EQ(holder->wait(), 0);
  // A disconnect writes no QX_R5: its record is whole without it.
  dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"A"});
  dz::QX_CDISCONNECT();
  EXPECT_EQ(read_with_ours(qx2, {"OP_CODE", "QX_R2"}), std::vector<std::string>{"4|A"});
}

TEST_F(MissingFieldTest, UnderTheProgramsHandlerNoHalfRecordIsCommitted) {
  // The program's handler reports the error and closes every table on its
  // way out: nothing of the record reaches the file.
  TmpDir logs;
  std::string folder = dir.path();
  ChildResult r = run_child([&] {
    start_reporting(logs.file("ErrorLog.htm"));
    dz::QX_ON();
    dz::QX_SVSP(folder);
    dz::QX_NEWSERVER("S", "Slave", "000");
    connection({"A"});
    dz::QX_SCC("DATA", "K", "P", "MYCON");
    dz::QX_SVSL("2");
    dz::QX_CCONNECT();
  });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(read_bytes(logs.file("ErrorLog.htm")).find("QX_R5"), std::string::npos);
  EXPECT_EQ(read_bytes(qx2), before);
  EXPECT_EQ(read_with_dbfread(qx2).size(), 0u);
}

TEST_F(MessageFileTest, ProcessesSendingAtOnceWriteWholeRecords) {
  constexpr int kProcs = 6;
  constexpr int kSends = 15;
  std::string folder = dir.path();
  std::vector<std::unique_ptr<ChildProcess>> kids;
  for (int p = 0; p < kProcs; ++p) {
    kids.push_back(std::make_unique<ChildProcess>([this, p, folder](ChildProcess& self) {
      self.await();  // start together
      dz::QX_ON();
      dz::QX_SVSP(folder);
      dz::QX_NEWSERVER("P" + std::to_string(p), "Slave", "000");
      dz::QX_SVSL("2");
      dz::sysmem(dz::CONN_TARGETS) = Value::list_of({"T"});
      int ok = 0;
      for (int i = 0; i < kSends; ++i) {
        std::size_t before = con().output().size();
        dz::QX_CSD("P" + std::to_string(p) + "D" + std::to_string(i));
        if (con().output().size() == before) {
          ++ok;
          self.reply("3|P" + std::to_string(p) + "|T|P" + std::to_string(p) + "D" + std::to_string(i));
        }
      }
      self.reply("end");
      return 0;
    }));
  }
  for (auto& k : kids) k->send("go");
  std::multiset<std::string> sent;
  for (auto& k : kids) {
    for (;;) {
      std::string line = k->receive(60);
      ASSERT_FALSE(line.empty()) << "a child stopped answering";
      if (line == "end") break;
      sent.insert(line + "|" + r10(0) + "|FALSE");
    }
    EXPECT_EQ(k->wait(), 0);
  }
  auto ours = records();
  EXPECT_EQ(std::multiset<std::string>(ours.begin(), ours.end()), sent);
  auto theirs = read_with_dbfread(qx2);
  EXPECT_EQ(std::multiset<std::string>(theirs.begin(), theirs.end()), sent);
  EXPECT_GT(sent.size(), 0u);
}

// ---- The gateway route (link level 3: level 2 with the gateway on) ----

std::vector<std::string>& gateway_log() {
  static std::vector<std::string> log;
  return log;
}

Value log_call(const std::string& what) {
  gateway_log().push_back(what);
  return Value();
}

// The access point test and the wrappers, as doubles: only "GW" has an
// access point.
class GatewayRouteTest : public MessageFileTest {
 protected:
  void SetUp() override {
    MessageFileTest::SetUp();
    gateway_log().clear();
    swaps_.push_back(std::make_unique<ProcStandIn>("QX_SSAP", [](plat::Args a) {
      gateway_log().push_back("SSAP:" + a[0].str());
      return Value(a[0].str() == "GW");
    }));
    swaps_.push_back(std::make_unique<ProcStandIn>("QX_L3CON", [](plat::Args) { return log_call("L3CON"); }));
    swaps_.push_back(std::make_unique<ProcStandIn>("QX_L3SV", [](plat::Args a) { return log_call("L3SV:" + a[0].str()); }));
    swaps_.push_back(std::make_unique<ProcStandIn>("QX_L3SD", [](plat::Args a) { return log_call("L3SD:" + a[0].str()); }));
    swaps_.push_back(std::make_unique<ProcStandIn>("QX_L3DIS", [](plat::Args) { return log_call("L3DIS"); }));
  }
  void TearDown() override {
    swaps_.clear();
    MessageFileTest::TearDown();
  }

  static void gateway(bool on, bool bound) {
    dz::sysmem(dz::GATEWAY_ON) = on;
    dz::sysmem(dz::GATEWAY_BOUND) = bound;
  }

 private:
  std::vector<std::unique_ptr<ProcStandIn>> swaps_;
};

enum class Call { Connect, Veto, Data, Disconnect };

TEST_F(GatewayRouteTest, RouteByLinkStateAndAccessPoints) {
  struct Case {
    const char* what;
    const char* level;
    bool on, bound;
    std::vector<std::string> targets;
    Call call;
    std::vector<std::string> log;
    std::size_t records;
    bool bound_after;
  } cases[] = {
      {"connect, a target with an access point", "2", true, false, {"X", "GW"}, Call::Connect,
       {"SSAP:X", "SSAP:GW", "L3CON"}, 0, true},
      {"connect, no access point", "2", true, false, {"X", "Y"}, Call::Connect, {"SSAP:X", "SSAP:Y"}, 2, false},
      {"connect, gateway off", "2", false, false, {"GW"}, Call::Connect, {}, 1, false},
      {"connect while bound: the message file", "2", true, true, {"GW"}, Call::Connect, {}, 1, true},
      {"connect at level 1", "1", true, true, {"GW"}, Call::Connect, {}, 0, true},
      {"veto while bound", "2", true, true, {"X", "Y"}, Call::Veto, {"L3SV:V"}, 0, true},
      {"veto while bound, gateway off", "2", false, true, {"X"}, Call::Veto, {}, 1, true},
      {"veto, an access point", "2", true, false, {"GW", "X"}, Call::Veto, {"SSAP:GW", "L3SV:V"}, 0, false},
      {"veto, none", "2", true, false, {"X"}, Call::Veto, {"SSAP:X"}, 1, false},
      {"data while bound", "2", true, true, {"X"}, Call::Data, {"L3SD:D"}, 0, true},
      {"data, an access point", "2", true, false, {"X", "GW"}, Call::Data, {"SSAP:X", "SSAP:GW", "L3SD:D"}, 0, false},
      {"disconnect while bound", "2", false, true, {"X"}, Call::Disconnect, {"L3DIS"}, 0, false},
      {"disconnect not bound: the message file", "2", true, false, {"GW"}, Call::Disconnect, {}, 1, false},
      {"no targets", "2", true, true, {}, Call::Disconnect, {}, 0, true},
  };
  for (const Case& c : cases) {
    dz::QX_ON();
    dz::QX_SVSP(dir.path());
    dbf::close_all();
    dir.copy_fixture("QX2.DBF");
    gateway_log().clear();
    double s = sender({});
    accept(s);
    for (const std::string& t : c.targets) dz::QX_CONSERVER(t);
    dz::QX_SVSL(c.level);
    gateway(c.on, c.bound);
    if (c.call != Call::Connect) dz::sysmem(dz::CONN_TARGETS) = field(dz::sym::QX_CONNECTIONS, 1, 13);
    switch (c.call) {
      case Call::Connect: dz::QX_CCONNECT(); break;
      case Call::Veto: dz::QX_CSV("V"); break;
      case Call::Data: dz::QX_CSD("D"); break;
      case Call::Disconnect: dz::QX_CDISCONNECT(); break;
    }
    EXPECT_EQ(gateway_log(), c.log) << c.what;
    EXPECT_EQ(records().size(), c.records) << c.what;
    EXPECT_EQ(dz::sysmem(dz::GATEWAY_BOUND).log(), c.bound_after) << c.what;
    EXPECT_EQ(dz::sysmem(dz::GATEWAY_ON).log(), c.on) << c.what;
  }
}

TEST_F(GatewayRouteTest, GatewayMethodsReachTheGatewayServerByRecords) {
  // The wrappers as the gateway client runs them: the connect method
  // selects the client's own connection to "TCPIP" and connects; the send
  // wrappers switch the gateway off for the length of the method.
  ProcStandIn l3con("QX_L3CON", [](plat::Args) {
    gateway_log().push_back("L3CON");
    EXPECT_TRUE(dz::QX_SCC("SYS", "", "", "").log());
    dz::QX_CCONNECT();
    return Value();
  });
  ProcStandIn l3sv("QX_L3SV", [](plat::Args a) {
    gateway_log().push_back("L3SV");
    dz::sysmem(dz::GATEWAY_ON) = false;
    dz::QX_CSV(a[0]);
    dz::sysmem(dz::GATEWAY_ON) = true;
    return Value();
  });
  sender({"GW"});
  connection_mode();
  dz::QX_NEWCONNECTION("MYCON");
  for (double k = 5; k <= 8; ++k) dz::QX_CONSET("SYS", k);
  dz::QX_CONSERVER("TCPIP");
  dz::QX_SVSL("2");
  gateway(true, false);
  dz::QX_CCONNECT();
  EXPECT_TRUE(dz::sysmem(dz::GATEWAY_BOUND).log());
  dz::QX_CSV("PING");
  EXPECT_EQ(gateway_log(), (std::vector<std::string>{"SSAP:GW", "L3CON", "SSAP:TCPIP", "L3SV"}));
  expect_records({"1|S|Slave|000|TCPIP|FALSE", "2|S|TCPIP|PING|" + r10(1) + "|FALSE"});
}

}  // namespace
}  // namespace dztest::msg
