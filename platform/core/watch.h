// Change tracking for what is derived from lists: an index over a table, a
// memo of rows or addresses.
//
// A Watch is one of a few channels. The derived lookup marks every item
// slot whose contents its answers depend on (a table's item slots, chosen
// fields of each row), and with it the list that holds the slot; from then
// on each change counts one change on the channel: a value assigned into a
// marked slot through any reference, a value moved out of it, an exchange,
// an edit of a marked list (edit_items, remove_at, resize), the freeing of
// a marked list.
// Appending to a list changes none of its slots: a lookup sees the rows
// appended to a table it read as the table being longer. (A list that grows
// past the room it has moves its slots, which counts: a lookup then reads
// the table afresh, once per doubling of its length.)
//
// So a lookup that noted changes() and the length of its table when it last
// read them answers exactly what a fresh walk answers while both are the
// same and the table is the same list. The cost on every path is one test
// of a byte on an assignment or a move; marks stay on their slots until the
// slots go, and a mark that outlives its use only counts changes no one
// waits for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/value.h"

namespace plat {

namespace detail {
inline constexpr unsigned kWatchChannels = 8;
extern std::uint64_t g_watch_changes[kWatchChannels];
}  // namespace detail

class Watch {
 public:
  // Takes a free channel; at most kWatchChannels watches live at once.
  Watch();
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Changes counted on this channel so far (never decreases).
  std::uint64_t changes() const noexcept { return detail::g_watch_changes[channel_]; }

  // Marks the list (its edits and its freeing) and, when `with_items`,
  // every item slot it holds now.
  void mark_list(const Value& list, bool with_items) const noexcept;
  // Marks item `i` (1-based) of `list`, when the list has it, and the list.
  void mark_item(const Value& list, std::size_t i) const noexcept {
    if (!list.is_list()) return;
    ListRep* rep = list.list_rep();
    rep->watch |= bit_;
    if (i >= 1 && i <= rep->items.size()) rep->items[i - 1].watch_ |= bit_;
  }

 private:
  unsigned channel_;
  std::uint8_t bit_;
};

}  // namespace plat
