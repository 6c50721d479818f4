// A cursor over a list held in one state-block slot, with its 1-based
// position in another (0: no current entry). Moves never wrap and report
// nothing; the current entry at position 0 or past the end raises.
#pragma once

#include "dezed/common.h"

namespace dz {

struct Cursor {
  int list_slot;
  int pos_slot;
};

void cursor_first(Cursor c);
void cursor_last(Cursor c);
void cursor_next(Cursor c);
void cursor_prev(Cursor c);
Value cursor_current(Cursor c);
Value cursor_count(Cursor c);

// Empties the list (a new list of its own) and leaves the position.
void cursor_clear_list(Cursor c);
// Position 1 when the list has entries; an empty list keeps its position.
void cursor_start(Cursor c);

}  // namespace dz
