// Reactions, their items and the four item cursors.
#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Checks the four item lists of an active reaction with one table of procedure names and state
// slots, so a single loop body serves each list. Reactions and items are first appended as rows,
// QX_AR then copies the matching item names into the lists in the state block, and the cursor
// procedures move a position kept beside each list. Items join the reaction made last, so the
// order of the creating calls decides what a later QX_AR finds. Positions are read straight from
// their slots, which works even where asking for the current name raises.
struct ListProcs {
  const char *first, *last, *next, *prev, *name, *count;
  int list_slot, pos_slot;
};
// Entry k serves item type k + 1: type 2 fills entry 1, the atoms. The tests index by this order,
// as in count(1) or pos(0), so the entries cannot be reordered alone.
const ListProcs kLists[4] = {
    {"QX_RGTFV", "QX_RGTLV", "QX_RGTNV", "QX_RGTPV", "QX_GRVN", "QX_GRVC", dz::RX_VESSELS, dz::RX_VPOS},
    {"QX_RGTFA", "QX_RGTLA", "QX_RGTNA", "QX_RGTPA", "QX_GRAN", "QX_GRAC", dz::RX_ATOMS, dz::RX_APOS},
    {"QX_RGTFS", "QX_RGTLS", "QX_RGTNS", "QX_RGTPS", "QX_GRSN", "QX_GRSC", dz::RX_SHELLS, dz::RX_SPOS},
    {"QX_RGTFSS", "QX_RGTLSS", "QX_RGTNSS", "QX_RGTPSS", "QX_GRSSN", "QX_GRSSC", dz::RX_SUBSHELLS,
     dz::RX_SSPOS}};

class ReactionTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
  }
  // The items carry no reaction argument. They attach through the active server's reaction
  // counter, which is why the reaction is made first.
  static void reaction(const char* name, std::initializer_list<std::pair<const char*, double>> items) {
    dz::QX_NEWREACTION(name);
    for (const auto& [n, t] : items) dz::QX_NEWRITEM(n, t);
  }
  static double pos(int k) { return dz::sysmem(kLists[k].pos_slot).as_num("test"); }
  static double count(int k) { return plat::call_name(kLists[k].count).as_num("test"); }
};

// One item of type 1, two of type 2 and one of type 4 give the counts 1, 2, 0, 1. A filled list
// starts at position 1, while the empty shell list keeps its initial 0.
TEST_F(ReactionTest, ActivationSortsItemsByKind) {
  reaction("R", {{"V", 1}, {"A1", 2}, {"A2", 2}, {"S", 4}});
  dz::QX_AR("R");
  const double counts[4] = {1, 2, 0, 1};
  const double positions[4] = {1, 1, 0, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(count(k), counts[k]) << k;
    EXPECT_EQ(pos(k), positions[k]) << k;
  }
  EXPECT_TRUE(dz::QX_GRVN().identical("V"));
  EXPECT_TRUE(dz::QX_GRAN().identical("A1"));
  EXPECT_TRUE(dz::QX_GRSSN().identical("S"));
  EXPECT_EQ(plat::describe(dz::sysmem(dz::RX_ATOMS)), "{\"A1\", \"A2\"}");
}

TEST_F(ReactionTest, RowsAndIds) {
  dz::QX_NEWRITEM("early", 2);  // before the first reaction: reaction id 0
  reaction("R", {{"X", 3}});
  reaction("R", {});
  // A reaction row is server, id, name; an item row is server, reaction id, type, name. The
  // repeated name R gets a row and an id of its own.
  EXPECT_EQ(text_of(table(s::QX_REACTIONS)), "{{1, 1, \"R\"}, {1, 2, \"R\"}}");
  EXPECT_EQ(text_of(table(s::QX_RITEMS)), "{{1, 0, 2, \"early\"}, {1, 1, 3, \"X\"}}");
  EXPECT_TRUE(dz::QX_RC().identical(2.0));
}

TEST_F(ReactionTest, LookupTakesTheLastPrefixMatchOfTheActiveServer) {
  reaction("R1", {{"a", 2}});
  reaction("R12", {{"b", 2}});
  dz::QX_NEWSERVER("S2", "Slave", "000");
  reaction("R1", {{"other", 2}});
  reaction("Z", {{"z", 2}});
  // Making S2 also made it active, so the lookups must be sent back to S1 before the cases run.
  set_active(1);
  struct Case {
    const char* name;
    const char* atoms;
  };
  // R1 is a prefix of both R1 and R12, and the later row wins, giving item b. Z exists on server 2
  // only. Its empty result follows a filled one, so a lookup that finds nothing must also clear
  // the lists.
  const Case cases[] = {{"R1", "{\"b\"}"}, {" r12 ", "{\"b\"}"}, {"", "{\"b\"}"}, {"Z", "{}"}, {"R2", "{}"}};
  for (const Case& c : cases) {
    dz::QX_AR(c.name);
    EXPECT_EQ(plat::describe(dz::sysmem(dz::RX_ATOMS)), c.atoms) << c.name;
  }
}

TEST_F(ReactionTest, ItemsOfOtherKindsOrBeforeTheReactionAreNotListed) {
  dz::QX_NEWRITEM("early", 2);
  reaction("R", {{"A", 2}, {"five", 5}, {"none", 0}, {"A", 2}});
  // A type without a value matches no list and raises nothing, unlike the text "2" in the next
  // test, which fails the number check.
  dz::QX_NEWRITEM("nil type", Value());
  dz::QX_AR("R");
  EXPECT_EQ(plat::describe(dz::sysmem(dz::RX_ATOMS)), "{\"A\", \"A\"}");
  EXPECT_EQ(count(0) + count(2) + count(3), 0);
}

TEST_F(ReactionTest, ATypeThatIsNotANumberRaisesOnActivation) {
  reaction("R", {{"A", 2}});
  dz::QX_NEWRITEM("bad", "2");
  EXPECT_EQ(expect_error([] { dz::QX_AR("R"); }).gen(), plat::EG_ARG);
}

TEST_F(ReactionTest, EveryListMovesByTheCursorRules) {
  reaction("R", {{"v1", 1}, {"v2", 1}, {"v3", 1}, {"a1", 2}, {"a2", 2}, {"a3", 2},
                 {"s1", 3}, {"s2", 3}, {"s3", 3}, {"u1", 4}, {"u2", 4}, {"u3", 4}});
  dz::QX_AR("R");
  for (int k = 0; k < 4; ++k) {
    const ListProcs& p = kLists[k];
    struct Step {
      const char* proc;
      double pos;
    };
    // Activation leaves each position at 1. Next goes 2, 3 and stays at 3; previous goes 2, 1 and
    // stays at 1, so neither end wraps round.
    const Step steps[] = {{p.next, 2}, {p.next, 3}, {p.next, 3}, {p.prev, 2}, {p.prev, 1},
                          {p.prev, 1}, {p.last, 3}, {p.first, 1}};
    for (const Step& st : steps) {
      EXPECT_TRUE(plat::call_name(st.proc).is_nil());
      EXPECT_EQ(pos(k), st.pos) << st.proc;
    }
    plat::call_name(p.last);
    // Picks the letter for list k, so k = 2 expects the name s3.
    std::string want = std::string(1, "vasu"[k]) + "3";
    EXPECT_TRUE(plat::call_name(p.name).identical(Value(want))) << p.name;
  }
  // The lists move independently.
  dz::QX_RGTPA();
  // The loop left each list on its last item, so one step back moves the atoms from 3 to 2 and
  // must leave the vessels at 3.
  EXPECT_EQ(pos(1), 2);
  EXPECT_EQ(pos(0), 3);
}

TEST_F(ReactionTest, EmptyLists) {
  for (int k = 0; k < 4; ++k) {
    const ListProcs& p = kLists[k];
    plat::call_name(p.first);
    EXPECT_EQ(pos(k), 0);
    plat::call_name(p.last);
    EXPECT_EQ(pos(k), 0);
    plat::call_name(p.next);
    plat::call_name(p.prev);
    EXPECT_EQ(pos(k), 0);
    EXPECT_EQ(count(k), 0);
    // Position 0 is no valid element, so the name query raises a bound error while the moves above
    // pass quietly.
    EXPECT_EQ(expect_error([&] { plat::call_name(p.name); }).gen(), plat::EG_BOUND) << p.name;
  }
}

TEST_F(ReactionTest, ActivatingAnotherKeepsPositionsOfEmptyListsAndDeactivating) {
  reaction("FULL", {{"a1", 2}, {"a2", 2}});
  reaction("BARE", {{"v", 1}});
  dz::QX_AR("FULL");
  dz::QX_RGTNA();
  EXPECT_EQ(pos(1), 2);
  dz::QX_AR("BARE");
  EXPECT_EQ(count(1), 0);
  // BARE has no atoms, so its activation empties that list but leaves the old position 2 behind.
  // Only QX_UNAR brings the positions back to 0.
  EXPECT_EQ(pos(1), 2);
  EXPECT_EQ(pos(0), 1);
  dz::QX_UNAR();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(pos(k), 0);
    EXPECT_EQ(count(k), 0);
  }
}

TEST_F(ReactionTest, NoReactionsAtAllLeavesTheListsAsTheyWere) {
  // With no reaction rows the lookup leaves the lists alone, whereas a name not found among
  // existing rows empties them.
  dz::sysmem(dz::RX_ATOMS) = Value::list_of({"kept"});
  dz::QX_AR("R");
  EXPECT_EQ(count(1), 1);
}

TEST_F(ReactionTest, WorkInEveryModeButNeedAServer) {
  circuit_mode();
  reaction("R", {{"x", 4}});
  EXPECT_EQ(rows(s::QX_REACTIONS), 1u);
  EXPECT_EQ(rows(s::QX_RITEMS), 1u);
  set_active(0);
  EXPECT_EQ(expect_error([] { dz::QX_NEWREACTION("R"); }).gen(), plat::EG_BOUND);
  EXPECT_EQ(expect_error([] { dz::QX_NEWRITEM("I", 1); }).gen(), plat::EG_BOUND);
}

TEST_F(ReactionTest, TraceScreens) {
  tracing(true);
  dz::QX_NEWREACTION("R");
  std::vector<std::string> want = {"", " Creating New REACTION...", "", "",
                                   " REACTION NAME             : R",
                                   " REACTION ID               :          1"};
  EXPECT_EQ(con().rows(), want);
  dz::QX_NEWRITEM("A", 2);
  want = {"", " Adding Item to REACTION...", "", "", " ITEM TYPE           :          2",
          " ITEM NAME           : A", " REACTION ID         :          1"};
  // The second screen has replaced the first, but the wait count runs on across both.
  EXPECT_EQ(con().rows(), want);
  EXPECT_EQ(con().waits(), 2);
  // A type that is not a number raises on the screen, after the row.
  EXPECT_EQ(expect_error([] { dz::QX_NEWRITEM("A", Value()); }).gen(), plat::EG_ARG);
  EXPECT_EQ(rows(s::QX_RITEMS), 2u);
}

}  // namespace
}  // namespace dztest
