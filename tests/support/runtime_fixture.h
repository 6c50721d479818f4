// Test fixture for code that runs on the platform: a handler that records
// each runtime error and unwinds (so failure paths are asserted in-process),
// a recording console with scripted keys, and a fake clock. Every module's
// state is reset before and after each test (app/modules.h), so the tests of
// one program run in one process as each would in a process of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/core/value.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"

namespace dztest {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The recorded console and the fake clock installed for this test.
  RecordingConsole& con() { return *console_; }
  FakeClock& clk() { return *clock_; }

  // Errors the handler has seen, in order.
  std::vector<plat::ErrorObject> errors;

  // Runs `f`, expects it to raise a runtime error, and returns that error.
  template <class F>
  plat::ErrorObject expect_error(F&& f) {
    try {
      f();
    } catch (const plat::UnhandledError& e) {
      return e.error;
    }
    ADD_FAILURE() << "expected a runtime error";
    return plat::ErrorObject{};
  }

 private:
  RecordingConsole* console_ = nullptr;
  FakeClock* clock_ = nullptr;
};

// Description of an error as one text, for assertions.
std::string error_text(const plat::ErrorObject& e);

// Whether a name (any case) names a visible variable.
inline bool var_exists(std::string_view name) { return plat::intern(name)->exists(); }

}  // namespace dztest
