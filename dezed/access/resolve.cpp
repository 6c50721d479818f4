#include "dezed/access/resolve.h"

#include "dezed/rows.h"

namespace dz {

bool NameMatcher::matches(const Value& stored) {
  if (!ready_) {
    const std::string& s = searched_.as_str("name compare");
    needle_ = mode_ == NameMatch::Prefix ? plat::upper(s) : plat::upper(plat::trim(s));
    ready_ = true;
  }
  const std::string& s = stored.as_str("name compare");
  if (mode_ == NameMatch::Exact) return plat::upper(plat::trim(s)) == needle_;
  if (mode_ == NameMatch::TrimmedPrefix) return plat::has_prefix(plat::upper(plat::trim(s)), needle_);
  return plat::has_prefix(plat::upper(s), needle_);
}

namespace {

// The first row of `table` on `server` (any server when null) whose parent
// ids (fields 2 .. 1 + parents) equal `parents` and whose name (field
// `name_field`) matches; NIL when none does.
Value first_row(plat::Symbol* table, const Value* server, std::initializer_list<const Value*> parents,
                int name_field, NameMatcher& name, bool name_first) {
  const Value& rows = tbl(table);
  for (std::size_t i = 1; i <= plat::len(rows); ++i) {
    const Value& row = plat::at(rows, static_cast<double>(i));
    if (name_first && !name.matches(plat::at(row, name_field))) continue;
    if (server && !plat::equals(plat::at(row, 1), *server)) continue;
    bool parents_match = true;
    int f = 2;
    for (const Value* p : parents)
      if (!plat::equals(plat::at(row, f++), *p)) {
        parents_match = false;
        break;
      }
    if (!parents_match) continue;
    if (!name_first && !name.matches(plat::at(row, name_field))) continue;
    return row;
  }
  return Value();
}

// The id (field `id_field`) of that first row; NIL when none matches.
Value first_match(plat::Symbol* table, const Value& server, std::initializer_list<const Value*> parents,
                  int id_field, int name_field, NameMatcher& name, bool name_first) {
  Value row = first_row(table, &server, parents, name_field, name, name_first);
  return row.is_nil() ? row : plat::at(row, id_field);
}

}  // namespace

SubshellIds resolve_subshell(const Value& atom, const Value& shell, const Value& subshell,
                             const Value& server, Resolution how) {
  SubshellIds ids;
  // A level not found stops the walk: no stored id equals "none", so the
  // levels beneath find nothing and compare no name.
  NameMatcher atom_name(atom, how.match);
  ids.atom = first_match(sym::QX_ATOMS, server, {}, 2, 3, atom_name, how.atom_name_first);
  if (ids.atom.is_nil()) return ids;
  ids.server = server;
  NameMatcher shell_name(shell, how.match);
  ids.shell = first_match(sym::QX_SHELLS, server, {&ids.atom}, 3, 4, shell_name, false);
  if (ids.shell.is_nil()) return ids;
  NameMatcher sub_name(subshell, how.match);
  ids.subshell = first_match(sym::QX_SUBSHELLS, server, {&ids.atom, &ids.shell}, 4, 5, sub_name, false);
  return ids;
}

SubshellIds resolve_selected(Resolution how) {
  // Copies: the slots may be reassigned while the tables are read.
  Value atom = sysmem(SEL_ATOM), shell = sysmem(SEL_SHELL), sub = sysmem(SEL_SUBSHELL);
  Value server = active();
  return resolve_subshell(atom, shell, sub, server, how);
}

bool electron_of(const Value& row, const SubshellIds& ids, const Value& server) {
  return plat::equals(plat::at(row, ElectronRow::SERVER), server) &&
         plat::equals(plat::at(row, ElectronRow::ATOM), ids.atom) &&
         plat::equals(plat::at(row, ElectronRow::SHELL), ids.shell) &&
         plat::equals(plat::at(row, ElectronRow::SUBSHELL), ids.subshell);
}

SubshellIds resolve_any_server(const Value& atom, const Value& shell, const Value& subshell, LevelMatch how) {
  SubshellIds ids;
  NameMatcher atom_name(atom, how.atom);
  Value atom_row = first_row(sym::QX_ATOMS, nullptr, {}, 3, atom_name, true);
  if (atom_row.is_nil()) return ids;
  ids.atom = plat::at(atom_row, 2);
  ids.server = plat::at(atom_row, 1);
  NameMatcher shell_name(shell, how.shell);
  ids.shell = first_match(sym::QX_SHELLS, ids.server, {&ids.atom}, 3, 4, shell_name, false);
  if (ids.shell.is_nil()) return ids;
  NameMatcher sub_name(subshell, how.subshell);
  ids.subshell = first_match(sym::QX_SUBSHELLS, ids.server, {&ids.atom, &ids.shell}, 4, 5, sub_name, false);
  return ids;
}

}  // namespace dz
