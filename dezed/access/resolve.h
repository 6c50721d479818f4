// Subshell resolution: three names (atom, shell, subshell) turned into the
// ids of the first matching rows, level by level, for one server.
#pragma once

#include "dezed/common.h"
#include "dezed/lookup.h"

namespace dz {

struct Resolution {
  Compare match = kKey;  // the name compare at every level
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

// Resolves the names for the server `server` (rows whose server index
// equals it). The names are read at their first compare.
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
  Compare atom, shell, subshell;
};
// Resolves over the rows of every server: the first atom row of any server
// whose name matches (the name is its only test), then the shell and
// subshell rows of that atom's server, parent ids tested before the name.
// Ids repeat from server to server, so the lower levels keep to the atom's
// server: a path never mixes rows of two servers.
SubshellIds resolve_any_server(const Value& atom, const Value& shell, const Value& subshell, LevelMatch how);

}  // namespace dz
