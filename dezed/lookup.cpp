/*
 * Builds compare-ready text and walks element paths from parent to child. The path tables give
 * each level's table and its id and name fields. resolve_path turns each level into a find_row
 * query, and the id found there narrows the next level's search.
 */
#include "dezed/lookup.h"

#include <array>

namespace dz {

void normalize(std::string_view s, Compare c, std::string& out) {
  if (c.trim) s = plat::trim_view(s);
  out.assign(s.data(), s.size());
  if (c.upper)
    for (char& ch : out) ch = lookup_detail::upper_ascii(ch);
}

std::string normalized(std::string_view s, Compare c) {
  std::string out;
  normalize(s, c, out);
  return out;
}

std::span<const PathLevel, 3> subshell_path() {
  // Static, because the returned span only points at this array.
  static const std::array<PathLevel, 3> levels = {{{sym::QX_ATOMS, AtomRow::ID, AtomRow::NAME},
                                                   {sym::QX_SHELLS, ShellRow::ID, ShellRow::NAME},
                                                   {sym::QX_SUBSHELLS, SubshellRow::ID, SubshellRow::NAME}}};
  return levels;
}

std::span<const PathLevel, 2> branch_path() {
  static const std::array<PathLevel, 2> levels = {{{sym::QX_CIRCUITS, CircuitRow::ID, CircuitRow::NAME},
                                                   {sym::QX_BRANCHES, BranchRow::ID, BranchRow::NAME}}};
  return levels;
}

std::size_t resolve_path(std::span<const PathLevel> levels, std::span<Needle> names, const PathScope& scope,
                         std::span<Value> ids) {
  // The parent ids of the level looked for: those above the path, then
  // those found, in the fields after the server index.
  std::array<FieldIs, 3> parents{};
  std::size_t depth = 0;
  auto add_parent = [&](const Value& id) {
    if (depth == parents.size()) plat::bound_error("element path: too deep");
    // Only the id's address is kept, so scope.above and ids must stay in place during the walk.
    parents[depth] = {kServerIndexField + 1 + static_cast<int>(depth), &id};
    ++depth;
  };
  for (const Value& id : scope.above) add_parent(id);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const PathLevel& level = levels[k];
    // Runs before the search, so an at_level_start needle raises on a too short list even when the
    // table is empty.
    names[k].start_level();
    RowQuery q{.table = level.table,
               .server = scope.server,
               .same = std::span<const FieldIs>(parents.data(), depth),
               .name = &names[k],
               .name_field = level.name_field,
               .name_first = k == 0 && scope.name_first};
    std::size_t row = find_row(q);
    // ids[k] and later entries stay untouched, so the caller must pass them in as nil.
    if (row == 0) return k;
    ids[k] = plat::at(plat::at(tbl(level.table), row), level.id_field);
    if (ids[k].is_nil()) return k;
    // The last id is nobody's parent: with one id above and three levels, adding it would be a
    // fourth parent and raise.
    if (k + 1 < levels.size()) add_parent(ids[k]);
  }
  return levels.size();
}

}  // namespace dz
