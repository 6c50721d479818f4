// The application's table around the message file poll, with real tables:
// the poll works in an area of its own, calls made during it find the
// application's table and record again, and afterwards they are current.
#include "platform/dbf/dbf.h"
#include "probes.h"
#include "support/tmpdir.h"

using namespace runtest;
namespace dbf = plat::dbf;

namespace {

class PollTable : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    dbf::close_all();
    dbf::select_area(1);
    app_ = dir_.file("APP.DBF");
    msg_ = dir_.file("QX2.DBF");
    dbf::create(app_, {{"NAME", 'C', 10}});
    dbf::create(msg_, {{"OP_CODE", 'C', 1}});
    server("S1");
    circuit("C", "OFF", "M");
    dz::QX_NEWR("T_R1()", "Veto\\Receive");
  }
  void TearDown() override {
    dbf::close_all();
    dbf::select_area(1);
    RunTest::TearDown();
  }

  // The application's table in area 1, with three records, on record 2.
  void open_application_table() {
    ASSERT_TRUE(dbf::open(app_));
    for (const char* name : {"one", "two", "three"}) {
      ASSERT_TRUE(dbf::append_blank());
      dbf::field_put("NAME", name);
    }
    dbf::unlock();
    dbf::go_to(2);
  }

  // A poll that opens the message file in a free area, moves in it and
  // calls a receiving veto through its address.
  void poll_in_own_area() {
    std::string msg = msg_;
    probes().on("POLL", [msg](int) {
      dbf::select_free_area();
      ASSERT_TRUE(dbf::open(msg));
      dbf::go_to(1);
      dz::QX_CALLR("Veto\\Receive");
      dz::QX_SHUTDOWN();
    });
  }

  dztest::TmpDir dir_;
  std::string app_, msg_;
};

TEST_F(PollTable, ApplicationTableIsCurrentAgainAfterThePoll) {
  open_application_table();
  poll_in_own_area();
  std::vector<std::string> seen;
  auto where = [&seen](const char* who) {
    seen.push_back(std::string(who) + ":" + dbf::alias() + "#" + std::to_string(dbf::record_number()) + " " +
                   plat::describe(dz::sysmem(dz::IN_POLL)) + " " +
                   plat::describe(dz::sysmem(dz::SAVED_ALIAS)) + " " +
                   plat::describe(dz::sysmem(dz::SAVED_RECNO)));
  };
  probes().on("R1", [&](int) { where("veto"); });
  probes().on("M", [&](int) { where("entry"); });
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL R1 M");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "veto:APP#2 .T. \"APP\" 2");
  EXPECT_EQ(seen[1], "entry:APP#2 .F. \"\" 0");
  EXPECT_EQ(dbf::current_area(), 1);
}

TEST_F(PollTable, WithNoApplicationTableThePollsAreaStaysSelected) {
  poll_in_own_area();
  std::string seen;
  probes().on("M", [&](int) {
    seen = dbf::alias() + " in area " + std::to_string(dbf::current_area());
  });
  dbf::select_area(3);  // current, and empty
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL R1 M");
  EXPECT_EQ(seen, "QX2 in area 1");
}

}  // namespace
