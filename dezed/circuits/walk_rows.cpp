#include "dezed/circuits/walk_rows.h"

#include <algorithm>

namespace dz {

namespace {

constexpr std::size_t kMaxKeys = 1024;

// A key value that always equals itself (a number that is not NaN, or any
// other value), so that an entry can be found again by it.
bool keepable(const Value& v) { return !v.is_number() || v.num() == v.num(); }

enum class RowKind { Match, Other, Raises };

// What the walk's tests give for `row`, found without raising: the same
// reads in the same order as plat::equals(plat::at(row, f), key[f - 1])
// for f = 1 .. n, stopping at the first that is false.
RowKind classify(const Value& row, const Value* key, std::size_t n) {
  if (!row.is_list()) return RowKind::Raises;
  const auto& f = row.list_rep()->items;
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= f.size()) return RowKind::Raises;
    switch (plat::equality(f[i], key[i])) {
      case plat::Equality::Equal: continue;
      case plat::Equality::Different: return RowKind::Other;
      case plat::Equality::Raises: return RowKind::Raises;
    }
  }
  return RowKind::Match;
}

}  // namespace

plat::Watch& WalkRows::shared_watch() {
  static plat::Watch* w = new plat::Watch();
  return *w;
}

// Reads the rows appended since the entry last read the table.
void WalkRows::read_rows(Entry& e, const Value& table) {
  const auto& rows = table.list_rep()->items;
  for (; e.scanned < rows.size(); ++e.scanned) {
    if (e.bad) continue;
    const Value& row = rows[e.scanned];
    watch_.mark_item(table, e.scanned + 1);
    for (std::size_t i = 1; i <= n_; ++i) watch_.mark_item(row, i);
    switch (classify(row, e.key.data(), n_)) {
      case RowKind::Match: e.rows.push_back(e.scanned + 1); break;
      case RowKind::Other: break;
      case RowKind::Raises: e.bad = e.scanned + 1; break;
    }
  }
}

WalkRows::Entry* WalkRows::entry(const Value& table, const Value* const* key, Hint& hint) {
  if (table.list_rep() != rep_ || watch_.changes() != seen_) [[unlikely]] {
    table_ = table;  // may let marked slots go: changes are noted after it
    rep_ = table.list_rep();
    entries_.clear();
    ++epoch_;
    seen_ = watch_.changes();
  }
  Entry* e = nullptr;
  if (hint.epoch == epoch_ && same_key(entries_[hint.entry], key)) [[likely]] {
    e = &entries_[hint.entry];
  } else {
    hint = Hint{epoch_, 0, 0};
    for (std::size_t i = 0; i < entries_.size() && !e; ++i)
      if (same_key(entries_[i], key)) {
        e = &entries_[i];
        hint.entry = i;
      }
    if (!e) {
      for (std::size_t i = 0; i < n_; ++i)
        if (!keepable(*key[i])) return nullptr;
      if (entries_.size() >= kMaxKeys) {
        entries_.clear();
        hint.epoch = ++epoch_;
      }
      Entry fresh;
      for (std::size_t i = 0; i < n_; ++i) fresh.key.push_back(*key[i]);
      entries_.push_back(std::move(fresh));
      hint.entry = entries_.size() - 1;
      e = &entries_.back();
    }
    hint.pos = 0;
  }
  if (e->scanned != table.list_rep()->items.size()) read_rows(*e, table);
  return e;
}

std::optional<std::size_t> WalkRows::next_afresh(const Value& table, const Value* const* key, std::size_t from,
                                                  Hint& hint) {
  if (!table.is_list()) return std::nullopt;
  const Entry* e = entry(table, key, hint);
  if (!e) return std::nullopt;
  const auto& rows = e->rows;
  if (hint.pos > rows.size()) hint.pos = 0;
  while (hint.pos > 0 && rows[hint.pos - 1] >= from) --hint.pos;  // a hint from further on
  while (hint.pos < rows.size() && rows[hint.pos] < from) ++hint.pos;
  std::size_t found = hint.pos < rows.size() ? rows[hint.pos] : e->scanned + 1;
  if (e->bad && e->bad <= found) return std::nullopt;  // the walk meets the bad row first
  return found;
}

std::optional<std::size_t> WalkRows::prev(const Value& table, const Value* const* key, std::size_t from,
                                           Hint& hint) {
  if (!table.is_list() || from > table.list_rep()->items.size()) return std::nullopt;
  const Entry* e = entry(table, key, hint);
  if (!e) return std::nullopt;
  if (e->bad && e->bad <= from) return std::nullopt;  // a bad row lies on the way down
  // hint.pos counts the rows at or below `from`.
  const auto& rows = e->rows;
  if (hint.pos > rows.size() || hint.pos == 0) hint.pos = rows.size();
  while (hint.pos < rows.size() && rows[hint.pos] <= from) ++hint.pos;
  while (hint.pos > 0 && rows[hint.pos - 1] > from) --hint.pos;
  return hint.pos > 0 ? rows[hint.pos - 1] : 0;
}

}  // namespace dz
