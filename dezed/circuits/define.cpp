// Circuits, branches and circuit resistances. In circuit mode (QX_FLAG3 2)
// the calls create rows and set fields of the last circuit and branch; in
// veto-and-channel mode (QX_FLAG3 3) they fill in the handler of the veto
// being defined. Any other mode does nothing.
#include "dezed/circuits/circuits.h"
#include "dezed/circuits/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/trace.h"

namespace dz {

namespace {

using trace::Kind;

enum VetoField : int { VETO_HANDLER_CIRCUIT = 5, VETO_HANDLER_BRANCH = 6, VETO_HANDLER_RES = 7 };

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
      trace::show(" Creating New CIRCUIT...", {{" CIRCUIT NAME       : ", plat::at(row, kCircuitName), Kind::Text},
                                               {" CIRCUIT ID         : ", plat::at(row, kCircuitId), Kind::Number}});
  } else if (veto_mode()) {
    fill_veto(VETO_HANDLER_CIRCUIT, a[0]);
  }
  return Value();
}

Value QX_MRESIS_body(plat::Args a) {
  if (circuit_mode())
    last_circuit_field(kCircuitMain) = a[0];
  else if (veto_mode())
    fill_veto(VETO_HANDLER_RES, a[0]);
  return Value();
}

Value QX_MSWITCH_body(plat::Args a) {
  if (circuit_mode()) last_circuit_field(kCircuitSwitch) = a[0];
  return Value();
}

Value QX_NEWBRANCH_body(plat::Args a) {
  if (circuit_mode()) {
    double id = next_id(BRANCH_COUNT);
    Value row = row_of({active(), active_field(CIRCUIT_COUNT), id, a[0], 0.0, "OFF"});
    plat::append(tbl(sym::QX_BRANCHES), row);
    if (trace::visible())
      trace::show(" Creating New BRANCH...", {{" BRANCH NAME       : ", plat::at(row, kBranchName), Kind::Text},
                                              {" BRANCH ID         : ", plat::at(row, kBranchId), Kind::Number}});
  } else if (veto_mode()) {
    fill_veto(VETO_HANDLER_BRANCH, a[0]);
  }
  return Value();
}

Value QX_BPATO_body(plat::Args a) {
  if (circuit_mode()) last_branch_field(kBranchParallel) = a[0];
  return Value();
}

Value QX_BSWITCH_body(plat::Args a) {
  if (circuit_mode()) last_branch_field(kBranchSwitch) = a[0];
  return Value();
}

Value QX_NRESIS_body(plat::Args a) {
  if (circuit_mode()) {
    double id = next_id(RES_COUNT);
    Value row = row_of({active(), active_field(CIRCUIT_COUNT), active_field(BRANCH_COUNT), id, a[0]});
    plat::append(tbl(sym::QX_RES), row);
    if (trace::visible())
      trace::show(" Creating New RESISTANCE...",
                  {{" RESISTANCE NAME       : ", plat::at(row, kResName), Kind::Text},
                   {" RESISTANCE ID         : ", plat::at(row, kResId), Kind::Number}});
  } else if (veto_mode()) {
    fill_veto(VETO_HANDLER_RES, a[0]);
  }
  return Value();
}

}  // namespace dz
