// The support calls of the object layer: a text split at a separator, the
// attribute names of a subshell and the method names of a branch. Both
// lists are read from the element store and the circuit tables as they
// stand, so elements created after a class are part of it.
#include <string>

#include "dezed/dezed.h"
#include "dezed/rows.h"

namespace dz {

namespace {

// One part of a split layout text as a prefix needle, taken from the parts only
// when a row first needs it: a layout text with too few parts raises only once a
// row gets that far, and a step that finds nothing compares no name.
class PartNeedle {
 public:
  PartNeedle(const Value& parts, double index, bool trimmed) : parts_(parts), index_(index), trimmed_(trimmed) {}
  bool matches(const Value& stored) {
    if (!ready_) {
      const std::string& part = plat::at(parts_, index_).as_str("name compare");
      needle_ = plat::upper(trimmed_ ? plat::trim(part) : std::string(part));
      ready_ = true;
    }
    const std::string& s = stored.as_str("name compare");
    return plat::has_prefix(plat::upper(trimmed_ ? plat::trim(s) : s), needle_);
  }

 private:
  const Value& parts_;
  double index_;
  bool trimmed_;
  std::string needle_;
  bool ready_ = false;
};

bool own(const Value& row, const Value& server) { return plat::equals(plat::at(row, kServerIndexField), server); }

// Fields `fields` of `row` equal `ids`, in order.
bool same_ids(const Value& row, std::initializer_list<int> fields, std::initializer_list<const Value*> ids) {
  auto id = ids.begin();
  for (int f : fields)
    if (!plat::equals(plat::at(row, f), **id++)) return false;
  return true;
}

// The id (field `id_field`) of the first row of `table` on `server` with the
// given parent ids whose name matches; NIL when none.
Value first_id(plat::Symbol* table, const Value& server, std::initializer_list<int> parent_fields,
               std::initializer_list<const Value*> parents, int name_field, int id_field, PartNeedle& name) {
  const Value& rows = tbl(table);
  for (double i = 1; i <= static_cast<double>(plat::len(rows)); ++i) {
    const Value& row = plat::at(rows, i);
    if (!own(row, server) || !same_ids(row, parent_fields, parents)) continue;
    if (name.matches(plat::at(row, name_field))) return plat::at(row, id_field);
  }
  return Value();
}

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
  PartNeedle atom_name(parts, 1, true);
  Value atom = first_id(sym::QX_ATOMS, server, {}, {}, AtomRow::NAME, AtomRow::ID, atom_name);
  if (atom.is_nil()) return names;
  PartNeedle shell_name(parts, 2, true);
  Value shell = first_id(sym::QX_SHELLS, server, {ShellRow::ATOM}, {&atom}, ShellRow::NAME, ShellRow::ID, shell_name);
  if (shell.is_nil()) return names;
  PartNeedle sub_name(parts, 3, true);
  Value sub = first_id(sym::QX_SUBSHELLS, server, {SubshellRow::ATOM, SubshellRow::SHELL}, {&atom, &shell},
                       SubshellRow::NAME, SubshellRow::ID, sub_name);
  if (sub.is_nil()) return names;
  // Only VARIABLE electrons are attributes.
  const Value& electrons = tbl(sym::QX_VARS);
  for (double i = 1; i <= static_cast<double>(plat::len(electrons)); ++i) {
    const Value& row = plat::at(electrons, i);
    if (own(row, server) &&
        same_ids(row, {ElectronRow::ATOM, ElectronRow::SHELL, ElectronRow::SUBSHELL}, {&atom, &shell, &sub}) &&
        plat::equals(plat::at(row, ElectronRow::TYPE), kVariable))
      plat::append(names, plat::at(row, ElectronRow::NAME));
  }
  return names;
}

Value QX_HOOP3_body(plat::Args a) {
  Value parts = QX_HOOP1(a[0], "\\");
  Value server = active();
  Value names = Value::new_list();
  // Upper-cased prefix, nothing trimmed.
  PartNeedle circuit_name(parts, 1, false);
  Value circuit = first_id(sym::QX_CIRCUITS, server, {}, {}, CircuitRow::NAME, CircuitRow::ID, circuit_name);
  if (circuit.is_nil()) return names;
  PartNeedle branch_name(parts, 2, false);
  Value branch =
      first_id(sym::QX_BRANCHES, server, {BranchRow::CIRCUIT}, {&circuit}, BranchRow::NAME, BranchRow::ID, branch_name);
  if (branch.is_nil()) return names;
  const Value& res = tbl(sym::QX_RES);
  for (double i = 1; i <= static_cast<double>(plat::len(res)); ++i) {
    const Value& row = plat::at(res, i);
    if (own(row, server) && same_ids(row, {ResistanceRow::CIRCUIT, ResistanceRow::BRANCH}, {&circuit, &branch}))
      plat::append(names, plat::at(row, ResistanceRow::NAME));
  }
  return names;
}

}  // namespace dz
