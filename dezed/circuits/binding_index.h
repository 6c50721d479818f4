// Lookup of the binding that QX_CALLR calls.
//
// The lookup's result is the first row of QX_RESISTANCES whose server index
// equals QX_AS and whose address, trimmed and upper-cased, equals the
// searched one. To keep the cost of a call flat however many bindings
// there are, the first matching row per (server, address) is kept in an
// index over the table. The index marks, with its watch (platform/core/watch.h),
// the table's item slots and the server index and address of every row it
// has read; it holds while no change was counted since, the table is the
// same list and as long. Rows appended since are read on the next lookup;
// any other change (a field of a row written through any reference, a row
// replaced or removed) rebuilds it.
// A table the index cannot judge (a row of another shape, a server index
// that is not a number) is scanned row by row, which also raises exactly
// where the scan meets a bad row; so is any lookup while QX_AS is not a
// number.
//
// An address value called again and again (the run loop's addresses, an
// idle row's address) keeps the index's answer on its own text body, under
// the index's stamp: while the index holds and has not changed, such a call
// costs no trimming, upper-casing or hashing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dezed/common.h"
#include "dezed/rows.h"
#include "platform/core/value.h"
#include "platform/core/watch.h"

namespace dz {

// Trims (leading blanks, tabs, CR, LF; trailing blanks) and upper-cases
// `s` into `out`, reusing its storage (the lookup's kKey compare).
void normalize_address(std::string_view s, std::string& out);

// The row number of the binding for `key` (normalized), or 0 for none.
// Only the tests ask for it, to check the index against the scan.
std::size_t find_binding(std::string_view key);

// The binding of an address text as QX_CALLR looks it up: the row (0 for
// none) for the part before its first "(", its call text (the row's second
// field, in place; null for none), and where that "(" is (npos for none).
struct AddressLookup {
  std::size_t row;
  const plat::Value* call_text;
  std::size_t paren;
};
inline AddressLookup lookup_address(const plat::Value& address);  // `address` a text

// The plain scan in table order, with the same result.
std::size_t find_binding_by_scan(std::string_view key);

namespace binding_detail {

// What the inline lookup tests: the index holds for the table it reads.
struct State {
  plat::Watch watch;
  const plat::ListRep* table = nullptr;  // the list indexed (held by the index)
  std::size_t scanned = 0;               // rows read
  std::uint64_t seen = 0;                // watch.changes() when last brought up to date
  std::uint64_t stamp = 1;               // changes whenever the index does; never 0
  bool usable = false;                   // every row read has the indexable shape

  bool holds(const plat::Value& t) const {
    return t.list_rep() == table && watch.changes() == seen && t.list_rep()->items.size() == scanned;
  }
};
extern State g_state;

// Everything past a kept answer: brings the index up to the table, then
// looks up, trims, upper-cases, hashes and keeps the answer.
AddressLookup lookup_afresh(const plat::Value& address);

}  // namespace binding_detail

// Inline, as QX_CALLR pays for it at every call: an answer kept on the
// address under the stamp of an index that holds, for this server. The
// index holds, so the row it found is as it read it, a list of at least
// three fields, and its call text is read without the checks.
inline AddressLookup lookup_address(const plat::Value& address) {
  const plat::TextMemo& m = address.text_rep()->memo;
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  const binding_detail::State& st = binding_detail::g_state;
  if (m.stamp == st.stamp && table.is_list() && as.is_number() && m.key == as.num() && st.holds(table))
      [[likely]] {
    const plat::Value* text =
        m.found ? &table.list_rep()->items[m.found - 1].list_rep()->items[BindingRow::CALL - 1] : nullptr;
    return {m.found, text, m.extra};
  }
  return binding_detail::lookup_afresh(address);
}

}  // namespace dz
