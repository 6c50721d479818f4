// Two processes talk through one "QX2.DBF": a sender in a child process
// connects and sends data and vetos; the fired receiver here reads one
// record per pass of its run loop, accepts, stores the data, replies, and
// shuts down on the sender's last veto; the sender then polls the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messaging_recv/recv_world.h"
#include "support/child_process.h"

namespace dztest::recv {
namespace {

// What the receiver's resistance saw at each pass: how many handler calls
// had been made by then.
std::vector<std::size_t>& passes() {
  static std::vector<std::size_t> p;
  return p;
}
ChildProcess* the_sender = nullptr;

// The receiver's one resistance. At the first pass the sender writes its
// whole conversation; a pass bound stops a run that would never end.
Value t_pass(plat::Args) {
  passes().push_back(calls().size());
  if (passes().size() == 1) {
    the_sender->send("go");
    EXPECT_EQ(the_sender->receive(60), "sent");
  }
  if (passes().size() > 50) dz::QX_SHUTDOWN();
  return Value();
}

class EndToEndTest : public FileTest {
 protected:
  void TearDown() override {
    the_sender = nullptr;
    FileTest::TearDown();
  }
};

TEST_F(EndToEndTest, SenderProcessAndFiredReceiver) {
  passes().clear();
  std::string folder = dir.path();
  // Forked before this process opens any table of its own.
  ChildProcess sender([folder](ChildProcess& self) {
    if (self.await() != "go") return 2;
    dz::QX_ON();
    dz::QX_SVSP(folder);
    dz::QX_SVSL("2");
    dz::QX_NEWSERVER("SENDER", "Master", "007");
    modes(1, 1, 1);
    dz::QX_NEWATOM("DATA");
    dz::QX_NEWSHELL("K");
    dz::QX_NEWSUBSHELL("REPLIES");
    veto_mode();
    dz::QX_NEWCHANNEL("IN");
    dz::QX_NEWATOM("DATA");
    dz::QX_NEWSHELL("K");
    dz::QX_NEWSUBSHELL("REPLIES");
    connection_mode();
    dz::QX_NEWCONNECTION("TO_RECV");
    for (double k = 5; k <= 8; ++k) dz::QX_CONSET("X", k);
    dz::QX_CONSERVER("RECV");
    dz::QX_CVSER();  // the first poll: from here on the sender reads
    if (!dz::QX_SCC("X", "X", "X", "X").log()) return 3;
    dz::QX_CCONNECT();
    dz::QX_CSD("d1");
    dz::QX_CSD("d2");
    dz::QX_CSV("PING");
    dz::QX_CSD("d3");
    dz::QX_CSV("STOP");
    self.reply("sent");
    if (self.await(60) != "poll") return 4;
    for (int i = 0; i < 10; ++i) dz::QX_CVSER();
    self.reply("got:" + channel_values());
    return 0;
  });
  the_sender = &sender;

  // The receiver, with the application's own table current on record 2.
  std::string app = dir.file("APP.DBF");
  dbf::create(app, {{"NAME", 'C', 10}});
  ASSERT_TRUE(dbf::open(app));
  for (const char* name : {"one", "two", "three"}) {
    ASSERT_TRUE(dbf::append_blank());
    dbf::field_put("NAME", name);
  }
  dbf::unlock();
  dbf::go_to(2);
  double r = server("RECV", {"RV", "PING", "STOP"});
  dz::QX_SICH("IN");
  input_channel("IN", "R");
  circuit_mode();
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_MSWITCH("ON");
  dz::QX_NEWBRANCH("B");
  dz::QX_BSWITCH("ON");
  dz::QX_NRESIS("R");
  plat::register_proc("T_PASS", &t_pass);
  dz::QX_NEWR("T_PASS()", "Circuits\\Main\\B\\R");
  actions()["RECV:RV"] = [] {
    if (dz::QX_RTCON().log()) dz::QX_ACCCON();
  };
  actions()["RECV:PING"] = [] { dz::QX_CSD("pong"); };
  actions()["RECV:STOP"] = [] { dz::QX_SHUTDOWN(); };
  set_active(r);
  // Defining a server at level 2 left the register's freed area current.
  dbf::select_alias("APP");
  dbf::go_to(2);

  dz::QX_FIREON();

  // One record per pass: the connect at pass 2, then d1, d2, PING (two
  // handlers), d3; STOP at pass 7 ends the run at the first shutdown test.
  EXPECT_EQ(passes(), (std::vector<std::size_t>{0, 1, 2, 3, 5, 6}));
  EXPECT_EQ(call_labels(), (std::vector<std::string>{"RECV:RV", "RECV:RV", "RECV:RV", "RECV:RV", "RECV:PING",
                                                     "RECV:RV", "RECV:RV", "RECV:STOP"}));
  std::vector<double> kinds;
  for (const Call& c : calls()) kinds.push_back(c.kind.num());
  EXPECT_EQ(kinds, (std::vector<double>{1, 2, 2, 3, 3, 2, 3, 3}));
  for (const Call& c : calls()) {
    EXPECT_FALSE(c.file_open) << c.label;
    EXPECT_EQ(c.alias, "APP") << c.label;  // the application's table is current in handlers
  }
  // The application's table is current again, on its record.
  EXPECT_EQ(dbf::alias(), "APP");
  EXPECT_EQ(dbf::record_number(), 2);
  EXPECT_FALSE(dz::sysmem(dz::SHARED_FILE_OPEN).log());

  EXPECT_EQ(channel_values(), "d1,d2,d3");
  EXPECT_EQ(plat::rtrim_blanks(dz::QX_GSSNAME().str()), "SENDER");
  EXPECT_EQ(dz::active_field(dz::CONN_RECNO).num(), 1);
  EXPECT_EQ(text_of(dz::active_field(dz::ACCEPTED_LIST)), text_of({1.0}));
  ASSERT_EQ(count(), 7);
  EXPECT_EQ(plat::rtrim_blanks(stored(1, "QX_R5")), "TRUE");
  EXPECT_FALSE(deleted(1));
  for (long n = 2; n <= 6; ++n) EXPECT_TRUE(deleted(n)) << n;
  EXPECT_FALSE(deleted(7));  // the reply waits for the sender
  EXPECT_EQ(plat::rtrim_blanks(stored(7, "QX_R2")), "SENDER");

  // The sender reads the reply on its connection.
  sender.send("poll");
  EXPECT_EQ(sender.receive(60), "got:pong");
  EXPECT_EQ(sender.wait(), 0);
  EXPECT_TRUE(deleted(7));
}

}  // namespace
}  // namespace dztest::recv
