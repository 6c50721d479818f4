// Hook registration: the switch and the allow flag, adding hooks, and the
// event servers registering themselves through the start-up by kind.
#include "hooks/hook_fixture.h"

namespace hooktest {
namespace {

namespace s = dz::sym;

using Registration = HookTest;

TEST_F(Registration, SwitchAndAllowFlagStartOffAndTrueAndFollowTheirSetters) {
  EXPECT_EQ(plat::describe(dz::QX_SYSSTATUS()), ".F.");
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".T.");
  dz::QX_SYSON();
  EXPECT_EQ(plat::describe(dz::QX_SYSSTATUS()), ".T.");
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOKS_ON)), ".T.");
  dz::QX_SYSOFF();
  EXPECT_EQ(plat::describe(dz::QX_SYSSTATUS()), ".F.");
  dz::QX_SFOFF();
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".F.");
  dz::QX_SFON();
  EXPECT_EQ(plat::describe(dz::sysmem(dz::HOOK_ALLOW)), ".T.");
}

TEST_F(Registration, AddAppendsTheValuesAsPassedWithTheActiveServer) {
  server("A", "Slave");
  dz::QX_SYSADD(3.0, " any text ", 99.0, " net ");
  dz::QX_SYSADD(3.0, " any text ", 99.0, " net ");  // no test for an equal hook
  dztest::set_active(0);  // no server needed
  dz::QX_SYSADD(23.0, Value(), "kind", Value::list_of({1.0}));
  EXPECT_EQ(slot_text(3),
            "{{\" any text \", 99, \" net \", 1}, {\" any text \", 99, \" net \", 1}}");
  EXPECT_EQ(slot_text(23), "{{NIL, \"kind\", {1}, 0}}");
  EXPECT_EQ(total_hooks(), 3u);
}

TEST_F(Registration, ASlotOutsideOneToTwentyThreeRaises) {
  struct Case {
    Value slot;
    int gen;
  };
  const Case cases[] = {{0.0, plat::EG_BOUND},     {24.0, plat::EG_BOUND}, {-1.0, plat::EG_BOUND},
                        {1.5, plat::EG_BOUND},     {Value("1"), plat::EG_ARG},
                        {Value(), plat::EG_ARG}};
  for (const Case& c : cases) {
    auto e = expect_error([&] { dz::QX_SYSADD(c.slot, "a", 7.0, ""); });
    EXPECT_EQ(e.gen(), c.gen) << plat::describe(c.slot) << " " << dztest::error_text(e);
    auto d = expect_error([&] { dz::QX_SYSDEL(c.slot, "a", 7.0, ""); });
    EXPECT_EQ(d.gen(), c.gen) << plat::describe(c.slot);
  }
  // A slot table the application lengthened does not widen the range.
  plat::append(table(s::QX_QXSYS), Value::new_list());
  expect_error([] { dz::QX_SYSADD(24.0, "a", 7.0, ""); });
  EXPECT_EQ(total_hooks(), 0u);
}

// Each event kind registers its slots in increasing order, each hook
// carrying the slot's fixed address, the server's kind, the network being
// built and the server's index.
TEST_F(Registration, EventServersRegisterTheSlotsOfTheirKinds) {
  struct Case {
    const char* type;
    double kind;
    std::vector<std::pair<int, int>> ranges;  // slots first..last, in order
  };
  const Case cases[] = {{"DATA", 7, {{1, 14}}},
                        {"code", 8, {{15, 20}}},
                        {" Veto", 9, {{21, 23}}},
                        {"Super Data", 10, {{1, 14}}},
                        {"SUPER CODE", 11, {{15, 20}}},
                        {"super veto", 12, {{21, 23}}},
                        {"Korvant", 13, {{1, 23}}}};
  for (const Case& c : cases) {
    dz::QX_ON();
    started("Server1", "Network");
    server("Member", "Slave");
    double index = server("Events", c.type);
    EXPECT_FALSE(dz::QX_SYSWORK().log()) << c.type;
    std::size_t want_total = 0;
    for (auto [first, last] : c.ranges) {
      for (int slot = first; slot <= last; ++slot) {
        ASSERT_EQ(count(slot), 1u) << c.type << " slot " << slot;
        EXPECT_EQ(hook_text(slot, 1),
                  plat::describe(Value::list_of({address(slot), c.kind, "SERVER1", index})))
            << c.type << " slot " << slot;
      }
      want_total += static_cast<std::size_t>(last - first + 1);
    }
    EXPECT_EQ(total_hooks(), want_total) << c.type;
    EXPECT_EQ(dz::active().num(), index) << c.type;
  }
}

TEST_F(Registration, TheCallsAddToWhatIsThereWithoutANetworkTheNameIsEmpty) {
  double data = started("D", "Data");
  double korvant = started("K", "Korvant");
  EXPECT_EQ(count(1), 2u);
  EXPECT_EQ(count(15), 1u);
  EXPECT_EQ(hook_text(1, 1), plat::describe(Value::list_of({address(1), 7.0, "", data})));
  EXPECT_EQ(hook_text(1, 2), plat::describe(Value::list_of({address(1), 13.0, "", korvant})));
  // Called directly, a registration takes the server's kind whatever it is.
  server("Plain", "Slave");
  dz::QX_SRVETO();
  EXPECT_EQ(hook_text(23, 2), plat::describe(Value::list_of({address(23), 3.0, "", 3.0})));
  EXPECT_EQ(total_hooks(), 14u + 23u + 3u);
}

TEST_F(Registration, RegistrationNeedsAnActiveServer) {
  for (auto reg : {+[] { dz::QX_SRDATA(); }, +[] { dz::QX_SRCODE(); }, +[] { dz::QX_SRVETO(); }}) {
    auto e = expect_error(reg);
    EXPECT_EQ(e.gen(), plat::EG_BOUND) << dztest::error_text(e);
  }
  EXPECT_EQ(total_hooks(), 0u);
}

// Fired on through the run loop, an event server calls its main
// resistance, registers and returns at once: no circuit is walked.
TEST_F(Registration, AnEventServerFiredOnRegistersAndReturns) {
  started("Server1", "Network");
  double k = server("K", "KORVANT");
  plat::register_proc("T_MAIN", +[](plat::Args) {
    calls().push_back("MAIN@" + plat::describe(dz::active()));
    return Value();
  });
  dz::QX_SMSR("Server\\Main");
  dz::QX_NEWR("T_MAIN()", "Server\\Main");
  dztest::circuit_mode();
  dz::QX_NEWCIRCUIT("C");
  dz::QX_MRESIS("Main\\C");
  dz::QX_NEWR("T_MAIN()", "Main\\C");
  dz::QX_MSWITCH("ON");
  dz::QX_FIREON();
  EXPECT_EQ(joined(), "MAIN@2");
  EXPECT_EQ(total_hooks(), 23u);
  EXPECT_EQ(hook_text(21, 1), plat::describe(Value::list_of({address(21), 13.0, "SERVER1", k})));
}

}  // namespace
}  // namespace hooktest
