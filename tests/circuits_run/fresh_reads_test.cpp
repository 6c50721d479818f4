// What the run loop keeps between reads (the last server index found in
// range, the addresses built per resistance row, the checked row access by
// counter) never hides a change: each read still sees the tables as they
// are at that moment and raises where the plain read raises.
#include "probes.h"

using namespace runtest;
using plat::Value;

namespace {

class FreshReads : public RunTest {};

bool shut() { return dz::active_field(dz::SHUTDOWN_FLAG).as_log("test"); }

// The active server's row follows QX_AS and the server table, however often
// the same index was read before.
TEST_F(FreshReads, ServerRowFollowsTheIndexAndTheTable) {
  server("S1");
  server("S2");
  dz::server_field(Value(2), dz::SHUTDOWN_FLAG) = true;
  std::string seen;
  for (double as : {1.0, 2.0, 2.0, 1.0, 2.0}) {
    dz::active() = as;
    seen += shut() ? "T" : "F";
  }
  EXPECT_EQ(seen, "FTTFT");
  // Server 2's row replaced in place, then the whole table replaced.
  dz::server_row(Value(2)) = plat::at(dz::tbl(dz::sym::QX_SERVERS), 1);
  EXPECT_FALSE(shut());
  Value row = Value::new_list(dz::SERVER_FIELDS);
  plat::at(row, dz::SHUTDOWN_FLAG) = true;
  plat::assign(dz::sym::QX_SERVERS, Value::list_of({row, row}));
  EXPECT_TRUE(shut());
}

struct BadIndex {
  const char* what;
  Value servers;  // the server table, or NIL to keep the two servers
  Value index;
  int gen;
};
void PrintTo(const BadIndex& c, std::ostream* os) { *os << c.what; }

class BadServerIndex : public RunTest, public ::testing::WithParamInterface<BadIndex> {};

// Index 2 was just read through the kept position; the next read of the bad
// case raises as the plain read does.
TEST_P(BadServerIndex, RaisesAfterAGoodRead) {
  server("S1");
  server("S2");
  dz::active() = 2;
  EXPECT_FALSE(shut());
  if (!GetParam().servers.is_nil()) plat::assign(dz::sym::QX_SERVERS, GetParam().servers);
  dz::active() = GetParam().index;
  EXPECT_EQ(expect_error([] { shut(); }).gen(), GetParam().gen);
}

Value one_server() { return Value::list_of({Value::new_list(dz::SERVER_FIELDS)}); }

INSTANTIATE_TEST_SUITE_P(
    FreshReads, BadServerIndex,
    ::testing::Values(BadIndex{"index past the end of a shorter table", one_server(), 2.0, plat::EG_BOUND},
                      BadIndex{"table emptied", Value::new_list(), 2.0, plat::EG_BOUND},
                      BadIndex{"table not a list", Value("servers"), 2.0, plat::EG_BOUND},
                      BadIndex{"fraction", Value(), 1.5, plat::EG_BOUND},
                      BadIndex{"zero", Value(), 0.0, plat::EG_BOUND},
                      BadIndex{"past the end", Value(), 3.0, plat::EG_BOUND},
                      BadIndex{"a text", Value(), Value("2"), plat::EG_ARG}));

// An idle row of a server that the table no longer holds still runs, also
// right after its index was read through the kept position.
TEST_F(FreshReads, IdleRowOfAServerGoneFromTheTableRuns) {
  server("S1");
  server("S2");
  idle("J");
  dz::QX_DOEVENTS();
  plat::assign(dz::sym::QX_SERVERS, one_server());
  dz::active() = 1;
  dz::QX_DOEVENTS();
  EXPECT_EQ(probes().joined(), "J@2 J@2");
  EXPECT_TRUE(errors.empty());
}

// A name rewritten in its row is met at the next visit: the address built
// for the row then is the new one.
TEST_F(FreshReads, RenamedRowsMakeNewAddresses) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  dz::QX_NEWR("T_R3()", "Circuits\\C\\B\\R3");
  dz::QX_NEWR("T_R4()", "Circuits\\C2\\B2\\R3");
  probes().on("R1", [](int) { plat::at(dz::tbl(dz::sym::QX_RES), 1, 5) = "R3"; });
  probes().on("R3", [](int n) {
    if (n != 1) return;
    plat::at(dz::tbl(dz::sym::QX_CIRCUITS), 1, 3) = "C2";
    plat::at(dz::tbl(dz::sym::QX_BRANCHES), 1, 4) = "B2";
  });
  probes().shutdown_at("POLL", 4);
  dz::QX_FIREON();
  EXPECT_EQ(probes().joined(), "SYS POLL R1 POLL R3 POLL R4 POLL");
}

// A resistance row whose name is no text raises when the address is built,
// at every visit, though the row's address was built before.
TEST_F(FreshReads, NameThatBecameNoTextRaisesAtTheNextVisit) {
  server("S1");
  circuit("C", "ON");
  branch("B", "ON");
  resistance("C", "B", "R1", "R1");
  probes().on("R1", [](int) { plat::at(dz::tbl(dz::sym::QX_RES), 1, 5) = 7; });
  auto e = expect_error([] { dz::QX_FIREON(); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
  EXPECT_EQ(probes().joined(), "SYS POLL R1 POLL");
}

// Row access by a whole-number counter checks and raises exactly as access
// by a number does.
TEST_F(FreshReads, RowAccessByCounterRaisesAsByNumber) {
  Value list = Value::list_of({1, 2, 3});
  EXPECT_EQ(plat::at(list, std::size_t{3}).num(), 3);
  EXPECT_EQ(plat::at(list, 1).num(), 1);
  auto message = [this](auto f) { return expect_error(f).operation.str(); };
  EXPECT_EQ(message([&] { plat::at(list, 0); }), message([&] { plat::at(list, 0.0); }));
  EXPECT_EQ(message([&] { plat::at(list, std::size_t{4}); }), message([&] { plat::at(list, 4.0); }));
  EXPECT_EQ(message([&] { plat::at(list, -2L); }), message([&] { plat::at(list, -2.0); }));
  EXPECT_EQ(message([&] { plat::at(Value("x"), 1); }), message([&] { plat::at(Value("x"), 1.0); }));
  EXPECT_EQ(message([&] { plat::at(list, 4); }), "array access: index 4 of 3");
}

}  // namespace
