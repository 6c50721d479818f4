/*
 * Keeps the electron list and its 1-based position in two state-block slots, position 0 meaning no
 * current entry, and vets entries and names before use.
 */
#include "dezed/access/electron_list.h"

#include <cmath>

namespace dz {

void elist_reset(double pos) {
  sysmem(ELIST) = Value::new_list();
  sysmem(ELIST_POS) = pos;
}

void elist_append_current(double row) {
  // A domain's list sits in this slot uncopied, so the append also shows in the application's own
  // list.
  const Value& list = sysmem(ELIST);
  plat::append(list, row);
  sysmem(ELIST_POS) = static_cast<double>(plat::len(list));
}

Value elist_current_entry() {
  double pos = sysmem(ELIST_POS).as_num("electron position");
  if (pos == 0) return Value();
  return plat::at(sysmem(ELIST), pos);
}

double electron_row_of(const Value& entry) {
  if (!entry.is_number()) return 0;
  double r = entry.num();
  // With 5 rows, 5 passes while 0, 2.5 and 6 give 0; NaN gives 0 too, as it differs from its own
  // floor.
  if (r < 1 || r != std::floor(r) || r > static_cast<double>(plat::len(tbl(sym::QX_VARS)))) return 0;
  return r;
}

namespace {
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

plat::Symbol* mirror_symbol(const Value& name) {
  // The name as run-time evaluation takes a variable name: surrounding
  // blanks ignored, a letter or "_" first, then letters, digits and "_".
  std::string n = plat::trim(name.as_str("electron variable name"));
  // "R_1" passes; "1R" and an all-blank name raise.
  bool ok = !n.empty() && is_letter(n[0]);
  for (char c : n) ok = ok && (is_letter(c) || is_digit(c));
  if (!ok) plat::fail(plat::EG_SYNTAX, 1, "Not a variable name: \"" + n + "\"", "electron variable");
  return plat::intern(n);
}

}  // namespace dz
