// The electron list (state-block slots ELIST and ELIST_POS) and the electron
// rows it designates: the steps the subshell operations, the cursor and
// the stack share.
#pragma once

#include "dezed/common.h"
#include "dezed/rows.h"
#include "dezed/store/cursor.h"

namespace dz {

inline constexpr Cursor kElectrons{ELIST, ELIST_POS};

// Replaces the list by a new empty one (a list current before keeps its
// entries) and sets the position.
void elist_reset(double pos);
// Appends a row number and makes it the current entry.
void elist_append_current(double row);

// The current entry, or NIL when the position is 0. A position past the
// end of the list raises.
Value elist_current_entry();

// The row number an entry designates, or 0 when it designates no row of
// QX_VARS (0, past the end, not a whole number).
double electron_row_of(const Value& entry);

// The public variable that mirrors a VARIABLE electron, named by the
// electron's name. A name that is not a variable name raises.
plat::Symbol* mirror_symbol(const Value& name);

}  // namespace dz
