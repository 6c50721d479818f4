#include "dezed/circuits/binding_index.h"

#include <unordered_map>
#include <vector>

namespace dz {

namespace binding_detail {
Seen g_seen;
}  // namespace binding_detail

namespace {

using binding_detail::Entry;
using binding_detail::g_seen;
using binding_detail::list_of;
using binding_detail::still_holds;

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The index; what it has seen of the table is in g_seen, where the inline
// lookup reads it.
struct Index {
  binding_detail::Seen& seen = g_seen;
  Value table;                // the list indexed (held, so that the identity
  Value first_row, last_row;  // checks cannot be fooled by reused memory)
  std::unordered_map<std::string, std::vector<Entry>, KeyHash, std::equal_to<>> first;

  void reset(const Value& t) {
    table = t;
    seen.table = list_of(t);
    seen.scanned = 0;
    seen.usable = true;
    first_row = last_row = Value();
    seen.first = seen.last = nullptr;
    ++seen.generation;
    first.clear();
  }
};

Index* g_index = nullptr;

inline Index& index() {
  if (!g_index) [[unlikely]]
    g_index = new Index();
  return *g_index;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Brings the index up to the table: rebuilt for another list, a shorter
// one or rows that moved, extended by the rows appended since.
[[gnu::noinline]] void follow_change(Index& ix, const Value& table) {
  binding_detail::Seen& seen = ix.seen;
  auto& rows = table.list_rep()->items;
  // Rows removed (also when others were appended since) show as a shorter
  // table or as another row at the first or last place scanned.
  auto same = [](const Value& a, const Value& b) {
    return a.is_list() && b.is_list() && a.list_rep() == b.list_rep();
  };
  bool moved = seen.usable && seen.scanned > 0 && rows.size() >= seen.scanned &&
               (!same(rows[0], ix.first_row) || !same(rows[seen.scanned - 1], ix.last_row));
  if (table.list_rep() != seen.table || rows.size() < seen.scanned || moved) ix.reset(table);
  if (!seen.usable) {
    seen.scanned = rows.size();
    return;
  }
  if (seen.scanned == rows.size()) return;
  ++seen.generation;
  if (seen.scanned == 0) {
    ix.first_row = rows[0];
    seen.first = list_of(rows[0]);
  }
  ix.last_row = rows.back();
  seen.last = list_of(rows.back());
  std::string key;
  for (; seen.scanned < rows.size(); ++seen.scanned) {
    const Value& row = rows[seen.scanned];
    if (!row.is_list() || row.list_rep()->items.size() < 3) {
      seen.usable = false;
      return;
    }
    const auto& f = row.list_rep()->items;
    if (!f[0].is_number() || !f[2].is_text()) {
      seen.usable = false;
      return;
    }
    normalize_address(f[2].str(), key);
    auto& entries = ix.first[key];
    bool known = false;
    for (const Entry& e : entries) known = known || e.server == f[0].num();
    if (!known) entries.push_back(Entry{f[0].num(), seen.scanned + 1, row, f[2]});
  }
}

// The same table as last time, as long, with the same first and last rows
// scanned, needs nothing: the common case, tested inline.
inline void follow(Index& ix, const Value& table) {
  const binding_detail::Seen& seen = ix.seen;
  const auto& rows = table.list_rep()->items;
  if (table.list_rep() == seen.table && rows.size() == seen.scanned &&
      (!seen.usable || seen.scanned == 0 ||
       (list_of(rows[0]) == seen.first && list_of(rows[seen.scanned - 1]) == seen.last))) [[likely]]
    return;
  follow_change(ix, table);
}

}  // namespace

void normalize_address(std::string_view s, std::string& out) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_ws(s[b])) ++b;
  while (e > b && s[e - 1] == ' ') --e;
  out.assign(s.data() + b, e - b);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::size_t find_binding_by_scan(std::string_view key) {
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  std::string address;
  for (std::size_t i = 1; i <= plat::len(table); ++i) {
    const Value& row = plat::at(table, static_cast<double>(i));
    if (!plat::equals(plat::at(row, 1), as)) continue;
    normalize_address(plat::at(row, 3).as_str("resistance address"), address);
    if (address == key) return i;
  }
  return 0;
}

namespace {

// The index's answer for `key`: the entry of the first matching row, or
// nullptr for none. Sets *stale when the entry no longer describes its row.
const Entry* indexed(Index& ix, const Value& table, double server, std::string_view key, bool* stale) {
  *stale = false;
  auto it = ix.first.find(key);
  if (it == ix.first.end()) return nullptr;
  for (const Entry& e : it->second) {
    if (e.server != server) continue;
    if (still_holds(e, table)) return &e;
    *stale = true;
    return nullptr;
  }
  return nullptr;
}

// A row was rewritten in place: the index starts afresh next time and this
// lookup scans.
std::size_t rescan(Index& ix, std::string_view key) {
  ix.reset(Value());
  return find_binding_by_scan(key);
}

}  // namespace

std::size_t find_binding(std::string_view key) {
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  if (!table.is_list() || !as.is_number()) return find_binding_by_scan(key);
  Index& ix = index();
  follow(ix, table);
  if (!ix.seen.usable) return find_binding_by_scan(key);
  bool stale = false;
  const Entry* e = indexed(ix, table, as.num(), key, &stale);
  if (stale) return rescan(ix, key);
  return e ? e->row : 0;
}

AddressLookup binding_detail::lookup_afresh(const Value& address) {
  static std::string key;  // reused; not held across calls
  const plat::TextRep* rep = address.text_rep();
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  std::size_t paren = rep->bytes.find('(');
  auto cut = [&] { normalize_address(std::string_view(rep->bytes).substr(0, paren), key); };
  if (!table.is_list() || !as.is_number()) {
    cut();
    return {find_binding(key), paren};  // the scan, raising where it must
  }
  Index& ix = index();
  follow(ix, table);
  // An answer kept for this very index and server is the answer the index
  // gives, checked against the table as an index hit is.
  plat::TextMemo& m = rep->memo;
  if (m.stamp == ix.seen.generation && m.key == as.num() && ix.seen.usable) {
    if (!m.found) return {0, paren};
    const Entry& e = *static_cast<const Entry*>(m.found);
    if (still_holds(e, table)) return {e.row, paren, &table.list_rep()->items[e.row - 1]};
  }
  cut();
  if (!ix.seen.usable) return {find_binding_by_scan(key), paren};
  bool stale = false;
  const Entry* e = indexed(ix, table, as.num(), key, &stale);
  if (stale) return {rescan(ix, key), paren};
  // Entries stay put while the generation does, so the pointer is sound
  // whenever the stamp matches.
  m.stamp = ix.seen.generation;
  m.key = as.num();
  m.found = e;
  m.extra = paren;
  return {e ? e->row : 0, paren};
}

std::size_t find_binding_for(const Value& address, std::string_view cut) {
  if (address.is_text()) return lookup_address(address).row;
  std::string key;
  normalize_address(cut, key);
  return find_binding(key);
}

}  // namespace dz
