// Removing hooks: address and network by prefix, kind by value, every
// server's hooks alike.
#include "hooks/hook_fixture.h"

namespace hooktest {
namespace {

class Removal : public HookTest {
 protected:
  void SetUp() override {
    HookTest::SetUp();
    build();
  }
  // Slot 5 holds, in order, the hooks of D1 (2, kind 7), D2 (3, kind 7) and
  // S (4, kind 10) of "SERVER1", then one of kind 7 that Server1 (1) added
  // by hand for the network "OTHER".
  static void build() {
    dz::QX_ON();
    started("Server1", "Network");
    started("D1", "Data");
    started("D2", "Data");
    started("S", "Super Data");
    dztest::set_active(1);
    dz::QX_SYSADD(5.0, address(5), 7.0, "OTHER");
  }
  // The servers (field 4) of the hooks left in slot 5.
  static std::string left() {
    std::string r;
    for (double i = 1; i <= static_cast<double>(count(5)); ++i)
      r += (r.empty() ? "" : " ") + plat::describe(plat::at(hooks(5), i, 4));
    return r;
  }
};

TEST_F(Removal, EveryMatchingHookGoesAdjacentOnesIncluded) {
  struct Case {
    Value address;
    Value kind;
    Value network;
    const char* left;  // servers of the hooks left, in order
  };
  const std::string a = address(5);
  const Case cases[] = {
      {a, 7.0, "SERVER1", "4 1"},         // both data servers, next to each other
      {"", 7.0, "", "4"},                 // every hook of the kind, of every server
      {"", 10.0, "", "2 3 1"},
      {"Circuits\\networks_data", 7.0, "SERV", "4 1"},  // prefixes
      {a + "x", 7.0, "", "2 3 4 1"},      // longer than the stored address
      {"circuits\\", 7.0, "", "2 3 4 1"}, // case counts
      {" Circuits", 7.0, "", "2 3 4 1"},  // nothing trimmed
      {a, 7.0, "server1", "2 3 4 1"},
      {a, 7.0, "OTHER", "2 3 4"},
      {a, 8.0, "", "2 3 4 1"},
      {a, 7.0, "SERVER1 ", "2 3 4 1"},
  };
  for (const Case& c : cases) {
    build();
    dz::QX_SYSDEL(5.0, c.address, c.kind, c.network);
    EXPECT_EQ(left(), c.left) << plat::describe(c.address) << " " << plat::describe(c.kind) << " "
                              << plat::describe(c.network);
    EXPECT_EQ(count(4), 3u);  // other slots untouched
  }
}

TEST_F(Removal, AGivenValueOfAnotherTypeRaisesWhenItIsCompared) {
  struct Case {
    Value address;
    Value kind;
    Value network;
    bool raises;
  };
  const Case cases[] = {
      {5.0, 7.0, "", true},             // a number against the address text
      {"", "7", "", true},              // a text against the kind number
      {"", 7.0, 1.0, true},             // a number against the network text
      {"nothing", "7", 1.0, false},     // no address matches: kind and network never compared
      {"", 8.0, 1.0, false},            // no kind matches: network never compared
      {Value(), 7.0, "", false},        // NIL compares unequal without error
  };
  for (const Case& c : cases) {
    std::size_t before = count(5);
    if (c.raises) {
      auto e = expect_error([&] { dz::QX_SYSDEL(5.0, c.address, c.kind, c.network); });
      EXPECT_EQ(e.gen(), plat::EG_ARG) << dztest::error_text(e);
    } else {
      dz::QX_SYSDEL(5.0, c.address, c.kind, c.network);
    }
    EXPECT_EQ(count(5), before);
  }
  // An empty slot compares nothing, so nothing raises.
  dz::QX_SYSDEL(5.0, "", 7.0, "");
  dz::QX_SYSDEL(5.0, "", 10.0, "");
  EXPECT_EQ(count(5), 0u);
  dz::QX_SYSDEL(5.0, 1.0, "x", 2.0);
}

TEST_F(Removal, RemovedHooksNoLongerRun) {
  handler(2, 5, "A");
  handler(3, 5, "B");
  dz::QX_SYSON();
  dztest::set_active(1);
  fire(5);
  EXPECT_EQ(joined(), "A@2 B@3");
  dz::QX_SYSDEL(5.0, "", 7.0, "");
  calls().clear();
  fire(5);
  EXPECT_EQ(joined(), "");
  EXPECT_EQ(left(), "4");
}

}  // namespace
}  // namespace hooktest
