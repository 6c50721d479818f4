#include "dezed/register.h"

#include "dezed/access/access.h"
#include "dezed/circuits/circuits.h"
#include "dezed/gateway/gateway.h"
#include "dezed/messaging/messaging.h"
#include "dezed/networks/networks.h"
#include "dezed/objects/objects.h"
#include "dezed/store/store.h"
#include "dezed/upcalls.h"
#include "dezed/vdf/vdf.h"

namespace dz {

namespace {

// Each upcall calls the procedure through its registered entry (never its
// body), so a procedure registered anew under the name is the one called.
void set_upcalls() {
  Upcalls& u = upcalls;
  u.start_up_by_kind.fn = [] { return QX_SYSWORK(); };
  u.message_poll.fn = [] { return QX_CVSER(); };
  u.gateway_start.fn = [] { return QX_L3STARTUP(); };
  u.fill_connection.fn = [](const Value& name, const Value& k) { return QX_CONSET(name, k); };
  u.select.fn = [](const Value& level, const Value& name) { return QX_SELECT(level, name); };
  u.has_access_point.fn = [](const Value& name) { return QX_SSAP(name); };
  u.gateway_connect.fn = [] { return QX_L3CON(); };
  u.gateway_send_veto.fn = [](const Value& veto) { return QX_L3SV(veto); };
  u.gateway_send_data.fn = [](const Value& data) { return QX_L3SD(data); };
  u.gateway_disconnect.fn = [] { return QX_L3DIS(); };
}

}  // namespace

void register_procs() {
#define DZ(cname, regname) cname##_proc();
#include "dezed/procs.def"
#undef DZ
  set_upcalls();
}

}  // namespace dz
