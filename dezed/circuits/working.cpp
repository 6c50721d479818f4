// The working circuit and branch: a selection by name through which running
// code changes the switches, main resistance and parallel value of its
// server's circuits and branches. Each server keeps its own selection as a
// row number in its server row (0 = none).
#include <optional>
#include <string>

#include "dezed/circuits/circuits.h"
#include "dezed/lookup.h"
#include "dezed/rows.h"

namespace dz {

namespace {

// The selection's name compare: trimmed, upper-cased, whole text. The name
// is read at its first compare, so an empty scan never looks at it.
Needle selection_name(const Value& name) { return Needle(name, kKey, "working selection name", "stored name"); }

// The selected row number (0 = none) held in a field of the active server.
double selection(int field) { return active_field(field).as_num("working selection"); }

// The field of the selected row, or nullptr when nothing is selected.
Value* selected_field(int selection_field, plat::Symbol* table, int field) {
  double row = selection(selection_field);
  if (row == 0) return nullptr;
  return &plat::at(tbl(table), row, field);
}

void set_selected(int selection_field, plat::Symbol* table, int field, Value v) {
  if (Value* f = selected_field(selection_field, table, field)) *f = std::move(v);
}

}  // namespace

Value QX_WCIRCUIT_body(plat::Args a) {
  // The first of the active server's circuits of that name.
  tbl(sym::QX_CIRCUITS);  // the table first: before QX_ON that is the error
  Needle name = selection_name(a[0]);
  std::size_t row =
      find_row({.table = sym::QX_CIRCUITS, .server = &active(), .name = &name, .name_field = CircuitRow::NAME});
  if (row != 0) active_field(WORK_CIRCUIT) = row;
  return {};
}

Value QX_EWCIRCUIT_body(plat::Args) {
  active_field(WORK_CIRCUIT) = 0;
  return {};
}

Value QX_SMRES_body(plat::Args a) {
  set_selected(WORK_CIRCUIT, sym::QX_CIRCUITS, CircuitRow::MAIN, a[0]);
  return {};
}

Value QX_SMSON_body(plat::Args) {
  set_selected(WORK_CIRCUIT, sym::QX_CIRCUITS, CircuitRow::SWITCH, "ON");
  return {};
}

Value QX_SMSOFF_body(plat::Args) {
  set_selected(WORK_CIRCUIT, sym::QX_CIRCUITS, CircuitRow::SWITCH, "OFF");
  return {};
}

// Only branches of the working circuit (by its circuit id) can be selected.
Value QX_WBRANCH_body(plat::Args a) {
  double circuit = selection(WORK_CIRCUIT);
  if (circuit == 0) return {};
  Value id = plat::at(tbl(sym::QX_CIRCUITS), circuit, CircuitRow::ID);
  const FieldIs of_circuit[] = {{BranchRow::CIRCUIT, &id}};
  Needle name = selection_name(a[0]);
  std::size_t row = find_row({.table = sym::QX_BRANCHES,
                              .server = &active(),
                              .same = of_circuit,
                              .name = &name,
                              .name_field = BranchRow::NAME});
  if (row != 0) active_field(WORK_BRANCH) = row;
  return {};
}

Value QX_EWBRANCH_body(plat::Args) {
  active_field(WORK_BRANCH) = 0;
  return {};
}

Value QX_SSON_body(plat::Args) {
  set_selected(WORK_BRANCH, sym::QX_BRANCHES, BranchRow::SWITCH, "ON");
  return {};
}

Value QX_SSOFF_body(plat::Args) {
  set_selected(WORK_BRANCH, sym::QX_BRANCHES, BranchRow::SWITCH, "OFF");
  return {};
}

Value QX_SPARALLEL_body(plat::Args a) {
  set_selected(WORK_BRANCH, sym::QX_BRANCHES, BranchRow::PARALLEL, a[0]);
  return {};
}

Value QX_GBSS_body(plat::Args) {
  Value* f = selected_field(WORK_BRANCH, sym::QX_BRANCHES, BranchRow::SWITCH);
  return f ? *f : Value();
}

Value QX_GPARALLEL_body(plat::Args) {
  Value* f = selected_field(WORK_BRANCH, sym::QX_BRANCHES, BranchRow::PARALLEL);
  return f ? *f : Value();
}

}  // namespace dz
