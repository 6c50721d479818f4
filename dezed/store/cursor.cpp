#include "dezed/store/cursor.h"

namespace dz {

namespace {
double count_of(Cursor c) { return static_cast<double>(plat::len(sysmem(c.list_slot))); }
double pos_of(Cursor c) { return sysmem(c.pos_slot).as_num("cursor position"); }
}  // namespace

void cursor_first(Cursor c) { sysmem(c.pos_slot) = count_of(c) > 0 ? 1.0 : 0.0; }

void cursor_last(Cursor c) { sysmem(c.pos_slot) = count_of(c); }

// Next stops at the last entry. A position already past the end (an empty
// list opened over an older position) stays where it is instead of rising
// further away from the list.
void cursor_next(Cursor c) {
  double pos = pos_of(c);
  if (pos < count_of(c)) sysmem(c.pos_slot) = pos + 1;
}

// Previous stops at the first entry and leaves 0 (none) unchanged.
void cursor_prev(Cursor c) {
  double pos = pos_of(c);
  if (pos > 1) sysmem(c.pos_slot) = pos - 1;
}

Value cursor_current(Cursor c) { return plat::at(sysmem(c.list_slot), sysmem(c.pos_slot).as_num("cursor position")); }

Value cursor_count(Cursor c) { return count_of(c); }

void cursor_clear_list(Cursor c) { sysmem(c.list_slot) = Value::new_list(); }

void cursor_start(Cursor c) {
  if (count_of(c) > 0) sysmem(c.pos_slot) = 1.0;
}

}  // namespace dz
