#include "support/runtime_fixture.h"

namespace dztest {

void RuntimeTest::SetUp() {
  plat::reset_variables_for_tests();
  plat::set_network_error(false);
  auto c = std::make_unique<plat::RecordingConsole>();
  console_ = c.get();
  old_console_ = plat::set_console(std::move(c));
  auto k = std::make_unique<plat::FakeClock>();
  clock_ = k.get();
  old_clock_ = plat::set_clock(std::move(k));
  old_handler_ = plat::set_error_handler([this](const plat::ErrorObject& e) -> plat::Value {
    errors.push_back(e);
    throw plat::UnhandledError{e};
  });
}

void RuntimeTest::TearDown() {
  plat::set_error_handler(std::move(old_handler_));
  plat::set_console(std::move(old_console_));
  plat::set_clock(std::move(old_clock_));
  plat::reset_variables_for_tests();
}

std::string error_text(const plat::ErrorObject& e) {
  return "gen=" + plat::describe(e.gencode) + " sub=" + plat::describe(e.subsystem) + "/" +
         plat::describe(e.subcode) + " desc=" + plat::describe(e.description) +
         " op=" + plat::describe(e.operation);
}

}  // namespace dztest
