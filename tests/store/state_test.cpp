// Switching the framework on, servers, counters, link level and the
// server trace screen.
#include <set>

#include "support/dezed_fixture.h"

namespace dztest {
namespace {

using dz::sym::QX_SERVERS;

// Checks the state that QX_ON builds and the procedures that read or change it: server rows, their
// counters, the link level and the trace screen. QX_ON has to come first, because it creates the
// variables the other calls use. A new server is appended as a row and becomes the active one, and
// the counter queries then read fields of the row that QX_AS points at. The tests mix framework
// calls with direct access to the tables, so both the results and the stored layout are fixed
// here.
class StateTest : public DezedTest {};

TEST_F(StateTest, OnCreatesEveryVariableWithItsStartValue) {
  struct Case {
    plat::Symbol* sym;
    Value expected;  // a list stands for "an empty list"
  };
  const Case cases[] = {
      {dz::sym::QX_VISIBLE, false}, {dz::sym::QX_AS, 0.0},   {dz::sym::QX_FLAG, 0.0},
      {dz::sym::QX_FLAG2, 0.0},     {dz::sym::QX_FLAG3, 0.0},
  };
  // The check is on type as well as value: a flag must hold the number 0 and QX_VISIBLE a logical
  // false.
  for (const Case& c : cases) EXPECT_TRUE(plat::var(c.sym).identical(c.expected)) << c.sym->name;
  plat::Symbol* lists[] = {
      dz::sym::QX_SERVERS,     dz::sym::QX_RESISTANCES, dz::sym::QX_ATOMS,   dz::sym::QX_SHELLS,
      dz::sym::QX_SUBSHELLS,   dz::sym::QX_VARS,        dz::sym::QX_VESSELS, dz::sym::QX_VSATOMS,
      dz::sym::QX_REACTIONS,   dz::sym::QX_RITEMS,      dz::sym::QX_CIRCUITS, dz::sym::QX_BRANCHES,
      dz::sym::QX_RES,         dz::sym::QX_VETOS,       dz::sym::QX_CHANNELS, dz::sym::QX_CONNECTIONS,
      dz::sym::QX_NETS,        dz::sym::QX_VDFSA,       dz::sym::QX_AREAS,   dz::sym::QX_IDLE,
      dz::sym::QX_CLASSES,     dz::sym::QX_OBJECTS,     dz::sym::QX_SAP,     dz::sym::QX_ESRES,
      dz::sym::QX_ESGOAL,      dz::sym::QX_ESSTEP};
  for (plat::Symbol* s : lists) {
    // The assertion stops the test before a length is asked of something that is not a list.
    ASSERT_TRUE(plat::var(s).is_list()) << s->name;
    EXPECT_EQ(plat::len(plat::var(s)), 0u) << s->name;
  }
}

TEST_F(StateTest, StateBlockSlotsStartAsListed) {
  const Value& block = table(dz::sym::QX_SYSMEM);
  ASSERT_EQ(plat::len(block), 54u);
  // The sets below split the slots 1 to 54 by start value, with 10 to 23 added by the loop. A new
  // slot must be entered in one of them and in the length check, or the test fails.
  std::set<int> zero = {1, 2, 3, 5, 6, 31, 39, 46, 51, 52, 53, 54};
  for (int s = 10; s <= 23; ++s) zero.insert(s);
  const std::set<int> one = {8, 28};
  const std::set<int> text = {7, 25, 26, 27, 29, 32, 34, 35, 36, 37, 38, 41};
  const std::set<int> no = {30, 40, 42, 43, 44};
  const std::set<int> yes = {33};
  const std::set<int> list = {4, 9, 24, 45, 47, 48, 49, 50};
  for (int s = 1; s <= 54; ++s) {
    const Value& v = plat::at(block, s);
    if (zero.count(s)) EXPECT_TRUE(v.identical(0.0)) << s;
    else if (one.count(s)) EXPECT_TRUE(v.identical(1.0)) << s;
    else if (text.count(s)) EXPECT_TRUE(v.identical("")) << s;
    else if (no.count(s)) EXPECT_TRUE(v.identical(false)) << s;
    else if (yes.count(s)) EXPECT_TRUE(v.identical(true)) << s;
    else if (list.count(s)) EXPECT_TRUE(v.is_list() && plat::len(v) == 0) << s;
    else ADD_FAILURE() << "slot " << s << " is in no group";
  }
  // The named indexes are checked apart from the bare numbers, which ties each constant to a slot
  // with the right start value.
  EXPECT_TRUE(plat::at(block, dz::LINK_LEVEL).identical(1.0));
  EXPECT_TRUE(plat::at(block, dz::HOOK_ALLOW).identical(true));
}

// Lists are shared by reference, so two variables given the same empty list would both show a row
// appended to one. The set holds the distinct list objects and the counter the lists visited; a
// shared object makes the set smaller than the count.
TEST_F(StateTest, EveryListIsAListOfItsOwn) {
  std::set<const plat::ListRep*> seen;
  std::size_t lists = 0;
  auto note = [&](const Value& v) {
    // Variables holding numbers or logicals have no list object and are passed over.
    if (!v.is_list()) return;
    ++lists;
    seen.insert(v.list_rep());
  };
#define DZ_NOTE(name) note(plat::var(dz::sym::name));
  // The macro runs over the framework's own list of variables, so a variable added there is
  // visited too, and the expected total then has to be raised if it holds a list.
  DZ_TABLE_VARS(DZ_NOTE)
#undef DZ_NOTE
  for (const Value& v : table(dz::sym::QX_SYSMEM).as_list("t")) note(v);
  const Value& events = table(dz::sym::QX_QXSYS);
  ASSERT_EQ(plat::len(events), 23u);
  for (const Value& v : events.as_list("t")) {
    EXPECT_TRUE(v.is_list() && plat::len(v) == 0);
    note(v);
  }
  EXPECT_EQ(seen.size(), lists);
  EXPECT_EQ(lists, 28u + 8u + 23u);  // 28 list variables, 8 list slots, 23 event slots
}

TEST_F(StateTest, SecondOnReplacesEverything) {
  // The server is made while the level is still 1. At level 2 QX_NEWSERVER would also write to the
  // shared register file, which this test does not prepare.
  dz::QX_NEWSERVER("S1", "Slave", "000");
  dz::QX_SVSL("2");
  plat::assign(dz::sym::QX_VISIBLE, false);
  structure_mode();
  dz::QX_NEWATOM("A");
  plat::append(plat::at(table(dz::sym::QX_QXSYS), 1), Value::list_of({"x", 1, "", 1}));
  // This keeps a reference to the present list, so the end of the test can tell a replaced list
  // from one emptied in place.
  Value old_servers = table(QX_SERVERS);
  plat::assign("MYVAR", 5);
  // Tracing goes on only after the rows are made, so they draw no screens, and QX_ON has to turn
  // it off again.
  tracing(true);

  dz::QX_ON();
  EXPECT_EQ(rows(QX_SERVERS), 0u);
  EXPECT_EQ(rows(dz::sym::QX_ATOMS), 0u);
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(0.0));
  EXPECT_TRUE(table(dz::sym::QX_FLAG).identical(0.0));
  EXPECT_TRUE(table(dz::sym::QX_VISIBLE).identical(false));
  EXPECT_TRUE(dz::QX_GVSL().identical(1.0));
  EXPECT_EQ(plat::len(plat::at(table(dz::sym::QX_QXSYS), 1)), 0u);
  EXPECT_FALSE(table(QX_SERVERS).identical(old_servers));  // a new list
  EXPECT_EQ(plat::len(old_servers), 1u);                   // the old one untouched
  EXPECT_TRUE(plat::var("MYVAR").identical(5.0));         // the application's own variable stays
}

TEST_F(StateTest, NewServerRowHasItsStartValues) {
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  ASSERT_EQ(rows(QX_SERVERS), 1u);
  const Value& r = row(QX_SERVERS, 1);
  ASSERT_EQ(plat::len(r), 38u);
  EXPECT_EQ(text_of(plat::at(r, 1)), "\"Server1\"");
  EXPECT_EQ(text_of(plat::at(r, 2)), "\"Slave\"");
  EXPECT_EQ(text_of(plat::at(r, 3)), "\"000\"");
  // The first three fields come from the arguments. These sets and the single fields 18, 29 and 31
  // cover 4 to 38 without a gap, so a field that belongs to none is reported.
  const std::set<int> zero = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 25, 27, 28, 30, 33, 34, 36};
  const std::set<int> no = {16, 17, 22, 37};
  const std::set<int> text = {21, 23, 24, 26, 32, 35, 38};
  for (int f = 4; f <= 38; ++f) {
    const Value& v = plat::at(r, f);
    if (zero.count(f)) EXPECT_TRUE(v.identical(0.0)) << f;
    else if (no.count(f)) EXPECT_TRUE(v.identical(false)) << f;
    else if (text.count(f)) EXPECT_TRUE(v.identical("")) << f;
    else if (f == 18) EXPECT_TRUE(v.identical(1.0));
    else if (f == 31) EXPECT_TRUE(v.identical(true));
    else if (f == 29) EXPECT_TRUE(v.is_list() && plat::len(v) == 0);
    else ADD_FAILURE() << "field " << f;
  }
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(1.0));
}

TEST_F(StateTest, ServersAreAppendedAndTheLastIsActive) {
  EXPECT_TRUE(dz::QX_NEWSERVER("S", "Slave", "000").is_nil());
  dz::QX_NEWSERVER("S", "Slave", "000");
  dz::QX_NEWSERVER(5, Value(), true);  // stored as given: no test of type
  EXPECT_EQ(rows(QX_SERVERS), 3u);
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(3.0));
  EXPECT_TRUE(field(QX_SERVERS, 3, 1).identical(5.0));
  // The counters begin at zero for each new row, whatever the servers before it hold.
  EXPECT_TRUE(field(QX_SERVERS, 2, 4).identical(0.0));
  EXPECT_FALSE(field(QX_SERVERS, 1, 29).identical(field(QX_SERVERS, 2, 29)));  // own lists
}

TEST_F(StateTest, CounterQueriesReadTheActiveServersCounters) {
  struct Case {
    const char* proc;
    int field;
  };
  // The field numbers are positions in the server row, from 4 for atoms to 15 for connections.
  const Case cases[] = {{"QX_AC", 4},  {"QX_SC", 5},   {"QX_SSC", 6},     {"QX_EC", 7},
                        {"QX_VC", 8},  {"QX_RC", 9},   {"QX_CC", 10},     {"QX_BC", 11},
                        {"QX_RESC", 12}, {"QX_VETOSC", 13}, {"QX_CHC", 14}, {"QX_CONC", 15}};
  dz::QX_NEWSERVER("A", "Slave", "000");
  dz::QX_NEWSERVER("B", "Slave", "000");
  for (const Case& c : cases) {
    // Each value encodes its server and field, so a query that reads the wrong row or column shows
    // at once: QX_EC has to give 207 for server 2 and 107 for server 1.
    field(QX_SERVERS, 1, c.field) = 100.0 + c.field;
    field(QX_SERVERS, 2, c.field) = 200.0 + c.field;
  }
  for (const Case& c : cases) {
    set_active(2);
    EXPECT_TRUE(plat::call_name(c.proc).identical(200.0 + c.field)) << c.proc;
    set_active(1);
    EXPECT_TRUE(plat::call_name(c.proc).identical(100.0 + c.field)) << c.proc;
    // Zero means no active server. Row 0 does not exist, so the query raises a bound error instead
    // of returning 0.
    set_active(0);
    auto e = expect_error([&] { plat::call_name(c.proc); });
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << c.proc;
  }
}

TEST_F(StateTest, AtomCounterFollowsCreationAndTheActiveServer) {
  dz::QX_NEWSERVER("A", "Slave", "000");
  structure_mode();
  dz::QX_NEWATOM("X");
  dz::QX_NEWATOM("Y");
  dz::QX_NEWSERVER("B", "Slave", "000");
  // The new server is active and has no atoms, although the atom table already holds two rows of
  // server 1.
  EXPECT_TRUE(dz::QX_AC().identical(0.0));
  set_active(1);
  EXPECT_TRUE(dz::QX_AC().identical(2.0));
}

TEST_F(StateTest, LinkLevelFromText) {
  struct Case {
    const char* text;
    double level;
  };
  // The leading number of the text is taken: "2x" gives 2 and "abc" gives 0. Fractions and
  // negative values are stored as they come, without a range check.
  const Case cases[] = {{"2", 2}, {" 2", 2}, {"2x", 2}, {"", 0}, {"abc", 0}, {"1", 1}, {"2.5", 2.5}, {"-1", -1}};
  for (const Case& c : cases) {
    dz::QX_SVSL(c.text);
    EXPECT_TRUE(dz::QX_GVSL().identical(c.level)) << c.text;
    EXPECT_TRUE(dz::sysmem(dz::GATEWAY_ON).identical(false)) << c.text;
  }
  // The level must be a text. The number 2 raises even though the text "2" is accepted.
  auto e = expect_error([] { dz::QX_SVSL(2); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
}

// The probe is a plain function and cannot capture a local variable, so its calls are counted
// here.
int g_l3_calls = 0;
// Stands in for the gateway start procedure and checks the state at the moment of the call, which
// a test after the return could not see.
Value l3_probe(plat::Args) {
  ++g_l3_calls;
  // The gateway client is defined after the level is stored.
  EXPECT_TRUE(dz::sysmem(dz::LINK_LEVEL).identical(2.0));
  EXPECT_TRUE(dz::sysmem(dz::GATEWAY_ON).identical(true));
  return Value();
}

TEST_F(StateTest, LevelThreeIsTwoWithTheGatewayClient) {
  ProcStandIn swap("QX_L3STARTUP", &l3_probe);
  // The counter outlives a test run, so it is cleared before the first call.
  g_l3_calls = 0;
  dz::QX_NEWSERVER("A", "Slave", "000");
  dz::QX_SVSL("3");
  EXPECT_TRUE(dz::QX_GVSL().identical(2.0));
  EXPECT_EQ(g_l3_calls, 1);
  // Asking for level 3 again starts the client again; a gateway already switched on does not
  // prevent the call.
  dz::QX_SVSL("3");
  EXPECT_EQ(g_l3_calls, 2);
  dz::QX_SVSL("1");
  EXPECT_TRUE(dz::QX_GVSL().identical(1.0));
  EXPECT_TRUE(dz::sysmem(dz::GATEWAY_ON).identical(true));  // never cleared
}

TEST_F(StateTest, NoTraceWhileInvisible) {
  dz::QX_NEWSERVER("S", "Slave", "000");
  // No console operation at all may happen, not even a colour change or a clear.
  EXPECT_TRUE(con().ops().empty());
  EXPECT_EQ(con().waits(), 0);
}

TEST_F(StateTest, ServerTraceScreen) {
  tracing(true);
  con().add_keys("k");
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  const char* expected[] = {
      "",
      " Creating New Server...",
      "",
      "",
      " SERVER NAME                : Server1",
      " SERVER TYPE                : Slave",
      " SERVER EIGENVALUE          : 000",
      " ATOMS NUMBER               :          0",
      " SHELLS NUMBER              :          0",
      " SUBSHELLS NUMBER           :          0",
      " ELECTRONS NUMBER           :          0",
      " VESSELS NUMBER             :          0",
      " REACTIONS NUMBER           :          0",
      " CIRCUITS NUMBER            :          0",
      " BRANCHES NUMBER            :          0",
      " RESISTANCES NUMBER         :          0",
      " VETOS NUMBER               :          0",
      " CHANNELS NUMBER            :          0",
      " CONNECTIONS NUMBER         :          0"};
  // Title on row 1, rows 2 and 3 empty, fifteen field lines on rows 4-18.
  ASSERT_EQ(con().rows().size(), 19u);
  for (int r = 0; r < 19; ++r) EXPECT_EQ(con().row(r), expected[r]) << r;
  EXPECT_EQ(con().color(), "BG+/RB");
  // The sequence: colour, clear, cursor home, the lines, one wait without limit.
  const auto& ops = con().ops();
  // Guards the indexed reads below against a sequence that is too short.
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, "color");
  EXPECT_EQ(ops[1].kind, "clear");
  EXPECT_EQ(ops[2].kind, "pos");
  EXPECT_EQ(ops[2].a, 0);
  EXPECT_EQ(ops[2].b, 0);
  EXPECT_EQ(ops.back().kind, "wait");
  EXPECT_EQ(ops.back().text, "0");
  EXPECT_EQ(con().waits(), 1);
  // The colour is not restored: later output keeps it.
  plat::line_out_text("later");
  EXPECT_EQ(con().color(), "BG+/RB");
}

TEST_F(StateTest, ServerTraceRaisesAtTheFirstLineOfTheWrongType) {
  tracing(true);
  // The name is a text and passes, while the type is the number 7, so the screen breaks off at its
  // second field line.
  auto e = expect_error([] { dz::QX_NEWSERVER("S", 7, "000"); });
  EXPECT_EQ(e.gen(), plat::EG_ARG);
  // The row is appended and active; the name line was written, the wait never came.
  EXPECT_EQ(rows(QX_SERVERS), 1u);
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(1.0));
  EXPECT_EQ(con().row(4), " SERVER NAME                : S");
  EXPECT_EQ(con().row(5), "");
  EXPECT_EQ(con().waits(), 0);
}

TEST_F(StateTest, CallsBeforeOnRaise) {
  // The fixture has already switched the framework on. Removing the variables again makes the
  // failure a missing variable rather than a missing server row.
  plat::reset_variables_for_tests();
  auto e = expect_error([] { dz::QX_NEWSERVER("S", "Slave", "000"); });
  EXPECT_EQ(e.gen(), plat::EG_NOVAR);
}

TEST_F(StateTest, OnReusesAVisibleVariable) {
  // An existing variable of the name is reused and gets its start value.
  plat::assign(dz::sym::QX_AS, 9.0);
  dz::QX_ON();
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(0.0));
}

}  // namespace
}  // namespace dztest
