// Server kinds and the start-up by kind.
//
// A server's type text decides what it does when it is fired on: kinds 1
// to 4 join the network being built, a network server creates its network
// and calls the network start functions, event servers register their
// event hooks and walk no circuits. The kind is worked out from the type
// text at every call; nothing stores it.
#include <array>
#include <string>

#include "dezed/lookup.h"
#include "dezed/networks/networks.h"
#include "dezed/resets.h"
#include "dezed/rows.h"

namespace dz {

namespace {

// Type texts by kind (kind n at index n - 1), compared as whole texts.
constexpr std::array<const char*, ServerKind::COUNT> kKinds = {
    "PROCEDURE", "CLASS", "SLAVE", "MASTER", "NETWORK", "CONNECTION", "DATA",
    "CODE", "VETO", "SUPER DATA", "SUPER CODE", "SUPER VETO", "KORVANT"};

using enum ServerKind::Kind;

int kind_of(const std::string& type) {
  std::string t = normalized(type, kKey);
  for (std::size_t i = 0; i < kKinds.size(); ++i)
    if (t == kKinds[i]) return static_cast<int>(i) + 1;
  return 0;
}

constexpr std::array<int, 4> kStartSlots = {NET_START1, NET_START2, NET_START3, NET_START4};

// Slots whose start function is running. A start function that fires a
// network server starts a nested start-up while its own slot still names
// it; the nested start-up skips that slot, so a start function never runs
// inside itself (which would recurse until the call depth gives out).
std::array<bool, 4> g_running{};

class RunningMark {
 public:
  explicit RunningMark(std::size_t i) : i_(i) { g_running[i_] = true; }
  ~RunningMark() { g_running[i_] = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  std::size_t i_;
};

// Each slot is read right before its turn, so a start function may set a
// later slot and have it called in this same start-up. Each function runs
// with the network server active, which is active again after it whatever
// the function left; the slot is cleared once its function has returned.
void call_start_functions() {
  for (std::size_t i = 0; i < kStartSlots.size(); ++i) {
    if (g_running[i]) continue;
    Value name = sysmem(kStartSlots[i]);  // held: the call may rewrite the slot
    if (plat::is_empty_value(name)) continue;  // not set
    Value network_server = active();
    {
      RunningMark mark(i);
      plat::call_bare_name(name);  // anything but a bare known name raises
    }
    active() = network_server;
    sysmem(kStartSlots[i]) = "";
  }
}

}  // namespace

Value QX_SERTYPE_body(plat::Args) {
  return static_cast<double>(kind_of(active_field(SRV_TYPE).as_str("server type")));
}

Value QX_SERNAME_body(plat::Args) {
  return normalized(active_field(SRV_NAME).as_str("server name"), kKey);
}

Value QX_SEREIGEN_body(plat::Args) { return active_field(SRV_EIGEN); }

// True lets the run loop go on to its passes; false (the event servers)
// ends the run at once.
Value QX_SYSWORK_body(plat::Args) {
  int kind = static_cast<int>(QX_SERTYPE().num());
  switch (kind) {
    case PROCEDURE:
    case CLASS:
    case SLAVE:
    case MASTER:
      QX_SASER(QX_SERNAME(), static_cast<double>(kind), QX_SEREIGEN());
      return true;
    case NETWORK:
      QX_SNEWNET();
      call_start_functions();
      return true;
    case DATA:
    case SUPER_DATA:
      QX_SRDATA();
      return false;
    case CODE:
    case SUPER_CODE:
      QX_SRCODE();
      return false;
    case VETO:
    case SUPER_VETO:
      QX_SRVETO();
      return false;
    case KORVANT:
      QX_SRDATA();
      QX_SRCODE();
      QX_SRVETO();
      return false;
    default:  // CONNECTION and any other type text
      return true;
  }
}

// The setters store the name as it comes; the next network server's
// start-up tests it.
Value QX_SETDS_body(plat::Args a) { sysmem(NET_START1) = a[0]; return Value(); }
Value QX_SETCS_body(plat::Args a) { sysmem(NET_START2) = a[0]; return Value(); }
Value QX_SETVS_body(plat::Args a) { sysmem(NET_START3) = a[0]; return Value(); }
Value QX_SETQX_body(plat::Args a) { sysmem(NET_START4) = a[0]; return Value(); }

void reset_start_marks() { g_running = {}; }

}  // namespace dz
