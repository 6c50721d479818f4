// Server messaging: veto, channel and connection definitions, the current
// connection, connecting and sending, the receiving side and the message
// file poll.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/messaging/procs.def"
#include "dezed/messaging/send_procs.def"
#include "dezed/messaging/recv_procs.def"
#undef DZ

}  // namespace dz
