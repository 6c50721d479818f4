// Element lists (application lists of electron row numbers, reached by the
// name of the variable that holds them), domains (such a list made the
// electron list itself) and marks (a text put before the names of a
// subshell's VARIABLE electrons).
#include <algorithm>

#include "dezed/access/access.h"
#include "dezed/access/electron_list.h"
#include "dezed/access/resolve.h"
#include "platform/core/eval.h"

namespace dz {

namespace {

// The open element list: the list held by the variable named in ELIST_VAR,
// reached afresh at each call so that a list the application stores there
// later is the one used. The returned value shares the variable's list.
Value open_element_list() {
  Value name = sysmem(ELIST_VAR);
  if (!name.is_text())
    plat::fail(plat::EG_ARG, 1, "No element list is open", "element list");
  Value list = plat::eval(name);  // a name that names no variable raises
  list.as_list("element list");   // so does one that holds no list
  return list;
}

// Marks: the atom and subshell names equal, the shell name a prefix, all
// trimmed and upper-cased.
constexpr LevelMatch kMarkMatch{kKey, kKeyPrefix, kKey};

}  // namespace

Value QX_OEL_body(plat::Args a) {
  sysmem(ELIST_VAR) = a[0];
  return Value();
}

Value QX_CEL_body(plat::Args) {
  sysmem(ELIST_VAR) = 0.0;
  return Value();
}

Value QX_AETL_body(plat::Args) {
  Value r = QX_EID();
  plat::append(open_element_list(), r);
  return Value();
}

Value QX_DEFL_body(plat::Args) {
  double r = QX_EID().as_num("electron entry");
  Value list = open_element_list();
  // In place, so every holder of the list (a domain too) sees the change;
  // entries that are not numbers cannot equal a row number and stay.
  std::erase_if(plat::edit_items(list, "element list"), [r](const Value& e) { return e.is_number() && e.num() == r; });
  return Value();
}

Value QX_SETDOMAIN_body(plat::Args a) {
  // The list itself, not a copy. Anything but a list would leave the
  // electron list unusable, so it is refused here.
  a[0].as_list("QX_SETDOMAIN list");
  sysmem(ELIST) = a[0];
  sysmem(ELIST_POS) = 0.0;
  return Value();
}

Value QX_CLOSEDOMAIN_body(plat::Args) {
  elist_reset(0);
  return Value();
}

Value QX_ADDMARK_body(plat::Args a) {
  SubshellIds ids = resolve_any_server(a[1], a[2], a[3], kMarkMatch);
  if (!ids.found()) return Value();
  // Ids repeat from server to server: only the electrons of the server
  // whose subshell was resolved are renamed.
  const Value& vars = tbl(sym::QX_VARS);
  std::string mark;
  bool mark_ready = false;
  for (std::size_t i = 1; i <= plat::len(vars); ++i) {
    const Value& row = plat::at(vars, i);
    if (!electron_of(row, ids, ids.server) || !plat::equals(plat::at(row, ElectronRow::TYPE), kVariable)) continue;
    if (!mark_ready) {  // a mark that is not a text raises only here
      mark = plat::trim(a[0].as_str("QX_ADDMARK mark"));
      mark_ready = true;
    }
    Value& name = plat::at(row, ElectronRow::NAME);
    name = mark + plat::trim(name.as_str("electron name"));
  }
  return Value();
}

}  // namespace dz
