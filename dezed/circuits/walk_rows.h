// The rows of QX_CIRCUITS, QX_BRANCHES and QX_RES that the run loop's walks
// handle: those whose first n fields equal a key (the server index, then
// the circuit id, then the branch id), as the walk's own tests
// (plat::equals, field by field, stopping at the first that differs) find
// them.
//
// A walk tests every row of its table; with many circuits, branches or
// resistances most rows are another's. The rows of each key are kept, found
// in one pass over the table, and the table's item slots and the key fields
// of every row read are marked with a watch (platform/core/watch.h): the rows
// kept hold while no change was counted, the table is the same list, and
// rows appended since are read on the next question. Where a row's tests
// would raise (a row too short or not a list, a field of another type) the
// kept rows end there, and the walk tests that row itself.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "dezed/common.h"
#include "platform/core/watch.h"

namespace dz {

class WalkRows {
 public:
  explicit WalkRows(std::size_t key_fields) : n_(key_fields) {}

  // Where one walk stands in the rows of its key, so that the next question
  // of the same walk costs a few compares; a hint from before a change is
  // only a hint, and the answer is found afresh.
  struct Hint {
    std::uint64_t epoch = 0;
    std::size_t entry = 0;
    std::size_t pos = 0;  // index into the entry's rows
  };

  // The first row from `from` on (1-based) whose key fields equal `key`
  // (n values): len + 1 when no row of the table's current length len
  // does; nothing when the walk must test row `from` itself.
  // Inline, as the walk asks before every row: the kept entry of the same
  // key while nothing changed and nothing was appended.
  std::optional<std::size_t> next(const Value& table, const Value* const* key, std::size_t from, Hint& hint) {
    if (hint.epoch == epoch_ && table.is_list() && table.list_rep() == rep_ && watch_.changes() == seen_)
        [[likely]] {
      const Entry& e = entries_[hint.entry];
      if (e.scanned == table.list_rep()->items.size() && same_key(e, key)) [[likely]] {
        // The walk goes on from the row it asked for last, or the one after.
        const auto& rows = e.rows;
        std::size_t p = hint.pos;
        if (p < rows.size() && rows[p] < from) ++p;
        if (p < rows.size() && rows[p] >= from && (p == 0 || rows[p - 1] < from) && (!e.bad || e.bad > rows[p]))
            [[likely]] {
          hint.pos = p;
          return rows[p];
        }
      }
    }
    return next_afresh(table, key, from, hint);
  }
  // The last row from `from` down whose key fields equal `key`: 0 when
  // none does; nothing when the walk must test row `from` itself (also
  // when the table holds fewer than `from` rows).
  std::optional<std::size_t> prev(const Value& table, const Value* const* key, std::size_t from, Hint& hint);

 private:
  struct Entry {
    std::vector<Value> key;
    std::vector<std::size_t> rows;  // ascending
    std::size_t scanned = 0;
    std::size_t bad = 0;  // the first row whose tests raise; 0 for none
  };
  // The entry of `key`, read up to the table's length; null where the key
  // cannot be kept (a value that never equals itself).
  Entry* entry(const Value& table, const Value* const* key, Hint& hint);
  std::optional<std::size_t> next_afresh(const Value& table, const Value* const* key, std::size_t from,
                                         Hint& hint);
  bool same_key(const Entry& e, const Value* const* key) const {
    for (std::size_t i = 0; i < n_; ++i) {
      const Value& a = e.key[i];
      const Value& b = *key[i];
      if (a.is_number() && b.is_number() ? a.num() != b.num() : !a.identical(b)) return false;
    }
    return true;
  }
  void read_rows(Entry& e, const Value& table);

  std::size_t n_;
  plat::Watch& watch_ = shared_watch();
  std::uint64_t seen_ = 0;
  std::uint64_t epoch_ = 1;  // changes whenever the entries are dropped
  Value table_;  // held, so that its list cannot be freed and its memory reused
  const plat::ListRep* rep_ = nullptr;
  std::vector<Entry> entries_;

  static plat::Watch& shared_watch();
};

}  // namespace dz
