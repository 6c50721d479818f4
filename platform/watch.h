// Change tracking for what is derived from lists: an index over a table, a
// memo of rows or addresses.
//
// A Watch is one of a few channels. The derived lookup marks every slot
// whose contents its answers depend on (a table's item slots, chosen fields
// of each row) and every list whose edit_items() must count; from then on
// each change of a marked slot counts one change on the channel: a value
// assigned into it through any reference, a value moved out of it, the slot
// itself going (its row removed, its list shrunk or freed), an exchange.
// Appending to a list changes none of its slots: a lookup sees the rows
// appended to a table it read as the table being longer. (A list that grows
// past the room it has moves its slots, which counts: a lookup then reads
// the table afresh, once per doubling of its length.)
//
// So a lookup that noted changes() and the length of its table when it last
// read them answers exactly what a fresh walk answers while both are the
// same and the table is the same list. The cost on every path is one test
// of a byte on assignment, move and destruction; marks stay on their slots
// until the slots go, and a mark that outlives its use only counts changes
// no one waits for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/value.h"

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

  // Marks one slot: a value's own storage, inside a list or not.
  void mark(Value& slot) const noexcept { slot.watch_ |= bit_; }
  // Marks the list's own edits (edit_items, remove_at, resize) and, when
  // `with_items`, every item slot it holds now.
  void mark_list(const Value& list, bool with_items) const noexcept;
  // Marks item `i` (1-based) of `list`, when the list has it.
  void mark_item(const Value& list, std::size_t i) const noexcept {
    if (list.is_list() && i >= 1 && i <= list.list_rep()->items.size()) mark(list.list_rep()->items[i - 1]);
  }

 private:
  unsigned channel_;
  std::uint8_t bit_;
};

}  // namespace plat
