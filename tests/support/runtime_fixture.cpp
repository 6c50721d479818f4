/*
 * Gives each test a fresh console, clock and error handler between two module resets.
 */
#include "support/runtime_fixture.h"

#include "app/modules.h"

namespace dztest {

void RuntimeTest::SetUp() {
  app::reset_modules();
  auto c = std::make_unique<RecordingConsole>();
  // Taken before the move, which empties the unique_ptr; the platform then owns the console.
  console_ = c.get();
  plat::set_console(std::move(c));
  auto k = std::make_unique<FakeClock>();
  clock_ = k.get();
  plat::set_clock(std::move(k));
  plat::set_error_handler([this](const plat::ErrorObject& e) -> plat::Value {
    errors.push_back(e);
    // Unwinds out of the failing operation to expect_error, which returns the recorded error.
    throw plat::UnhandledError{e};
  });
}

// Also drops this test's console, clock and handler.
void RuntimeTest::TearDown() { app::reset_modules(); }

std::string error_text(const plat::ErrorObject& e) {
  return "gen=" + plat::describe(e.gencode) + " sub=" + plat::describe(e.subsystem) + "/" +
         plat::describe(e.subcode) + " desc=" + plat::describe(e.description) +
         " op=" + plat::describe(e.operation);
}

}  // namespace dztest
