// Shared helpers for the platform core tests: a few registered procedures
// that evaluated texts can call, and a fixture that registers them.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/eval.h"
#include "platform/core/runtime.h"
#include "support/runtime_fixture.h"

namespace coretest {

// Registers the test procedures (idempotent):
//   T_EMPTY()        no value
//   T_COUNT(...)     the number of arguments it was given
//   T_PICK(k, ...)   its argument k+1 (k counts from 1), no value when missing
//   T_ADD1(n)        n + 1
//   T_EVAL(text)     evaluates text in its own frame
//   T_MKLIST()       a new list {10, {20, 30}, "x"}
//   T_DEPTH()        the call depth inside it
//   T_TICK()         counts its calls in ticks(), gives true
void register_test_procs();
int& ticks();

class CoreTest : public dztest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    register_test_procs();
    ticks() = 0;
  }
};

// `n` copies of `s` joined together.
std::string repeat(std::string_view s, int n);

}  // namespace coretest
