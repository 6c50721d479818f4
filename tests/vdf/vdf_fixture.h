// Fixture for virtual data files: one server in structure mode holding a
// details subshell CUST/DEF/FIELDS with the fields NAME (text) and AGE
// (number), an empty data subshell CUST/DATA/ROWS, and the definition
// CUSTOMERS over the two.
#pragma once

#include <string>

#include "support/dezed_fixture.h"

namespace dztest {

class VdfTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dz::QX_NEWSERVER("S1", "Slave", "000");
    structure_mode();
    dz::QX_NEWATOM("CUST");
    dz::QX_NEWSHELL("DEF");
    dz::QX_NEWSUBSHELL("FIELDS");  // subshell id 1
    dz::QX_NEWVAR("NAME_C_20", 1.0);
    dz::QX_NEWVAR("AGE_N_3", 1.0);
    dz::QX_NEWSHELL("DATA");
    dz::QX_NEWSUBSHELL("ROWS");  // subshell id 2
    define("CUSTOMERS");
  }

  static void define(const char* name, const char* data_sub = "ROWS") {
    dz::QX_NVDF(name, "CUST", "DEF", "FIELDS", "CUST", "DATA", data_sub);
  }
  // Opens CUSTOMERS and adds one record per (name, age) pair, saved
  // through the field variables.
  static void fill(std::initializer_list<std::pair<const char*, double>> recs) {
    dz::QX_OVDF("CUSTOMERS");
    for (const auto& [name, age] : recs) {
      dz::QX_ADDNR();
      plat::assign("NAME", name);
      plat::assign("AGE", age);
      dz::QX_UR();
    }
  }
  static Value& slot(int s) { return dz::sysmem(s); }
  static double num(const Value& v) { return v.as_num("test"); }
  static double rec_no() { return num(dz::QX_GRN()); }
  static double rec_count() { return num(dz::QX_GRC()); }
  static std::string pub(const char* name) { return plat::describe(plat::var(name)); }
  // The value lists of the data subshell's rows, in table order.
  std::string records() {
    Value out = Value::new_list();
    const Value& vars = table(dz::sym::QX_VARS);
    for (std::size_t i = 1; i <= plat::len(vars); ++i) {
      const Value& r = plat::at(vars, static_cast<double>(i));
      if (plat::equals(plat::at(r, 4), slot(dz::DATA_SUBSHELLID))) plat::append(out, plat::at(r, 8));
    }
    return plat::describe(out);
  }
};

}  // namespace dztest
