// Networks and event hooks: server kinds and the start-up by kind,
// networks and their members, and the event hooks.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/networks/procs.def"
#include "dezed/networks/hooks_procs.def"
#undef DZ

}  // namespace dz
