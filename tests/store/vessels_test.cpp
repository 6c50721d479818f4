// Vessels and the vessel cursor.
#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

class VesselTest : public DezedTest {
 protected:
  // Server S1 comes first because making a vessel needs an active server: with none active,
  // QX_NEWVESSEL is expected to end in a bound error.
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
  }
  // A vessel with its members, in vessel-member mode.
  static void vessel(const char* name, std::initializer_list<const char*> members) {
    // With flags 2 and 1 one mode serves for both steps: QX_NEWVESSEL adds a vessel row and
    // QX_NEWATOM then adds members to it. Members go to the vessel made last, so a test must
    // finish one vessel before it starts the next.
    modes(2, 1, 0);
    dz::QX_NEWVESSEL(name);
    for (const char* m : members) dz::QX_NEWATOM(m);
  }
  static std::string listed() { return plat::describe(dz::sysmem(dz::VS_ATOMS)); }
  static double pos() { return dz::sysmem(dz::VS_POS).as_num("test"); }
};

TEST_F(VesselTest, CreationByMode) {
  // The last two numbers are the rows a single call must add to each table. A second flag of 1
  // gives a vessel unless the first is 4; a second flag of 2 gives an item instead, for a first
  // flag of 0 or 1.
  struct Case {
    double f1, f2;
    std::size_t vessels, items;
  };
  const Case cases[] = {{1, 1, 1, 0}, {2, 1, 1, 0}, {0, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 0, 0},
                        {9, 2, 0, 0}, {1, 2, 0, 1}, {0, 2, 0, 1}, {1, 3, 0, 0}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    // Both tables keep growing through the loop, so each case is measured against the counts taken
    // just before it.
    std::size_t v0 = rows(s::QX_VESSELS), i0 = rows(s::QX_RITEMS);
    modes(c.f1, c.f2, 0);
    dz::QX_NEWVESSEL("V");
    EXPECT_EQ(rows(s::QX_VESSELS) - v0, c.vessels) << c.f1 << "," << c.f2;
    EXPECT_EQ(rows(s::QX_RITEMS) - i0, c.items) << c.f1 << "," << c.f2;
  }
  // Row 2 comes from the second case, {2, 1}, and carries 2 in its second field.
  EXPECT_EQ(text_of(row(s::QX_VESSELS, 2)), "{1, 2, \"V\"}");
  EXPECT_EQ(text_of(row(s::QX_RITEMS, 1)), "{1, 0, 1, \"V\"}");
}

TEST_F(VesselTest, OpenTakesTheLastPrefixMatchOfTheActiveServer) {
  vessel("V1", {"a"});
  vessel("V10", {"b", "c"});
  vessel(" PUMP ", {"p"});
  dz::QX_NEWSERVER("S2", "Slave", "000");
  vessel("V1", {"other"});
  // S2 became active when it was made. Without the switch back to server 1, "V1" would find the
  // vessel holding "other".
  set_active(1);
  struct Case {
    const char* name;
    const char* members;
  };
  // The stored name must begin with the one asked for, ignoring case and outer blanks. "V1" fits
  // both V1 and V10, and the later one wins; "" fits all three vessels, so PUMP, made last, opens.
  // "V100" is longer than any stored name and gives an empty list.
  const Case cases[] = {{"V1", "{\"b\", \"c\"}"},   {"V10", "{\"b\", \"c\"}"}, {"v10", "{\"b\", \"c\"}"},
                        {"", "{\"p\"}"},            {"  pump  ", "{\"p\"}"},   {"XYZ", "{}"},
                        {"V100", "{}"}};
  for (const Case& c : cases) {
    dz::QX_OVESSEL(c.name);
    EXPECT_EQ(listed(), c.members) << c.name;
  }
}

TEST_F(VesselTest, MembersInCreationOrderDuplicatesIncluded) {
  modes(2, 1, 0);
  dz::QX_NEWATOM("stray");  // before the first vessel: never listed
  vessel("V", {"A", "B", "A"});
  dz::QX_OVESSEL("V");
  EXPECT_EQ(listed(), "{\"A\", \"B\", \"A\"}");
  EXPECT_EQ(pos(), 1);
  EXPECT_TRUE(dz::QX_AACOUNT().identical(3.0));
  // The list is a copy: later members show only after another open.
  dz::QX_NEWATOM("C");
  EXPECT_TRUE(dz::QX_AACOUNT().identical(3.0));
  dz::QX_OVESSEL("V");
  EXPECT_TRUE(dz::QX_AACOUNT().identical(4.0));
}

TEST_F(VesselTest, CursorMoves) {
  vessel("V", {"A", "B", "C"});
  dz::QX_OVESSEL("V");
  struct Step {
    Value (*move)();
    double pos;
  };
  // Each step starts where the one before it stopped, so the order matters: the third "next" stays
  // at 3, and the third "previous" stays at 1.
  const Step steps[] = {{[] { return dz::QX_GTNAA(); }, 2}, {[] { return dz::QX_GTNAA(); }, 3},
                        {[] { return dz::QX_GTNAA(); }, 3}, {[] { return dz::QX_GTPAA(); }, 2},
                        {[] { return dz::QX_GTPAA(); }, 1}, {[] { return dz::QX_GTPAA(); }, 1},
                        {[] { return dz::QX_GTLAA(); }, 3}, {[] { return dz::QX_GTFAA(); }, 1}};
  for (const Step& st : steps) {
    EXPECT_TRUE(st.move().is_nil());
    EXPECT_EQ(pos(), st.pos);
  }
  dz::QX_GTLAA();
  EXPECT_TRUE(dz::QX_ANAME().identical("C"));
}

TEST_F(VesselTest, EmptyCursor) {
  // Nothing has been opened, so even the moves to first and last leave position 0, and reading a
  // name there is an error.
  dz::QX_GTFAA();
  EXPECT_EQ(pos(), 0);
  dz::QX_GTLAA();
  EXPECT_EQ(pos(), 0);
  dz::QX_GTNAA();
  EXPECT_EQ(pos(), 0);
  dz::QX_GTPAA();
  EXPECT_EQ(pos(), 0);
  EXPECT_TRUE(dz::QX_AACOUNT().identical(0.0));
  EXPECT_EQ(expect_error([] { dz::QX_ANAME(); }).gen(), plat::EG_BOUND);
}

TEST_F(VesselTest, OpeningAnEmptyVesselKeepsThePosition) {
  vessel("FULL", {"A", "B"});
  vessel("EMPTY", {});
  dz::QX_OVESSEL("FULL");
  dz::QX_GTNAA();
  EXPECT_EQ(pos(), 2);
  // Opening EMPTY replaces the list but not the position, so 2 now points beyond a list of length
  // 0. Only the close below resets both.
  dz::QX_OVESSEL("EMPTY");
  EXPECT_EQ(listed(), "{}");
  EXPECT_EQ(pos(), 2);
  EXPECT_EQ(expect_error([] { dz::QX_ANAME(); }).gen(), plat::EG_BOUND);  // past the end
  dz::QX_GTNAA();  // stays where it is, no further past the end
  EXPECT_EQ(pos(), 2);
  dz::QX_CVESSEL();
  EXPECT_EQ(pos(), 0);
  EXPECT_EQ(listed(), "{}");
}

TEST_F(VesselTest, OpenWithNoVesselsLeavesTheCursorAsItWas) {
  // The cursor is filled by hand to show that an open leaves it untouched while the vessel table
  // is empty. With vessels present, a name that fits none clears the list instead.
  dz::sysmem(dz::VS_ATOMS) = Value::list_of({"kept"});
  dz::sysmem(dz::VS_POS) = 1.0;
  dz::QX_OVESSEL("V");
  EXPECT_EQ(listed(), "{\"kept\"}");
  EXPECT_EQ(pos(), 1);
}

TEST_F(VesselTest, CursorIsProcessWide) {
  vessel("V", {"A"});
  dz::QX_OVESSEL("V");
  dz::QX_NEWSERVER("S2", "Slave", "000");
  EXPECT_TRUE(dz::QX_ANAME().identical("A"));
}

// Kept at namespace level because the probe is a plain function and can't capture a local of the
// test.
Value g_select_args;
Value select_probe(plat::Args a) {
  g_select_args = Value::list_of({a[0], a[1]});
  return Value();
}

TEST_F(VesselTest, SelectAtomPassesTheTrimmedName) {
  ProcStandIn swap("QX_SELECT", &select_probe);
  vessel("V", {" \tpump  "});
  dz::QX_OVESSEL("V");
  dz::QX_SAA();
  // The tab and the blanks around the name are gone, and its case is unchanged.
  EXPECT_EQ(text_of(g_select_args), "{1, \"pump\"}");
  dz::QX_CVESSEL();
  EXPECT_EQ(expect_error([] { dz::QX_SAA(); }).gen(), plat::EG_BOUND);
}

TEST_F(VesselTest, ErrorsOfNamesAndServers) {
  set_active(0);
  modes(1, 1, 0);
  EXPECT_EQ(expect_error([] { dz::QX_NEWVESSEL("V"); }).gen(), plat::EG_BOUND);
  modes(2, 1, 0);
  EXPECT_EQ(expect_error([] { dz::QX_NEWATOM("M"); }).gen(), plat::EG_BOUND);
  set_active(1);
  vessel("V", {});
  EXPECT_EQ(expect_error([] { dz::QX_OVESSEL(5); }).gen(), plat::EG_ARG);
  tracing(true);
  EXPECT_EQ(expect_error([] { dz::QX_NEWVESSEL(5); }).gen(), plat::EG_ARG);
  // V is the only vessel made without an error, yet two rows are expected: a call that fails can
  // leave its row behind.
  EXPECT_EQ(rows(s::QX_VESSELS), 2u);
}

TEST_F(VesselTest, TraceScreen) {
  tracing(true);
  modes(1, 1, 0);
  dz::QX_NEWVESSEL("TANK");
  const std::vector<std::string> want = {"", " Creating New VESSEL...", "", "",
                                         " VESSEL NAME                : TANK",
                                         " VESSEL ID                  :          1"};
  // The whole screen is compared, so blank lines and padding count as well as the words.
  EXPECT_EQ(con().rows(), want);
  EXPECT_EQ(con().waits(), 1);
}

}  // namespace
}  // namespace dztest
