/*
 * Turns atom, shell and subshell names into row ids and tests electron rows against them. One
 * route searches a given server; the other lets the first matching atom row of any server fix the
 * server, then descends within it.
 */
#include "dezed/access/resolve.h"

#include "dezed/rows.h"

namespace dz {

namespace {

constexpr const char* kWhat = "name compare";

}  // namespace

SubshellIds resolve_subshell(const Value& atom, const Value& shell, const Value& subshell,
                             const Value& server, Resolution how) {
  Needle names[] = {Needle(atom, how.match, kWhat), Needle(shell, how.match, kWhat),
                    Needle(subshell, how.match, kWhat)};
  Value found[3];
  resolve_path(subshell_path(), names, {.server = &server, .name_first = how.atom_name_first}, found);
  SubshellIds ids{found[0], found[1], found[2], Value()};
  // The server is set once the atom matches, even if a lower level is missing, so found() tests
  // the subshell id instead.
  if (!ids.atom.is_nil()) ids.server = server;
  return ids;
}

SubshellIds resolve_selected(Resolution how) {
  // Copies: the slots may be reassigned while the tables are read.
  Value atom = sysmem(SEL_ATOM), shell = sysmem(SEL_SHELL), sub = sysmem(SEL_SUBSHELL);
  Value server = active();
  return resolve_subshell(atom, shell, sub, server, how);
}

bool electron_of(const Value& row, const SubshellIds& ids, const Value& server) {
  // Two servers may both hold atom 1, shell 2, subshell 2, so the three ids alone could pick
  // another server's electron.
  return plat::equals(plat::at(row, ElectronRow::SERVER), server) &&
         plat::equals(plat::at(row, ElectronRow::ATOM), ids.atom) &&
         plat::equals(plat::at(row, ElectronRow::SHELL), ids.shell) &&
         plat::equals(plat::at(row, ElectronRow::SUBSHELL), ids.subshell);
}

SubshellIds resolve_any_server(const Value& atom, const Value& shell, const Value& subshell, LevelMatch how) {
  SubshellIds ids;
  Needle atom_name(atom, how.atom, kWhat);
  std::size_t i = find_row({.table = sym::QX_ATOMS, .name = &atom_name, .name_field = AtomRow::NAME});
  // Row numbers start at 1, so 0 means no atom matched, and every id stays NIL.
  if (i == 0) return ids;
  const Value& atom_row = plat::at(tbl(sym::QX_ATOMS), i);
  ids.atom = plat::at(atom_row, AtomRow::ID);
  ids.server = plat::at(atom_row, AtomRow::SERVER);
  // The shell and subshell under that atom id, even one that holds no value.
  Needle names[] = {Needle(shell, how.shell, kWhat), Needle(subshell, how.subshell, kWhat)};
  Value found[2];
  // The atom level is dropped from the path because it is already resolved; its id goes in as the
  // parent of the shell rows, so ids.atom and ids.server must be filled before this call.
  resolve_path(subshell_path().subspan<1>(), names, {.server = &ids.server, .above = {&ids.atom, 1}}, found);
  ids.shell = found[0];
  ids.subshell = found[1];
  return ids;
}

}  // namespace dz
