// Small steps that the calls of several subsystems share: the definition
// flags, the active server's id counters, "the row of a kind that the
// active server created last" and another server made active for one step.
#pragma once

#include <optional>

#include "dezed/common.h"

namespace dz {

// A definition flag (QX_FLAG, QX_FLAG2, QX_FLAG3) tested for a number; a
// flag that is not a number raises.
bool flag_is(plat::Symbol* flag, double n);
bool flag_below(plat::Symbol* flag, double n);

// Adds 1 to one of the active server's id counters and returns the new id.
// With no active server (QX_AS 0) the server row access raises.
double next_id(int counter_field);
// The same with the counter of server `server`.
double next_id_of(const Value& server, int counter_field);

// The last row of `table` whose server index equals QX_AS: the
// element of that kind the active server created last. With no server
// active, or none created, raises a runtime error naming `what`.
Value& last_own_row(plat::Symbol* table, const char* what);

// The id of the active server's last vessel or reaction (`table`
// QX_VESSELS or QX_REACTIONS) whose name, trimmed and upper-cased, begins
// with `name` so treated; every one of its own rows' names is compared.
// None when no row matches, or when that row's id is 0, which names no
// element (members and items added before the first one carry it).
std::optional<Value> last_named_id(plat::Symbol* table, const Value& name);

// Makes `server` the active server for the length of one step and puts
// the caller's back afterwards, also when the step raises.
class ActiveFor {
 public:
  explicit ActiveFor(double server);
  ~ActiveFor();
  ActiveFor(const ActiveFor&) = delete;
  ActiveFor& operator=(const ActiveFor&) = delete;

 private:
  Value saved_;
};

// A new row holding the given fields.
inline Value row_of(std::initializer_list<Value> fields) { return Value::list_of(fields); }

}  // namespace dz
