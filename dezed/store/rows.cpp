/*
 * Works on the tables relative to the server whose index active() holds. New ids come from a
 * counter kept in that server's own row, so the same id can occur under several servers and the
 * lookups here match the server too. ActiveFor changes that same index, so within its scope
 * next_id, last_named_id and last_own_row all act on the other server.
 */
#include "dezed/store/rows.h"

#include "dezed/lookup.h"
#include "dezed/rows.h"

namespace dz {

bool flag_is(plat::Symbol* flag, double n) { return plat::num_eq(tbl(flag), n, flag->name.c_str()); }

bool flag_below(plat::Symbol* flag, double n) {
  return plat::num_below(tbl(flag), n, flag->name.c_str());
}

double next_id(int counter_field) { return next_id_of(active(), counter_field); }

double next_id_of(const Value& server, int counter_field) {
  Value& counter = server_field(server, counter_field);
  // A counter at 0 gives id 1, which leaves 0 free to mean no element.
  double id = counter.as_num("id counter") + 1;
  counter = id;
  return id;
}

std::optional<Value> last_named_id(plat::Symbol* table, const Value& name) {
  // One lookup can serve both tables only while their rows keep id and name in the same columns.
  static_assert(int{VesselRow::ID} == ReactionRow::ID && int{VesselRow::NAME} == ReactionRow::NAME);
  Needle needle(name, kKeyPrefix, "name compare");
  std::size_t found = find_row(
      {.table = table, .server = &active(), .name = &needle, .name_field = VesselRow::NAME, .take = Take::Last});
  if (found == 0) return std::nullopt;
  Value id = plat::at(plat::at(tbl(table), found), VesselRow::ID);
  if (id.is_number() && id.num() == 0) return std::nullopt;
  return id;
}

Value& last_own_row(plat::Symbol* table, const char* what) {
  active_row();  // no active server: server row 0 raises here
  if (std::size_t i = find_row({.table = table, .server = &active(), .take = Take::LastBackward}))
    return plat::at(tbl(table), i);
  plat::bound_error(std::string(what) + ": the active server has created none");
}

ActiveFor::ActiveFor(double server) : saved_(active()) { active() = server; }

ActiveFor::~ActiveFor() {
  // Written through the cell: a destructor must not raise.
  if (Value* as = sym::QX_AS->cell()) *as = saved_;
}

}  // namespace dz
