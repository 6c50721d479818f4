#include "dezed/circuits/binding_index.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "dezed/common.h"

namespace dz {

namespace {

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Entry {
  double server;
  std::size_t row;  // 1-based
  Value row_v;      // held so that the identity checks cannot be fooled
  Value address_v;  // by a freed row or text whose memory was reused
};

struct Index {
  Value table;               // the list indexed (held for the same reason)
  std::size_t scanned = 0;   // rows looked at so far
  bool usable = true;        // every scanned row has the indexable shape
  Value first_row, last_row;  // the first and last rows scanned (held)
  std::uint64_t generation = 0;  // changes whenever the index does
  std::unordered_map<std::string, std::vector<Entry>, KeyHash, std::equal_to<>> first;

  void reset(const Value& t) {
    table = t;
    scanned = 0;
    usable = true;
    first_row = last_row = Value();
    ++generation;
    first.clear();
  }
};

// Answers remembered per address text (by its shared body), valid while the
// index has not changed: the run loop and the application call the same
// address values again and again.
struct Memo {
  Value address;  // held, so its body cannot be reused for another text
  double server = 0;
  std::uint64_t generation = 0;
  bool found = false;
  Entry entry{};
};
constexpr std::size_t kMemoSlots = 64;

Memo& memo_slot(const plat::TextRep* rep) {
  static auto* memo = new Memo[kMemoSlots];
  return memo[(reinterpret_cast<std::uintptr_t>(rep) >> 4) % kMemoSlots];
}

Index& index() {
  static auto* ix = new Index();
  return *ix;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Brings the index up to the table: rebuilt for another list, a shorter
// one or rows that moved, extended by the rows appended since.
void follow(Index& ix, const Value& table) {
  auto& rows = table.list_rep()->items;
  // Rows removed (also when others were appended since) show as a shorter
  // table or as another row at the first or last place scanned.
  auto same = [](const Value& a, const Value& b) {
    return a.is_list() && b.is_list() && a.list_rep() == b.list_rep();
  };
  bool moved = ix.usable && ix.scanned > 0 && rows.size() >= ix.scanned &&
               (!same(rows[0], ix.first_row) || !same(rows[ix.scanned - 1], ix.last_row));
  if (!ix.table.is_list() || table.list_rep() != ix.table.list_rep() || rows.size() < ix.scanned || moved)
    ix.reset(table);
  if (!ix.usable) {
    ix.scanned = rows.size();
    return;
  }
  if (ix.scanned == rows.size()) return;
  ++ix.generation;
  if (ix.scanned == 0) ix.first_row = rows[0];
  ix.last_row = rows.back();
  std::string key;
  for (; ix.scanned < rows.size(); ++ix.scanned) {
    const Value& row = rows[ix.scanned];
    if (!row.is_list() || row.list_rep()->items.size() < 3) {
      ix.usable = false;
      return;
    }
    const auto& f = row.list_rep()->items;
    if (!f[0].is_number() || !f[2].is_text()) {
      ix.usable = false;
      return;
    }
    normalize_address(f[2].str(), key);
    auto& entries = ix.first[key];
    bool known = false;
    for (const Entry& e : entries) known = known || e.server == f[0].num();
    if (!known) entries.push_back(Entry{f[0].num(), ix.scanned + 1, row, f[2]});
  }
}

// The entry still describes its row: the same row list, server and text.
bool still_holds(const Entry& e, const Value& table) {
  const auto& rows = table.list_rep()->items;
  if (e.row > rows.size()) return false;
  const Value& row = rows[e.row - 1];
  if (!row.is_list() || row.list_rep() != e.row_v.list_rep()) return false;
  const auto& f = row.list_rep()->items;
  return f.size() >= 3 && f[0].is_number() && f[0].num() == e.server && f[2].is_text() &&
         f[2].text_rep() == e.address_v.text_rep();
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
  if (!ix.usable) return find_binding_by_scan(key);
  bool stale = false;
  const Entry* e = indexed(ix, table, as.num(), key, &stale);
  if (stale) return rescan(ix, key);
  return e ? e->row : 0;
}

std::size_t find_binding_for(const Value& address, std::string_view cut) {
  static std::string key;  // reused; not held across calls
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  if (!table.is_list() || !as.is_number() || !address.is_text()) {
    normalize_address(cut, key);
    return find_binding(key);
  }
  Index& ix = index();
  follow(ix, table);
  if (!ix.usable) {
    normalize_address(cut, key);
    return find_binding_by_scan(key);
  }
  Memo& m = memo_slot(address.text_rep());
  if (m.address.is_text() && m.address.text_rep() == address.text_rep() && m.server == as.num() &&
      m.generation == ix.generation) {
    if (!m.found) return 0;
    if (still_holds(m.entry, table)) return m.entry.row;
    normalize_address(cut, key);
    return rescan(ix, key);
  }
  normalize_address(cut, key);
  bool stale = false;
  const Entry* e = indexed(ix, table, as.num(), key, &stale);
  if (stale) return rescan(ix, key);
  m.address = address;
  m.server = as.num();
  m.generation = ix.generation;
  m.found = e != nullptr;
  m.entry = e ? *e : Entry{};
  return e ? e->row : 0;
}

}  // namespace dz
