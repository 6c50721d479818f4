// Lookup of the binding that QX_CALLR calls.
//
// The lookup's result is the first row of QX_RESISTANCES whose server index
// equals QX_AS and whose address, trimmed and upper-cased, equals the
// searched one. To keep the cost of a call flat however many bindings
// there are, the first matching row per (server, address) is kept in an
// index that follows the table: it is rebuilt when the table is replaced,
// shrinks or its first or last row moved, extended when rows were appended,
// and every hit is checked against the row it names (same row, same server,
// same address text, or an equal one).
// A table the index cannot judge (a row of another shape, a server index
// or an active server that is not a number) is scanned row by row, which
// also raises exactly where the scan meets a bad row.
//
// What the index cannot see is a row rewritten in place (a field assigned
// by the application) other than the row a lookup hits: such a row is
// taken into account when the table is next rebuilt (replaced, shrunk, or
// after a hit on a rewritten row).
//
// An address value called again and again (the run loop's addresses, an
// idle row's address) keeps the index's answer on its own text body, valid
// while the index stays the same generation: such a call costs no trimming,
// upper-casing or hashing, only the checks that the table is unchanged and
// that the row still holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dezed/common.h"
#include "platform/value.h"

namespace dz {

// Trims (leading blanks, tabs, CR, LF; trailing blanks) and upper-cases
// `s` into `out`, reusing its storage.
void normalize_address(std::string_view s, std::string& out);

// The row number of the binding for `key` (normalized), or 0 for none.
std::size_t find_binding(std::string_view key);

// The binding of an address text as QX_CALLR looks it up: the row (0 for
// none) for the part before its first "(", and where that "(" is
// (npos for none).
struct AddressLookup {
  std::size_t row;
  std::size_t paren;
  // The binding row itself when a kept answer was checked against it (valid
  // until the table changes), else null.
  const plat::Value* row_value = nullptr;
};
inline AddressLookup lookup_address(const plat::Value& address);  // `address` a text

// The row alone, for the address `address` whose part before any "(" is
// `cut` (any value: a non-text is looked up by `cut` without a memo).
std::size_t find_binding_for(const plat::Value& address, std::string_view cut);

// The plain scan in table order, with the same result.
std::size_t find_binding_by_scan(std::string_view key);

namespace binding_detail {

// One index entry: the first row of one server for one address.
struct Entry {
  double server;
  std::size_t row;         // 1-based
  plat::Value row_v;       // held so that the identity checks cannot be fooled
  plat::Value address_v;   // by a freed row or text whose memory was reused
};

// What the index has seen of the table, for the inline test that nothing
// changed: the list, how many rows it scanned, its first and last rows
// scanned (null for none), and whether every row had the indexable shape.
// `generation` changes whenever the index does, and is never 0.
struct Seen {
  const plat::ListRep* table = nullptr;
  const plat::ListRep* first = nullptr;
  const plat::ListRep* last = nullptr;
  std::size_t scanned = 0;
  std::uint64_t generation = 1;
  bool usable = true;
};
extern Seen g_seen;

inline const plat::ListRep* list_of(const plat::Value& v) { return v.is_list() ? v.list_rep() : nullptr; }

// The entry still describes its row: the same row list, server and text.
inline bool still_holds(const Entry& e, const plat::Value& table) {
  const auto& rows = table.list_rep()->items;
  if (e.row > rows.size()) return false;
  const plat::Value& row = rows[e.row - 1];
  if (!row.is_list() || row.list_rep() != e.row_v.list_rep()) return false;
  const auto& f = row.list_rep()->items;
  // An equal text written over the address leaves the row's match as it was.
  return f.size() >= 3 && f[0].is_number() && f[0].num() == e.server && f[2].is_text() &&
         (f[2].text_rep() == e.address_v.text_rep() || f[2].str() == e.address_v.str());
}

// Everything past a kept answer that still holds: brings the index up to
// the table, then looks up, trims, upper-cases, hashes and keeps the answer.
AddressLookup lookup_afresh(const plat::Value& address);

}  // namespace binding_detail

// Inline, as QX_CALLR pays for it at every call: an answer kept on the
// address for this very index generation and server, with the index
// having nothing to follow (the same table, as long, with the same first
// and last rows), is the answer the index gives; it is checked against the
// row as every index hit is.
inline AddressLookup lookup_address(const plat::Value& address) {
  using namespace binding_detail;
  const plat::TextMemo& m = address.text_rep()->memo;
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  const Seen& seen = g_seen;
  if (table.is_list() && as.is_number() && m.stamp == seen.generation && m.key == as.num() &&
      seen.usable) [[likely]] {
    const auto& rows = table.list_rep()->items;
    if (table.list_rep() == seen.table && rows.size() == seen.scanned &&
        (seen.scanned == 0 ||
         (list_of(rows[0]) == seen.first && list_of(rows[seen.scanned - 1]) == seen.last))) [[likely]] {
      if (!m.found) return {0, m.extra};
      const Entry& e = *static_cast<const Entry*>(m.found);
      if (still_holds(e, table)) [[likely]]
        return {e.row, m.extra, &rows[e.row - 1]};
    }
  }
  return lookup_afresh(address);
}

}  // namespace dz
