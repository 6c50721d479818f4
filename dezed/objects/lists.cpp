// The support calls of the object layer: a text split at a separator, the
// attribute names of a subshell and the method names of a branch. Both
// lists are read from the element store and the circuit tables as they
// stand, so elements created after a class are part of it.
#include <string>

#include "dezed/access/resolve.h"
#include "dezed/lookup.h"
#include "dezed/objects/objects.h"
#include "dezed/rows.h"

namespace dz {

namespace {

// The name of path level `k` as part k of a split layout text, taken from
// the parts only when a row first needs it: a layout text with too few
// parts raises only once a row gets that far, and a level that finds
// nothing compares no name.
Needle part(const Value& parts, std::size_t k, Compare c) { return Needle::element(parts, k, c, "name compare"); }

}  // namespace

Value QX_HOOP1_body(plat::Args a) {
  char sep = '.';
  if (!a[1].is_nil()) {
    const std::string& s = a[1].as_str("QX_HOOP1 separator");
    if (s.size() != 1) plat::fail(plat::EG_ARG, 1, "The separator must be one character", "QX_HOOP1", "DEZED");
    sep = s[0];
  }
  const std::string& text = a[0].as_str("QX_HOOP1");
  Value pieces = Value::new_list();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != sep) continue;
    plat::append(pieces, text.substr(start, i - start));
    start = i + 1;
  }
  plat::append(pieces, text.substr(start));
  return pieces;
}

Value QX_HOOP2_body(plat::Args a) {
  Value parts = QX_HOOP1(a[0], ":");
  Value server = active();
  Value names = Value::new_list();
  // Each level trimmed and upper-cased, prefix; a level not found ends it.
  Needle level_names[] = {part(parts, 1, kKeyPrefix), part(parts, 2, kKeyPrefix), part(parts, 3, kKeyPrefix)};
  Value ids[3];
  if (resolve_path(subshell_path(), level_names, {.server = &server}, ids) < 3) return names;
  // Only VARIABLE electrons are attributes.
  const SubshellIds subshell{ids[0], ids[1], ids[2], server};
  const Value& electrons = tbl(sym::QX_VARS);
  for (std::size_t i = 1; i <= plat::len(electrons); ++i) {
    const Value& row = plat::at(electrons, i);
    if (electron_of(row, subshell, server) && plat::equals(plat::at(row, ElectronRow::TYPE), kVariable))
      plat::append(names, plat::at(row, ElectronRow::NAME));
  }
  return names;
}

Value QX_HOOP3_body(plat::Args a) {
  Value parts = QX_HOOP1(a[0], "\\");
  Value server = active();
  Value names = Value::new_list();
  // Upper-cased prefix, nothing trimmed.
  Needle level_names[] = {part(parts, 1, kUpperPrefix), part(parts, 2, kUpperPrefix)};
  Value ids[2];
  if (resolve_path(branch_path(), level_names, {.server = &server}, ids) < 2) return names;
  const Value& res = tbl(sym::QX_RES);
  for (std::size_t i = 1; i <= plat::len(res); ++i) {
    const Value& row = plat::at(res, i);
    if (owned_by(row, server) && plat::equals(plat::at(row, ResistanceRow::CIRCUIT), ids[0]) &&
        plat::equals(plat::at(row, ResistanceRow::BRANCH), ids[1]))
      plat::append(names, plat::at(row, ResistanceRow::NAME));
  }
  return names;
}

}  // namespace dz
