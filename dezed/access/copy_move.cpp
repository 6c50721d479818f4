// Copying and moving the VARIABLE electrons of one subshell into another:
// a copy appends new rows with new ids, a move gives the same rows the
// target's ids. The source is the selected subshell or three names.
#include "dezed/access/access.h"
#include "dezed/access/electron_list.h"
#include "dezed/access/resolve.h"
#include "dezed/store/rows.h"

namespace dz {

namespace {

// Both ends: prefix, upper-cased, over the rows of every server.
constexpr LevelMatch kCarryMatch{kUpperPrefix, kUpperPrefix, kUpperPrefix};

struct Ends {
  SubshellIds target, source;
};

// The target is resolved first, then the source.
Ends resolve_ends(const Value& sa, const Value& ss, const Value& sss, const Value& ta, const Value& ts,
                  const Value& tss) {
  Ends e;
  e.target = resolve_any_server(ta, ts, tss, kCarryMatch);
  e.source = resolve_any_server(sa, ss, sss, kCarryMatch);
  return e;
}

Ends resolve_from_selection(plat::Args a) {
  // Copies: the slots may be reassigned while the tables are read.
  Value sa = sysmem(SEL_ATOM), ss = sysmem(SEL_SHELL), sss = sysmem(SEL_SUBSHELL);
  return resolve_ends(sa, ss, sss, a[0], a[1], a[2]);
}

Ends resolve_from_names(plat::Args a) { return resolve_ends(a[0], a[1], a[2], a[3], a[4], a[5]); }

// A VARIABLE electron of the source subshell. Ids repeat from server to
// server, so only the source subshell's own server's electrons qualify.
bool carried(const Value& row, const SubshellIds& src) {
  return electron_of(row, src, src.server) && plat::equals(plat::at(row, ElectronRow::TYPE), kVariable);
}

void copy(const Ends& e) {
  if (!e.source.found()) return;
  const Value& vars = tbl(sym::QX_VARS);
  // Only the rows there are now: the copies appended below are not copied.
  const std::size_t n = plat::len(vars);
  for (std::size_t i = 1; i <= n; ++i) {
    Value row = plat::at(vars, i);
    if (!carried(row, e.source)) continue;
    // The copy stays the source server's electron, so its id comes from
    // that server's counter: ids stay unique within a server. A copy still
    // needs an active server, as it did when the active server counted.
    active_row();
    double id = next_id_of(e.source.server, ELECTRON_COUNT);
    // The value itself: a list is shared by source and copy.
    plat::append(vars, row_of({plat::at(row, ElectronRow::SERVER), e.target.atom, e.target.shell, e.target.subshell,
                               id, plat::at(row, ElectronRow::TYPE), plat::at(row, ElectronRow::NAME),
                               plat::at(row, ElectronRow::VALUE)}));
  }
}

void move(const Ends& e) {
  // A target not found would leave the electrons in no subshell at all:
  // they stay where they are instead.
  if (!e.source.found() || !e.target.found()) return;
  const Value& vars = tbl(sym::QX_VARS);
  for (std::size_t i = 1; i <= plat::len(vars); ++i) {
    const Value& row = plat::at(vars, i);
    if (!carried(row, e.source)) continue;
    // Only the three ids: the row keeps its server, id, type, name and value.
    plat::at(row, ElectronRow::ATOM) = e.target.atom;
    plat::at(row, ElectronRow::SHELL) = e.target.shell;
    plat::at(row, ElectronRow::SUBSHELL) = e.target.subshell;
  }
}

}  // namespace

Value QX_COPYTA_body(plat::Args a) {
  copy(resolve_from_selection(a));
  return Value();
}

Value QX_ACOPYTA_body(plat::Args a) {
  copy(resolve_from_names(a));
  return Value();
}

Value QX_MOVETA_body(plat::Args a) {
  move(resolve_from_selection(a));
  return Value();
}

Value QX_AMOVETA_body(plat::Args a) {
  move(resolve_from_names(a));
  return Value();
}

}  // namespace dz
