// The working circuit and branch: a selection by name through which running
// code changes the switches, main resistance and parallel value of its
// server's circuits and branches. Each server keeps its own selection as a
// row number in its server row (0 = none).
#include <optional>
#include <string>

#include "dezed/dezed.h"
#include "dezed/rows.h"

namespace dz {

namespace {


std::string name_key(const Value& v, const char* what) {
  return plat::upper(plat::trim(v.as_str(what)));
}

// The first row of `table` owned by the active server that passes `extra`
// and whose field `name_field` matches `name` (trimmed, upper-cased, whole
// text); 0 when none. The given name is keyed at its first compare, so an
// empty scan never looks at it.
template <class Extra>
double find_row(plat::Symbol* table, int srv_field, int name_field, const Value& name,
                Extra extra) {
  std::optional<std::string> key;
  for (double i = 1; i <= static_cast<double>(plat::len(tbl(table))); ++i) {
    const Value& row = plat::at(tbl(table), i);
    if (!plat::equals(plat::at(row, srv_field), active()) || !extra(row)) continue;
    if (!key) key = name_key(name, "working selection name");
    if (name_key(plat::at(row, name_field), "stored name") == *key) return i;
  }
  return 0;
}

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
  double row = find_row(sym::QX_CIRCUITS, CircuitRow::SERVER, CircuitRow::NAME, a[0],
                        [](const Value&) { return true; });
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
  double row = find_row(sym::QX_BRANCHES, BranchRow::SERVER, BranchRow::NAME, a[0], [&](const Value& r) {
    return plat::equals(plat::at(r, BranchRow::CIRCUIT), id);
  });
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
