// Resistance bindings: an address bound to a call text for a server, and
// the call of an address, the framework's one road into application code.
#include <string>

#include "dezed/circuits/binding_index.h"
#include "dezed/circuits/circuits.h"
#include "dezed/lookup.h"
#include "dezed/rows.h"
#include "dezed/store/trace.h"
#include "platform/core/eval.h"
#include "platform/dbf/dbf.h"

namespace dz {

namespace {

// While the run loop polls the message file, calls into application code
// find the application's own table and record current again.
[[gnu::noinline]] void reselect_saved_table() {
  const Value& alias = sysmem(SAVED_ALIAS);
  if (plat::is_empty_value(alias)) return;
  plat::dbf::select_alias(alias.as_str("saved alias"));
  plat::dbf::go_to(static_cast<long>(sysmem(SAVED_RECNO).as_num("saved record number")));
}

// The argument list replaces the call text's last two characters (its
// "()"). A text shorter than two characters is replaced whole, so nothing
// outside the text is ever read or written. Kept apart from QX_CALLR, whose
// common call has no argument list.
[[gnu::noinline]] Value call_with_arguments(const Value& call_text, std::string_view args) {
  const std::string& text = call_text.as_str("call text");
  std::string called = text.size() >= 2 ? text.substr(0, text.size() - 2) : std::string();
  called += plat::rtrim_blanks(args);
  return plat::eval(std::string_view(called));
}

inline void reselect_application_table() {
  if (sysmem(IN_POLL).as_log("IN_POLL")) [[unlikely]]
    reselect_saved_table();
}

}  // namespace

Value QX_NEWR_body(plat::Args a) {
  // No test for an earlier binding of the address or for an active server.
  Value row = Value::list_of({active(), a[0], a[1]});
  plat::append(tbl(sym::QX_RESISTANCES), row);
  if (trace::visible())
    trace::show(" Creating New RESISTANCE...",
                {{" FUNCTION NAME                : ", plat::at(row, BindingRow::CALL), trace::Kind::Text},
                 {" RESISTANCE ADDRESS           : ", plat::at(row, BindingRow::ADDRESS), trace::Kind::Text}});
  return Value();
}

Value QX_GRFUNC_body(plat::Args a) {
  reselect_application_table();
  // The active server's first binding of the address, upper-cased whole
  // texts: nothing trimmed, nothing cut at "(".
  Needle address(a[0], kUpperWhole, "QX_GRFUNC", "resistance address");
  std::size_t row = find_row(
      {.table = sym::QX_RESISTANCES, .server = &active(), .name = &address, .name_field = BindingRow::ADDRESS});
  return row ? plat::at(plat::at(tbl(sym::QX_RESISTANCES), row), BindingRow::CALL) : Value();
}

Value QX_CALLR_body(plat::Args a) {
  reselect_application_table();
  // The argument list runs from the first "(" to the end; the address is
  // what comes before it.
  const Value& given = a[0];
  std::string_view address = given.as_str("QX_CALLR");
  AddressLookup found = lookup_address(given);
  if (found.row == 0) return Value();
  std::string_view args =
      found.paren == std::string_view::npos ? std::string_view() : address.substr(found.paren);
  // The call text is read in place: eval holds the text before it runs
  // anything, so the called code may replace the row.
  if (args.empty()) return plat::eval(*found.call_text);  // keeps the parse on the stored text
  return call_with_arguments(*found.call_text, args);
}

}  // namespace dz
