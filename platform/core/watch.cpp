#include "platform/core/watch.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace detail {

std::uint64_t g_watch_changes[kWatchChannels];

void watched_change(std::uint8_t channels) noexcept {
  for (unsigned c = channels; c != 0; c &= c - 1) ++g_watch_changes[__builtin_ctz(c)];
}

}  // namespace detail

namespace {
std::uint8_t g_channels_taken = 0;
}  // namespace

Watch::Watch() {
  unsigned c = 0;
  while (c < detail::kWatchChannels && (g_channels_taken & (1u << c))) ++c;
  if (c == detail::kWatchChannels) {
    std::fputs("internal error: more than 8 watches\n", stderr);
    std::abort();
  }
  channel_ = c;
  bit_ = static_cast<std::uint8_t>(1u << c);
  g_channels_taken |= bit_;
  // Marks left by an earlier holder of the channel may still count: the
  // new holder notes changes() before it relies on anything.
}

Watch::~Watch() { g_channels_taken &= static_cast<std::uint8_t>(~bit_); }

void Watch::mark_list(const Value& list, bool with_items) const noexcept {
  if (!list.is_list()) return;
  ListRep* rep = list.list_rep();
  rep->watch |= bit_;
  if (with_items)
    for (Value& v : rep->items) v.watch_ |= bit_;
}

}  // namespace plat
