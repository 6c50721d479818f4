// Subshell resolution: three names (atom, shell, subshell) turned into the
// ids of the first matching rows, level by level, for one server.
#pragma once

#include <string>

#include "dezed/common.h"

namespace dz {

enum class NameMatch {
  Exact,   // both trimmed and upper-cased, equal as whole texts
  Prefix,  // both upper-cased, not trimmed; the stored name begins with the searched one
  TrimmedPrefix,  // both trimmed and upper-cased; the stored name begins with the searched one
};

// Compares stored names with one searched name. The searched name is
// converted at the first compare, so a non-text raises only when a row
// reaches the name test.
class NameMatcher {
 public:
  NameMatcher(const Value& searched, NameMatch mode) : searched_(searched), mode_(mode) {}
  bool matches(const Value& stored);

 private:
  const Value& searched_;
  NameMatch mode_;
  std::string needle_;
  bool ready_ = false;
};

struct Resolution {
  NameMatch match = NameMatch::Exact;
  // At the atom level, compare the name before the server (the save does):
  // then a non-text name raises at the first atom row of any server.
  bool atom_name_first = false;
};

// The ids found; a level with no matching row, and every level beneath it,
// holds no value (NIL).
struct SubshellIds {
  Value atom, shell, subshell;
  Value server;  // server index of the rows found; NIL when the atom is not found
  bool found() const { return !subshell.is_nil(); }
};

// Resolves the names for the server `server` (rows whose field 1 equals it).
SubshellIds resolve_subshell(const Value& atom, const Value& shell, const Value& subshell,
                             const Value& server, Resolution how);
// Resolves the selected subshell (state block) for the active server.
SubshellIds resolve_selected(Resolution how);

// The row is an electron of the subshell `ids` names on `server`: its
// server index, atom, shell and subshell ids equal them, tested in this
// order.
bool electron_of(const Value& row, const SubshellIds& ids, const Value& server);

// Compare modes per level for a resolution over every server.
struct LevelMatch {
  NameMatch atom, shell, subshell;
};
// Resolves over the rows of every server: the first atom row of any server
// whose name matches (the name is its only test), then the shell and
// subshell rows of that atom's server, parent ids tested before the name.
// Ids repeat from server to server, so the lower levels keep to the atom's
// server: a path never mixes rows of two servers.
SubshellIds resolve_any_server(const Value& atom, const Value& shell, const Value& subshell, LevelMatch how);

}  // namespace dz
