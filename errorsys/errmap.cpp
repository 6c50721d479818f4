// The error map: base lines, goals and steps recorded per resistance
// address, and the map text of one call level.
#include <string>

#include "dezed/common.h"
#include "dezed/lookup.h"
#include "dezed/rows.h"
#include "errorsys/errorsys.h"

namespace errorsys {

using plat::Value;

namespace {

// Appends a row to a map table and gives the table's new row count.
Value add_row(plat::Symbol* table, std::initializer_list<Value> fields) {
  Value& t = plat::var(table);
  plat::append(t, Value::list_of(fields));
  return Value(plat::len(t));
}

// Map tables do not exist before QX_ON: then nothing is mapped.
const Value* table_or_null(plat::Symbol* s) {
  Value* c = s->cell();
  return c && c->is_list() ? c : nullptr;
}

// The first row of `table` whose field `field` matches `text` (both
// trimmed and upper-cased, whole texts) and that `accept` takes; nullptr
// when none.
template <class F>
const Value* first_row(plat::Symbol* table, int field, std::string_view text, const char* what, F&& accept) {
  if (!table_or_null(table)) return nullptr;
  dz::Needle wanted = dz::Needle::of_text(text, dz::kKey, what);
  std::size_t i = dz::find_row({.table = table, .name = &wanted, .name_field = field}, accept);
  return i ? &plat::at(dz::tbl(table), i) : nullptr;
}

// The first row of an error map table for the address.
template <class F>
const Value* first_row(plat::Symbol* table, std::string_view address, F&& accept) {
  return first_row(table, BaseLineRow::ADDRESS, address, "error map address", accept);
}

}  // namespace

// The rows in the order of BaseLineRow, GoalRow and StepRow.
Value QX_ESARES_body(plat::Args a) { return add_row(dz::sym::QX_ESRES, {a[0], a[1]}); }

Value QX_ESAGOAL_body(plat::Args a) { return add_row(dz::sym::QX_ESGOAL, {a[0], a[1]}); }

Value QX_ESASTEP_body(plat::Args a) {
  return add_row(dz::sym::QX_ESSTEP, {a[0], a[1], a[2], a[3]});
}

// QX_ESMAP(procedureName, line): "Called From: " and the goal, step,
// resistance and relative line of the first binding whose call text is the
// procedure's name with "()"; empty when nothing is known of it.
Value QX_ESMAP_body(plat::Args a) {
  const std::string call = a[0].as_str("QX_ESMAP") + "()";
  auto any = [](const Value&) { return true; };

  const Value* binding = first_row(dz::sym::QX_RESISTANCES, dz::BindingRow::CALL, call, "binding call text", any);
  if (!binding) return Value("");
  const std::string& address = plat::at(*binding, dz::BindingRow::ADDRESS).as_str("binding address");

  std::string text;
  const Value* goal = first_row(dz::sym::QX_ESGOAL, address, any);
  if (goal) text += " Goal: " + plat::at(*goal, GoalRow::NAME).as_str("goal name");

  const Value* base = first_row(dz::sym::QX_ESRES, address, any);
  if (base) {
    const double line = a[1].as_num("QX_ESMAP");
    const double rel = line - plat::at(*base, BaseLineRow::LINE).as_num("base line");
    if (goal) {
      const Value* step = first_row(dz::sym::QX_ESSTEP, address, [rel](const Value& row) {
        return plat::at(row, StepRow::FIRST).as_num("step first line") <= rel &&
               plat::at(row, StepRow::LAST).as_num("step last line") >= rel;
      });
      if (step) text += " Step: " + plat::at(*step, StepRow::TEXT).as_str("step text");
    }
    text += " Resistance: " + address + " Line: " + plat::num_to_text(rel) + " ( " + call + " , " +
            plat::num_to_text(line) + " ) \r\n";
  }
  if (plat::trim(text).empty()) return Value("");
  return Value("Called From: " + text);
}

}  // namespace errorsys
