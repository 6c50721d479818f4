// Fixture for framework tests: the runtime fixture, every framework
// procedure registered, and the framework switched on; and stand-ins for
// procedures (support/proc_stand_in.h).
#pragma once

#include <string>

#include "dezed/dezed.h"
#include "platform/core/eval.h"
#include "support/proc_stand_in.h"
#include "support/runtime_fixture.h"

namespace dztest {

using plat::Value;

// Sets the three definition flags.
inline void modes(double f1, double f2, double f3) {
  plat::assign(dz::sym::QX_FLAG, f1);
  plat::assign(dz::sym::QX_FLAG2, f2);
  plat::assign(dz::sym::QX_FLAG3, f3);
}
inline void structure_mode() { modes(1, 1, 1); }
inline void circuit_mode() { modes(4, 3, 2); }
inline void veto_mode() { modes(4, 3, 3); }
inline void connection_mode() { modes(4, 3, 4); }
inline void tracing(bool on) { plat::assign(dz::sym::QX_VISIBLE, on); }
inline void set_active(double n) { plat::assign(dz::sym::QX_AS, n); }

class DezedTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    dz::register_procs();
    dz::QX_ON();
  }

  static Value& table(plat::Symbol* s) { return plat::var(s); }
  static std::size_t rows(plat::Symbol* s) { return plat::len(table(s)); }
  static Value& row(plat::Symbol* s, double n) { return plat::at(table(s), n); }
  static Value& field(plat::Symbol* s, double n, double f) { return plat::at(row(s, n), f); }

  // The row as one readable text, for whole-row expectations.
  static std::string text_of(const Value& v) { return plat::describe(v); }
  static std::string text_of(std::initializer_list<Value> fields) {
    return plat::describe(Value::list_of(fields));
  }
};

}  // namespace dztest
