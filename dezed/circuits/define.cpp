// Circuits, branches and circuit resistances. In circuit mode (QX_FLAG3 2)
// the calls create rows and set fields of the last circuit and branch; in
// veto-and-channel mode (QX_FLAG3 3) they fill in the handler of the veto
// being defined. Any other mode does nothing.
#include "dezed/circuits/circuits.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/trace.h"

namespace dz {

namespace {

using trace::Kind;

bool circuit_mode() { return flag_is(sym::QX_FLAG3, 2); }
bool veto_mode() { return flag_is(sym::QX_FLAG3, 3); }

void fill_veto(int field, const Value& v) { plat::at(last_own_row(sym::QX_VETOS, "veto"), field) = v; }
Value& last_circuit_field(int field) { return plat::at(last_own_row(sym::QX_CIRCUITS, "circuit"), field); }
Value& last_branch_field(int field) { return plat::at(last_own_row(sym::QX_BRANCHES, "branch"), field); }

}  // namespace

Value QX_NEWCIRCUIT_body(plat::Args a) {
  if (circuit_mode()) {
    double id = next_id(CIRCUIT_COUNT);
    Value row = row_of({active(), id, a[0], "", "OFF"});
    plat::append(tbl(sym::QX_CIRCUITS), row);
    if (trace::visible())
      trace::show(" Creating New CIRCUIT...",
                  {{" CIRCUIT NAME       : ", plat::at(row, CircuitRow::NAME), Kind::Text},
                   {" CIRCUIT ID         : ", plat::at(row, CircuitRow::ID), Kind::Number}});
  } else if (veto_mode()) {
    fill_veto(VetoRow::HANDLER_CIRCUIT, a[0]);
  }
  return Value();
}

Value QX_MRESIS_body(plat::Args a) {
  if (circuit_mode())
    last_circuit_field(CircuitRow::MAIN) = a[0];
  else if (veto_mode())
    fill_veto(VetoRow::HANDLER_RES, a[0]);
  return Value();
}

Value QX_MSWITCH_body(plat::Args a) {
  if (circuit_mode()) last_circuit_field(CircuitRow::SWITCH) = a[0];
  return Value();
}

Value QX_NEWBRANCH_body(plat::Args a) {
  if (circuit_mode()) {
    double id = next_id(BRANCH_COUNT);
    Value row = row_of({active(), active_field(CIRCUIT_COUNT), id, a[0], 0.0, "OFF"});
    plat::append(tbl(sym::QX_BRANCHES), row);
    if (trace::visible())
      trace::show(" Creating New BRANCH...", {{" BRANCH NAME       : ", plat::at(row, BranchRow::NAME), Kind::Text},
                                              {" BRANCH ID         : ", plat::at(row, BranchRow::ID), Kind::Number}});
  } else if (veto_mode()) {
    fill_veto(VetoRow::HANDLER_BRANCH, a[0]);
  }
  return Value();
}

Value QX_BPATO_body(plat::Args a) {
  if (circuit_mode()) last_branch_field(BranchRow::PARALLEL) = a[0];
  return Value();
}

Value QX_BSWITCH_body(plat::Args a) {
  if (circuit_mode()) last_branch_field(BranchRow::SWITCH) = a[0];
  return Value();
}

Value QX_NRESIS_body(plat::Args a) {
  if (circuit_mode()) {
    double id = next_id(RES_COUNT);
    Value row = row_of({active(), active_field(CIRCUIT_COUNT), active_field(BRANCH_COUNT), id, a[0]});
    plat::append(tbl(sym::QX_RES), row);
    if (trace::visible())
      trace::show(" Creating New RESISTANCE...",
                  {{" RESISTANCE NAME       : ", plat::at(row, ResistanceRow::NAME), Kind::Text},
                   {" RESISTANCE ID         : ", plat::at(row, ResistanceRow::ID), Kind::Number}});
  } else if (veto_mode()) {
    fill_veto(VetoRow::HANDLER_RES, a[0]);
  }
  return Value();
}

}  // namespace dz
