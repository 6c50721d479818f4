// Lookup of the binding that QX_CALLR calls.
//
// The lookup's result is the first row of QX_RESISTANCES whose server index
// equals QX_AS and whose address, trimmed and upper-cased, equals the
// searched one. To keep the cost of a call flat however many bindings
// there are, the first matching row per (server, address) is kept in an
// index that follows the table: it is rebuilt when the table is replaced,
// shrinks or its first or last row moved, extended when rows were appended,
// and every hit is checked against the row it names (same row, same server,
// same address text).
// A table the index cannot judge (a row of another shape, a server index
// or an active server that is not a number) is scanned row by row, which
// also raises exactly where the scan meets a bad row.
//
// What the index cannot see is a row rewritten in place (a field assigned
// by the application) other than the row a lookup hits: such a row is
// taken into account when the table is next rebuilt (replaced, shrunk, or
// after a hit on a rewritten row).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/value.h"

namespace dz {

// Trims (leading blanks, tabs, CR, LF; trailing blanks) and upper-cases
// `s` into `out`, reusing its storage.
void normalize_address(std::string_view s, std::string& out);

// The row number of the binding for `key` (normalized), or 0 for none.
std::size_t find_binding(std::string_view key);

// The same for the address text `address` whose part before any "(" is
// `cut`; the answer is remembered per address text while the index stays
// the same.
std::size_t find_binding_for(const plat::Value& address, std::string_view cut);

// The plain scan in table order, with the same result.
std::size_t find_binding_by_scan(std::string_view key);

}  // namespace dz
