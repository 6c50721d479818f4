// The selected subshell: selection by level, loading its electrons into the
// electron list and their mirror variables, saving them back, and creating
// new electrons in it.
#include "dezed/access/access.h"
#include "dezed/access/electron_list.h"
#include "dezed/access/resolve.h"
#include "dezed/store/rows.h"

namespace dz {

namespace {

// Resolution settings of the three operations.
constexpr Resolution kLoad{kKey, false};
constexpr Resolution kSave{kUpperPrefix, true};
constexpr Resolution kCreate{kUpperPrefix, false};

bool is_variable(const Value& row) { return plat::equals(plat::at(row, ElectronRow::TYPE), kVariable); }

}  // namespace

Value QX_SELECT_body(plat::Args a) {
  double level = a[0].as_num("QX_SELECT level");
  if (level == 1 || level == 2 || level == 3) sysmem(SEL_ATOM + static_cast<int>(level) - 1) = a[1];
  return Value();
}

Value QX_GAAN_body(plat::Args) { return sysmem(SEL_ATOM); }
Value QX_GASN_body(plat::Args) { return sysmem(SEL_SHELL); }
Value QX_GASSN_body(plat::Args) { return sysmem(SEL_SUBSHELL); }

Value QX_LOADSUBSHELL_body(plat::Args) {
  SubshellIds ids = resolve_selected(kLoad);
  elist_reset(0);
  if (!ids.found()) return Value();
  Value server = active();
  const Value& vars = tbl(sym::QX_VARS);
  for (std::size_t i = 1; i <= plat::len(vars); ++i) {
    // Held by value: a mirror may bear the name of a table variable, and
    // assigning it must not free the row being read.
    Value row = plat::at(vars, i);
    if (!electron_of(row, ids, server)) continue;
    if (is_variable(row)) {
      plat::Symbol* v = mirror_symbol(plat::at(row, ElectronRow::NAME));
      plat::declare_public(v);
      plat::assign(v, plat::at(row, ElectronRow::VALUE));
    }
    plat::append(sysmem(ELIST), static_cast<double>(i));
  }
  cursor_start(kElectrons);
  return Value();
}

Value QX_UPLOADSUBSHELL_body(plat::Args) {
  SubshellIds ids = resolve_selected(kSave);
  elist_reset(0);
  if (!ids.found()) return Value();
  Value server = active();
  const Value& vars = tbl(sym::QX_VARS);
  for (std::size_t i = 1; i <= plat::len(vars); ++i) {
    Value row = plat::at(vars, i);
    if (!electron_of(row, ids, server) || !is_variable(row)) continue;
    Value current = plat::var(mirror_symbol(plat::at(row, ElectronRow::NAME)));
    plat::at(row, ElectronRow::VALUE) = current;
  }
  return Value();
}

Value QX_CNELE_body(plat::Args a) {
  SubshellIds ids = resolve_selected(kCreate);
  Value server = active();
  double id = next_id(ELECTRON_COUNT);
  const Value& vars = tbl(sym::QX_VARS);
  plat::append(vars, row_of({server, ids.atom, ids.shell, ids.subshell, id, a[1], a[0], "NULL"}));
  elist_append_current(static_cast<double>(plat::len(vars)));
  return Value();
}

}  // namespace dz
