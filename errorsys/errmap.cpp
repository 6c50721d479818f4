// The error map: base lines, goals and steps recorded per resistance
// address, and the map text of one call level.
#include <string>

#include "dezed/common.h"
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

std::string key(const Value& text, const char* what) { return plat::upper(plat::trim(text.as_str(what))); }

// The first row of `table` whose address matches `addr` and that `accept`
// takes; nullptr when none.
template <class F>
const Value* first_row(const Value* table, const std::string& addr, F&& accept) {
  if (!table) return nullptr;
  for (const Value& row : table->as_list("error map")) {
    if (key(plat::at(row, BaseLineRow::ADDRESS), "error map address") == addr && accept(row)) return &row;
  }
  return nullptr;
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
  const std::string call_key = plat::upper(plat::trim(call));

  const Value* bindings = table_or_null(dz::sym::QX_RESISTANCES);
  if (!bindings) return Value("");
  const Value* binding = nullptr;
  for (const Value& row : bindings->as_list("QX_RESISTANCES")) {
    if (key(plat::at(row, dz::BindingRow::CALL), "binding call text") == call_key) {
      binding = &row;
      break;
    }
  }
  if (!binding) return Value("");
  const std::string& address = plat::at(*binding, dz::BindingRow::ADDRESS).as_str("binding address");
  const std::string addr = plat::upper(plat::trim(address));
  auto any = [](const Value&) { return true; };

  std::string text;
  const Value* goal = first_row(table_or_null(dz::sym::QX_ESGOAL), addr, any);
  if (goal) text += " Goal: " + plat::at(*goal, GoalRow::NAME).as_str("goal name");

  const Value* base = first_row(table_or_null(dz::sym::QX_ESRES), addr, any);
  if (base) {
    const double line = a[1].as_num("QX_ESMAP");
    const double rel = line - plat::at(*base, BaseLineRow::LINE).as_num("base line");
    if (goal) {
      const Value* step = first_row(table_or_null(dz::sym::QX_ESSTEP), addr, [rel](const Value& row) {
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
