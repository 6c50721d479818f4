// Fixture for the subshell operations: one server in structure mode and
// small helpers to build a data tree and read the electron list.
#pragma once

#include <string>

#include "support/dezed_fixture.h"

namespace dztest {

class AccessTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
    structure_mode();
  }
  static void select(const Value& atom, const Value& shell, const Value& sub) {
    dz::QX_SELECT(1.0, atom);
    dz::QX_SELECT(2.0, shell);
    dz::QX_SELECT(3.0, sub);
  }
  static std::string elist() { return plat::describe(dz::sysmem(dz::ELIST)); }
  static double pos() { return dz::sysmem(dz::ELIST_POS).as_num("test"); }
  static std::size_t electrons() { return rows(dz::sym::QX_VARS); }
  static Value& evalue(double row) { return field(dz::sym::QX_VARS, row, 8); }
  static Value& ename(double row) { return field(dz::sym::QX_VARS, row, 7); }
  static Value pub(const char* name) { return plat::var(name); }
  // Data electrons named by their value, so rows can be told apart.
  static void data(const char* name) { dz::QX_NEWVAR(name, 2.0, name); }
};

}  // namespace dztest
