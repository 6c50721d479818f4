#include "dezed/circuits/binding_index.h"

#include <unordered_map>
#include <vector>

#include "dezed/lookup.h"
#include "dezed/resets.h"
#include "dezed/rows.h"

namespace dz {

namespace binding_detail {
State g_state;
}  // namespace binding_detail

namespace {

using binding_detail::g_state;
using binding_detail::State;

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The first row of each server for one address.
struct Entry {
  double server;
  std::size_t row;  // 1-based
};

// The index; what the inline lookup tests is in g_state.
struct Index {
  State& st = g_state;
  Value table;  // held, so that its list cannot be freed and its memory reused
  std::unordered_map<std::string, std::vector<Entry>, KeyHash, std::equal_to<>> first;

  void reset(const Value& t) {
    table = t;
    st.table = t.list_rep();
    st.scanned = 0;
    st.usable = true;
    st.seen = st.watch.changes();
    ++st.stamp;
    first.clear();
  }
};

Index& index() {
  static Index* ix = new Index();
  return *ix;
}

// The binding fields the index reads, as positions in a row's items.
constexpr std::size_t kServerItem = BindingRow::SERVER - 1, kAddressItem = BindingRow::ADDRESS - 1;

// Brings the index up to the table: rebuilt after a change or for another
// list, extended by the rows appended since. Each row read gets its table
// slot, its server index and its address marked.
[[gnu::noinline]] void follow_change(Index& ix, const Value& table) {
  State& st = ix.st;
  if (table.list_rep() != st.table || st.watch.changes() != st.seen) ix.reset(table);
  auto& rows = table.list_rep()->items;
  if (st.scanned == rows.size()) return;
  ++st.stamp;
  if (!st.usable) {
    st.scanned = rows.size();
    return;
  }
  std::string key;
  for (; st.scanned < rows.size(); ++st.scanned) {
    const Value& row = rows[st.scanned];
    st.watch.mark_item(table, st.scanned + 1);
    if (!row.is_list() || row.list_rep()->items.size() <= kAddressItem) {
      st.usable = false;
      st.scanned = rows.size();
      return;
    }
    const auto& f = row.list_rep()->items;
    st.watch.mark_item(row, BindingRow::SERVER);
    st.watch.mark_item(row, BindingRow::ADDRESS);
    if (!f[kServerItem].is_number() || !f[kAddressItem].is_text()) {
      st.usable = false;
      st.scanned = rows.size();
      return;
    }
    normalize_address(f[kAddressItem].str(), key);
    auto& entries = ix.first[key];
    bool known = false;
    for (const Entry& e : entries) known = known || e.server == f[kServerItem].num();
    if (!known) entries.push_back(Entry{f[kServerItem].num(), st.scanned + 1});
  }
}

inline void follow(Index& ix, const Value& table) {
  if (!ix.st.holds(table)) [[unlikely]]
    follow_change(ix, table);
}

// The index's answer for `key` and `server`: the first matching row, or 0.
std::size_t indexed(const Index& ix, double server, std::string_view key) {
  auto it = ix.first.find(key);
  if (it == ix.first.end()) return 0;
  for (const Entry& e : it->second)
    if (e.server == server) return e.row;
  return 0;
}

}  // namespace

void normalize_address(std::string_view s, std::string& out) { normalize(s, kKey, out); }

std::size_t find_binding_by_scan(std::string_view key) {
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  std::string address;
  for (std::size_t i = 1; i <= plat::len(table); ++i) {
    const Value& row = plat::at(table, i);
    if (!plat::equals(plat::at(row, BindingRow::SERVER), as)) continue;
    normalize_address(plat::at(row, BindingRow::ADDRESS).as_str("resistance address"), address);
    if (address == key) return i;
  }
  return 0;
}

std::size_t find_binding(std::string_view key) {
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  if (!table.is_list() || !as.is_number()) return find_binding_by_scan(key);
  Index& ix = index();
  follow(ix, table);
  if (!ix.st.usable) return find_binding_by_scan(key);
  return indexed(ix, as.num(), key);
}

namespace {

// The row's call text: a row found (by the scan or the index) has at
// least three fields.
const Value* call_text_of(std::size_t row) {
  return row ? &plat::at(plat::at(tbl(sym::QX_RESISTANCES), row), BindingRow::CALL) : nullptr;
}

}  // namespace

AddressLookup binding_detail::lookup_afresh(const Value& address) {
  static std::string key;  // reused; not held across calls
  const plat::TextRep* rep = address.text_rep();
  std::size_t paren = rep->bytes.find('(');
  normalize_address(std::string_view(rep->bytes).substr(0, paren), key);
  const Value& table = tbl(sym::QX_RESISTANCES);
  const Value& as = active();
  std::size_t row = 0;
  if (!table.is_list() || !as.is_number()) {
    row = find_binding_by_scan(key);
  } else {
    Index& ix = index();
    follow(ix, table);
    if (!ix.st.usable) {
      row = find_binding_by_scan(key);
    } else {
      row = indexed(ix, as.num(), key);
      plat::TextMemo& m = rep->memo;
      m.stamp = ix.st.stamp;
      m.key = as.num();
      m.found = row;
      m.extra = paren;
    }
  }
  return {row, call_text_of(row), paren};
}

// A nil value is no list: the index then holds for no table. The stamp
// moves on, never back, so that no answer kept on an address text under an
// earlier stamp is taken again.
void reset_binding_index() { index().reset(Value()); }

}  // namespace dz
