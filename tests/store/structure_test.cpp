// Atoms, shells, subshells and electrons in every definition mode.
#include <functional>
#include <map>

#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Checks what QX_NEWATOM, QX_NEWSHELL, QX_NEWSUBSHELL and QX_NEWVAR store in each definition mode.
// QX_FLAG and QX_FLAG2 together decide whether a call appends a structure row, a vessel member, a
// reaction item or nothing, and QX_FLAG3 adds a fill-in to a channel or connection. Parent ids are
// not passed in but read from the active server's counters, so the order of calls shapes the rows.
// A mode must therefore be set, and a server be active, before a call that stores something. With
// tracing on, a call draws its screen after its row is appended.
class StructureTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
  }
};

TEST_F(StructureTest, DepthFirstDefinitionGivesTheParentIds) {
  structure_mode();
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWSUBSHELL("P");
  dz::QX_NEWVAR("X", 1);
  dz::QX_NEWSHELL("L");
  dz::QX_NEWSUBSHELL("S");
  EXPECT_EQ(text_of(table(s::QX_ATOMS)), "{{1, 1, \"A\"}}");
  EXPECT_EQ(text_of(table(s::QX_SHELLS)), "{{1, 1, 1, \"K\"}, {1, 1, 2, \"L\"}}");
  // A row lists the server, then the ids from the atom downwards, then the name. Ids run on across
  // parents: the S under shell 2 gets subshell id 3, not 1.
  EXPECT_EQ(text_of(table(s::QX_SUBSHELLS)),
            "{{1, 1, 1, 1, \"S\"}, {1, 1, 1, 2, \"P\"}, {1, 1, 2, 3, \"S\"}}");
  // The variable's parent is subshell 2, the one made last before it. The type 1 follows its own
  // id 1, and the value comes last.
  EXPECT_EQ(text_of(table(s::QX_VARS)), "{{1, 1, 1, 2, 1, 1, \"X\", \"NULL\"}}");
  EXPECT_TRUE(dz::QX_AC().identical(1.0));
  EXPECT_TRUE(dz::QX_SC().identical(2.0));
  EXPECT_TRUE(dz::QX_SSC().identical(3.0));
  EXPECT_TRUE(dz::QX_EC().identical(1.0));
}

TEST_F(StructureTest, ParentsAreTheCountersEvenWhenTheyDoNotBelongTogether) {
  structure_mode();
  dz::QX_NEWSHELL("early");   // before any atom: atom id 0
  dz::QX_NEWVAR("E", 1, 5);   // before any subshell: subshell id 0
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWATOM("B");
  dz::QX_NEWSUBSHELL("S");    // second atom's id with the first atom's last shell
  EXPECT_EQ(text_of(row(s::QX_SHELLS, 1)), "{1, 0, 1, \"early\"}");
  EXPECT_EQ(text_of(row(s::QX_VARS, 1)), "{1, 0, 1, 0, 1, 1, \"E\", 5}");
  // Two atoms and two shells exist by now, so the counters give atom 2 and shell 2, although shell
  // 2 was made under atom 1. No check ties the two together.
  EXPECT_EQ(text_of(row(s::QX_SUBSHELLS, 1)), "{1, 2, 2, 1, \"S\"}");
}

TEST_F(StructureTest, IdsCountPerServer) {
  structure_mode();
  dz::QX_NEWATOM("A");
  dz::QX_NEWATOM("A");  // same name: a second row
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWATOM("B");
  // The atom id starts at 1 again for server 2, so an id identifies a row only together with its
  // server.
  EXPECT_EQ(text_of(table(s::QX_ATOMS)), "{{1, 1, \"A\"}, {1, 2, \"A\"}, {2, 1, \"B\"}}");
}

TEST_F(StructureTest, ElectronValueByArgumentCount) {
  structure_mode();
  dz::QX_NEWVAR("X", 1);
  dz::QX_NEWVAR("Y");
  dz::QX_NEWVAR("Z", 1, 5);
  dz::QX_NEWVAR("N", 2, Value());
  dz::QX_NEWVAR("T", 7, "v");  // any type is stored
  // The number of arguments decides the value, not whether it is NIL. Type without value stores
  // the text "NULL", a name alone leaves both type and value NIL, and a NIL passed as third
  // argument stays NIL.
  EXPECT_EQ(text_of(plat::at(row(s::QX_VARS, 1), 8)), "\"NULL\"");
  EXPECT_EQ(text_of(row(s::QX_VARS, 2)), "{1, 0, 0, 0, 2, NIL, \"Y\", NIL}");
  EXPECT_EQ(text_of(plat::at(row(s::QX_VARS, 3), 8)), "5");
  EXPECT_TRUE(plat::at(row(s::QX_VARS, 4), 8).is_nil());
  EXPECT_EQ(text_of(row(s::QX_VARS, 5)), "{1, 0, 0, 0, 5, 7, \"T\", \"v\"}");
  // Through a call text: two arguments there too.
  plat::eval(std::string_view("QX_NEWVAR('W', 1)"));
  EXPECT_EQ(text_of(plat::at(row(s::QX_VARS, 6), 8)), "\"NULL\"");
}

// What each call adds in each combination of QX_FLAG and QX_FLAG2 (QX_FLAG3 0).
TEST_F(StructureTest, ModesTable) {
  // Numbers of rows by table, used both for a snapshot and for the change between two snapshots.
  // The members default to 0, so an empty one means no change.
  struct Delta {
    int atoms = 0, members = 0, shells = 0, subshells = 0, vars = 0, items = 0;
    bool operator==(const Delta&) const = default;
  };
  auto count = [&] {
    return Delta{int(rows(s::QX_ATOMS)),     int(rows(s::QX_VSATOMS)), int(rows(s::QX_SHELLS)),
                 int(rows(s::QX_SUBSHELLS)), int(rows(s::QX_VARS)),    int(rows(s::QX_RITEMS))};
  };
  // Subtracts the first snapshot from the second, so the earlier one has to be passed first.
  auto diff = [](Delta a, Delta b) {
    return Delta{b.atoms - a.atoms,         b.members - a.members, b.shells - a.shells,
                 b.subshells - a.subshells, b.vars - a.vars,       b.items - a.items};
  };
  // The values follow the member order of the struct: atoms, members, shells, subshells,
  // variables, items. The last one stands for a single call that adds to two tables.
  const Delta none{}, atom{1, 0, 0, 0, 0, 0}, member{0, 1, 0, 0, 0, 0}, shell{0, 0, 1, 0, 0, 0},
      subshell{0, 0, 0, 1, 0, 0}, electron{0, 0, 0, 0, 1, 0}, item{0, 0, 0, 0, 0, 1},
      shell_item{0, 0, 1, 0, 0, 1};
  struct Case {
    double f1, f2;
    Delta on_atom, on_shell, on_subshell, on_var;
  };
  // With QX_FLAG at 1, shells, subshells and variables are stored whatever QX_FLAG2 is; only atoms
  // depend on it. With QX_FLAG2 at 2, atoms and shells become items for QX_FLAG 0 to 3, but at 4
  // that stops too. Members need exactly 2 and 1.
  const Case cases[] = {
      {1, 1, atom, shell, subshell, electron},
      {1, 2, item, shell_item, subshell, electron},
      {1, 0, none, shell, subshell, electron},
      {1, 3, none, shell, subshell, electron},
      {2, 1, member, none, none, none},
      {0, 2, item, item, none, none},
      {2, 2, item, item, none, none},
      {3, 2, item, item, none, none},
      {0, 1, none, none, none, none},
      {3, 1, none, none, none, none},
      {0, 0, none, none, none, none},
      {2, 3, none, none, none, none},
      {3, 5, none, none, none, none},
      {4, 1, none, none, none, none},
      {4, 2, none, none, none, none},
      {4, 3, none, none, none, none},
      {7, 1, none, none, none, none},
  };
  for (const Case& c : cases) {
    // The third flag is held at 0, so no fill-in is tried and the calls need no channel or
    // connection.
    modes(c.f1, c.f2, 0);
    const std::pair<std::function<void()>, Delta> calls[] = {
        {[] { dz::QX_NEWATOM("N"); }, c.on_atom},
        {[] { dz::QX_NEWSHELL("N"); }, c.on_shell},
        {[] { dz::QX_NEWSUBSHELL("N"); }, c.on_subshell},
        {[] { dz::QX_NEWVAR("N", 1); }, c.on_var}};
    int k = 0;
    for (const auto& [call, want] : calls) {
      // The tables are not emptied between the cases. A fresh snapshot before each call keeps
      // earlier rows out of the difference.
      Delta before = count();
      call();
      // The flags and the call index are printed because a failed comparison shows only false;
      // call 2 is the subshell.
      EXPECT_TRUE(diff(before, count()) == want) << "flags " << c.f1 << "," << c.f2 << " call " << k;
      ++k;
    }
  }
}

TEST_F(StructureTest, ReactionItemsAndVesselMembersCarryTheirParent) {
  modes(1, 2, 0);
  dz::QX_NEWREACTION("R");
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  // The item type comes from the procedure used, 2 for an atom and 3 for a shell.
  EXPECT_EQ(text_of(table(s::QX_RITEMS)), "{{1, 1, 2, \"A\"}, {1, 1, 3, \"K\"}}");
  // The atom call made only an item in this mode, so the atom counter is still 0 and the shell
  // gets atom id 0.
  EXPECT_EQ(text_of(table(s::QX_SHELLS)), "{{1, 0, 1, \"K\"}}");
  modes(2, 1, 0);
  dz::QX_NEWATOM("before");  // no vessel yet: vessel id 0
  dz::QX_NEWVESSEL("V");
  dz::QX_NEWATOM("M");
  // A member row is server, vessel id, name. The vessel counter is read at the time of the call,
  // so a later vessel does not adopt the earlier member.
  EXPECT_EQ(text_of(table(s::QX_VSATOMS)), "{{1, 0, \"before\"}, {1, 1, \"M\"}}");
  EXPECT_EQ(rows(s::QX_ATOMS), 0u);
}

TEST_F(StructureTest, CircuitModeChangesNothingEvenWithoutAServer) {
  // Without an active server any read of a counter would raise, so the quiet run also shows that
  // circuit mode returns before it reaches one.
  set_active(0);
  circuit_mode();
  dz::QX_NEWATOM("A");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("S");
  dz::QX_NEWVAR("X", 1);
  EXPECT_EQ(rows(s::QX_ATOMS) + rows(s::QX_SHELLS) + rows(s::QX_SUBSHELLS) + rows(s::QX_VARS), 0u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(StructureTest, NoActiveServerRaisesAtTheCounter) {
  set_active(0);
  // Each call sets its own mode, since the modes differ and the loop runs them one after another.
  // The last two cover the member and item paths, which read other counters than the structure
  // rows.
  const std::function<void()> calls[] = {[] { structure_mode(); dz::QX_NEWATOM("A"); },
                                         [] { structure_mode(); dz::QX_NEWSHELL("K"); },
                                         [] { structure_mode(); dz::QX_NEWSUBSHELL("S"); },
                                         [] { structure_mode(); dz::QX_NEWVAR("X", 1); },
                                         [] { modes(2, 1, 0); dz::QX_NEWATOM("M"); },
                                         [] { modes(0, 2, 0); dz::QX_NEWATOM("I"); }};
  for (const auto& call : calls) EXPECT_EQ(expect_error(call).gen(), plat::EG_BOUND);
}

TEST_F(StructureTest, AFlagThatIsNotANumberRaises) {
  // The text "1" is not converted to a number; the comparison of the flag raises.
  plat::assign(s::QX_FLAG, "1");
  EXPECT_EQ(expect_error([] { dz::QX_NEWATOM("A"); }).gen(), plat::EG_ARG);
}

TEST_F(StructureTest, ChannelFillInsGoToTheActiveServersLastChannel) {
  veto_mode();
  dz::QX_NEWCHANNEL("C1");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  dz::QX_NEWCHANNEL("D1");
  set_active(1);  // S1's channel is earlier in the table than S2's
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("P");
  // The three names fill fields 5 to 7 of the existing row, one field for each procedure. The last
  // row of the table belongs to S2 and stays unfilled, so the search has to go by server and not
  // by table end.
  EXPECT_EQ(text_of(row(s::QX_CHANNELS, 1)), "{1, 1, \"C1\", NIL, \"DATA\", \"K\", \"P\"}");
  EXPECT_EQ(text_of(row(s::QX_CHANNELS, 2)), "{2, 1, \"D1\", NIL, NIL, NIL, NIL}");
  EXPECT_EQ(rows(s::QX_ATOMS) + rows(s::QX_SHELLS) + rows(s::QX_SUBSHELLS), 0u);
}

TEST_F(StructureTest, ConnectionFillInsGoThroughConset) {
  connection_mode();
  dz::QX_NEWCONNECTION("MYCON");
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("P");
  // The names made above land in fields 9 to 11. This direct call with 8 puts its text into field
  // 12, right behind them.
  dz::QX_CONSET("MYCON", 8);
  EXPECT_EQ(text_of(row(s::QX_CONNECTIONS, 1)),
            "{1, 1, \"MYCON\", 0, 0, 0, 0, 0, \"DATA\", \"K\", \"P\", \"MYCON\", {}}");
}

TEST_F(StructureTest, FillInWithoutARowRaisesAfterTheOwnWork) {
  // The two parts run in order and are not undone together: the atom row is stored first, then the
  // search for a channel fails and raises. The same holds below for a shell and a connection.
  modes(1, 1, 3);  // structure work plus a channel fill-in
  EXPECT_EQ(expect_error([] { dz::QX_NEWATOM("A"); }).gen(), plat::EG_BOUND);
  EXPECT_EQ(rows(s::QX_ATOMS), 1u);
  modes(1, 1, 4);
  EXPECT_EQ(expect_error([] { dz::QX_NEWSHELL("K"); }).gen(), plat::EG_BOUND);
  EXPECT_EQ(rows(s::QX_SHELLS), 1u);
  // Another server's channel does not count.
  veto_mode();
  dz::QX_NEWCHANNEL("C");
  // S2 becomes active and has no channel, so the one just made for S1 must not be taken in its
  // place.
  dz::QX_NEWSERVER("S2", "Slave", "000");
  EXPECT_EQ(expect_error([] { dz::QX_NEWSUBSHELL("S"); }).gen(), plat::EG_BOUND);
}

// ---- Trace screens ----

struct ScreenCase {
  // One trace screen: a label for failure messages, the call that draws it and the full text
  // expected.
  const char* what;
  // Sets the mode itself before the call, because tracing is all that the test body prepares.
  std::function<void()> make;
  std::vector<std::string> rows;  // from row 0
};

// Takes the case by index, which keeps the parameter a plain number and leaves the functions and
// texts in the table.
class StructureTraceTest : public StructureTest, public ::testing::WithParamInterface<int> {};

// The table is built at the first call, not at program start. The last case has a type outside 1
// to 3: no title line is written, so its fields begin one row higher than in the other cases.
const std::vector<ScreenCase>& screen_cases() {
  static const std::vector<ScreenCase> cases = {
      {"atom", [] { structure_mode(); dz::QX_NEWATOM("A"); },
       {"", " Creating New ATOM...", "", "", " ATOM NAME                : A",
        " ATOM ID                  :          1"}},
      {"vessel member", [] { modes(2, 1, 0); dz::QX_NEWATOM("M"); },
       {"", " Adding New ATOM TO VESSEL...", "", "", " ATOM NAME                  : M",
        " VESSEL ID                  :          0"}},
      {"shell", [] { structure_mode(); dz::QX_NEWSHELL("K"); },
       {"", " Creating New SHELL...", "", "", " ATOM ID                :          0",
        " SHELL ID               :          1", " SHELL NAME             : K"}},
      {"subshell", [] { structure_mode(); dz::QX_NEWSUBSHELL(" P "); },
       {"", " Creating New SUBSHELL...", "", "", " ATOM ID                :          0",
        " SHELL ID               :          0", " SUBSHELL ID            :          1",
        " SUBSHELL NAME          :  P "}},
      {"variable", [] { structure_mode(); dz::QX_NEWVAR("X", 1); },
       {"", " Creating New ELECTRON(VARIABLE)...", "", "", " ATOM ID                :          0",
        " SHELL ID               :          0", " SUBSHELL ID            :          0",
        " ELECTRON ID            :          1", " ELECTRON TYPE          :          1",
        " ELECTRON NAME          : X"}},
      {"datablock", [] { structure_mode(); dz::QX_NEWVAR("X", 2); },
       {"", " Creating New ELECTRON(DATABLOCK)...", "", "", " ATOM ID                :          0",
        " SHELL ID               :          0", " SUBSHELL ID            :          0",
        " ELECTRON ID            :          1", " ELECTRON TYPE          :          2",
        " ELECTRON NAME          : X"}},
      {"reference", [] { structure_mode(); dz::QX_NEWVAR("X", 3); },
       {"", " Creating New ELECTRON(REFRENCE)...", "", "", " ATOM ID                :          0",
        " SHELL ID               :          0", " SUBSHELL ID            :          0",
        " ELECTRON ID            :          1", " ELECTRON TYPE          :          3",
        " ELECTRON NAME          : X"}},
      {"other type: no title", [] { structure_mode(); dz::QX_NEWVAR("X", 7); },
       {"", "", "", " ATOM ID                :          0", " SHELL ID               :          0",
        " SUBSHELL ID            :          0", " ELECTRON ID            :          1",
        " ELECTRON TYPE          :          7", " ELECTRON NAME          : X"}},
  };
  return cases;
}

TEST_P(StructureTraceTest, Screen) {
  const ScreenCase& c = screen_cases()[GetParam()];
  tracing(true);
  c.make();
  EXPECT_EQ(con().rows(), c.rows) << c.what;
  EXPECT_EQ(con().color(), "BG+/RB") << c.what;
  EXPECT_EQ(con().waits(), 1) << c.what;
  // The wait must come last, so the whole screen is visible before the program pauses.
  EXPECT_EQ(con().ops().back().kind, "wait") << c.what;
}

// The upper bound is exclusive, so this runs the indexes 0 to 7. It has to change with the table:
// a ninth case would otherwise not run, and a removed one would be read past the end.
INSTANTIATE_TEST_SUITE_P(Screens, StructureTraceTest, ::testing::Range(0, 8));

TEST_F(StructureTest, ShellWithReactionItemShowsTwoScreens) {
  tracing(true);
  modes(1, 2, 0);
  dz::QX_NEWSHELL("K");
  EXPECT_EQ(con().waits(), 2);
  EXPECT_NE(con().output().find(" Creating New SHELL..."), std::string::npos);
  // The collected output keeps text from screens already cleared, so the order of the two can be
  // read from it: the shell's own screen first, then the item's.
  EXPECT_LT(con().output().find(" Creating New SHELL..."), con().output().find(" Adding Item to REACTION..."));
}

TEST_F(StructureTest, TraceRaisesForAValueOfTheWrongKindAfterTheRowIsAppended) {
  tracing(true);
  structure_mode();
  // The screen needs a text for the name. The row goes in before the screen is drawn, so it
  // remains after the error.
  EXPECT_EQ(expect_error([] { dz::QX_NEWATOM(5); }).gen(), plat::EG_ARG);
  EXPECT_EQ(rows(s::QX_ATOMS), 1u);
  EXPECT_EQ(expect_error([] { dz::QX_NEWVAR("X"); }).gen(), plat::EG_ARG);  // type no value
  EXPECT_EQ(rows(s::QX_VARS), 1u);
  // Both screens broke off at the line with the wrong value, before their wait was reached.
  EXPECT_EQ(con().waits(), 0);
  // With the trace off any value is stored.
  tracing(false);
  // The type check lies in the drawing of the screen, not in the storing, so even a list is
  // accepted as a name here.
  dz::QX_NEWATOM(Value::new_list());
  EXPECT_EQ(rows(s::QX_ATOMS), 2u);
}

}  // namespace
}  // namespace dztest
