// The electron cursor over the electron list, deletion of listed electrons,
// and the stack and queue made of the list.
#include <algorithm>
#include <vector>

#include "dezed/access/access.h"
#include "dezed/access/electron_list.h"

namespace dz {

namespace {

// The current entry when it designates a row: position 0 and entry 0 give
// 0. A position past the list's end raises (via the list access).
double current_row_number() {
  Value entry = elist_current_entry();
  if (entry.is_nil()) return 0;
  return entry.as_num("electron entry");
}

Value read_value() {
  Value entry = elist_current_entry();
  if (entry.is_nil()) return "";
  double r = electron_row_of(entry);
  if (r == 0) return "";
  return plat::at(tbl(sym::QX_VARS), r, ElectronRow::VALUE);
}

void write_value(const Value& v) {
  double r = current_row_number();
  if (r == 0) return;
  // A row beyond the table raises in the checked access.
  plat::at(tbl(sym::QX_VARS), r, ElectronRow::VALUE) = v;
}

// The deletions take every entry as a row number: an entry that is not a
// number raises before anything is removed.
void require_row_numbers(const Value& list) {
  for (const Value& e : list.as_list("electron list")) e.as_num("electron entry");
}

// Removes the current entry and, when it designates one, its electron row;
// the entries above that row are renumbered so they keep their electrons.
void delete_current() {
  double pos = sysmem(ELIST_POS).as_num("electron position");
  if (pos == 0) return;
  Value list = sysmem(ELIST);
  Value entry = plat::at(list, pos);  // past the end raises
  require_row_numbers(list);
  double r = electron_row_of(entry);
  plat::remove_at(list, pos);
  sysmem(ELIST_POS) = pos - 1;
  // An entry that designates no row (0, stale, not whole) removes no other
  // electron in its place.
  if (r == 0) return;
  plat::remove_at(tbl(sym::QX_VARS), r);
  for (Value& e : plat::edit_items(list, "electron list"))
    if (e.num() > r) e = e.num() - 1;
}

// Removes every row the list designates, each once, keeping the others in
// order; entries that designate no row remove nothing.
void delete_listed() {
  const Value& list = sysmem(ELIST);
  if (plat::len(list) == 0) return;
  require_row_numbers(list);
  const Value& vars = tbl(sym::QX_VARS);
  std::vector<bool> doomed(plat::len(vars) + 1, false);
  for (const Value& e : list.as_list("electron list"))
    if (double r = electron_row_of(e); r != 0) doomed[static_cast<std::size_t>(r)] = true;
  std::vector<Value>& rows = plat::edit_items(vars, "electron table");
  std::vector<Value> kept;
  kept.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!doomed[i + 1]) kept.push_back(std::move(rows[i]));
  rows.swap(kept);  // the same table list, so every holder sees the change
  elist_reset(0);
}

}  // namespace

Value QX_EID_body(plat::Args) {
  Value entry = elist_current_entry();
  return entry.is_nil() ? Value(0.0) : entry;
}

Value QX_ENUM_body(plat::Args) { return sysmem(ELIST_POS); }

Value QX_ENAME_body(plat::Args) {
  double r = current_row_number();
  if (r == 0) return "";
  return plat::at(tbl(sym::QX_VARS), r, ElectronRow::NAME);  // a row beyond the table raises
}

Value QX_EVALUE_body(plat::Args) { return read_value(); }

Value QX_SEVALUE_body(plat::Args a) {
  write_value(a[0]);
  return Value();
}

Value QX_AEC_body(plat::Args) { return cursor_count(kElectrons); }

Value QX_GTFE_body(plat::Args) { cursor_first(kElectrons); return Value(); }
Value QX_GTLE_body(plat::Args) { cursor_last(kElectrons); return Value(); }
Value QX_GTNE_body(plat::Args) { cursor_next(kElectrons); return Value(); }
Value QX_GTPE_body(plat::Args) { cursor_prev(kElectrons); return Value(); }

Value QX_DAE_body(plat::Args) {
  delete_current();
  return Value();
}

Value QX_DAAE_body(plat::Args) {
  delete_listed();
  return Value();
}

Value QX_PUSH_body(plat::Args a) {
  QX_CNELE("ANY_NAME", kDatablock);
  write_value(a[0]);  // replaces the "NULL" the creation stored
  return Value();
}

Value QX_POP_body(plat::Args) {
  cursor_last(kElectrons);
  Value v = read_value();
  delete_current();
  return v;
}

Value QX_FRONT_body(plat::Args) {
  cursor_first(kElectrons);
  Value v = read_value();
  delete_current();
  return v;
}

}  // namespace dz
