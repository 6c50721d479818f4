// Calls from a subsystem into one built on it. The subsystems build on one
// another in this order: store, circuits, access, vdf, messaging, networks,
// objects, gateway; a call down the order is a plain call of the
// procedure, a call up it goes through this table. register_procs sets
// each entry to a call of the later subsystem's procedure through its
// registered entry, so the call runs in the procedure's own frame and
// reaches whatever is registered under the name at that moment.
#pragma once

#include "dezed/common.h"

namespace dz {

// Raises as a call of a name that no procedure is registered under.
[[noreturn]] void upcall_not_set(const char* name);

template <class... A>
struct Upcall {
  const char* name;  // the procedure it stands for
  Value (*fn)(const A&...) = nullptr;

  Value operator()(const A&... a) const {
    if (!fn) [[unlikely]]
      upcall_not_set(name);
    return fn(a...);
  }
};

struct Upcalls {
  // The run loop (circuits): the start-up by server kind (networks) and the
  // message file poll (messaging).
  Upcall<> start_up_by_kind{"QX_SYSWORK"};
  Upcall<> message_poll{"QX_CVSER"};
  // QX_SVSL at link level 3 (store) starts the gateway client.
  Upcall<> gateway_start{"QX_L3STARTUP"};
  // The structure calls in connection mode (store) fill a field of the
  // connection being defined (messaging): name, k.
  Upcall<Value, Value> fill_connection{"QX_CONSET"};
  // QX_SAA (store) selects the vessel member as the current atom (access):
  // level, name.
  Upcall<Value, Value> select{"QX_SELECT"};
  // The sends (messaging) ask whether a target has an access point and hand
  // over to the gateway client's wrappers.
  Upcall<Value> has_access_point{"QX_SSAP"};
  Upcall<> gateway_connect{"QX_L3CON"};
  Upcall<Value> gateway_send_veto{"QX_L3SV"};
  Upcall<Value> gateway_send_data{"QX_L3SD"};
  Upcall<> gateway_disconnect{"QX_L3DIS"};
};

inline constinit Upcalls upcalls;

}  // namespace dz
