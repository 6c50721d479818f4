// The gateway client: its definition, access points, binding and wrappers,
// and the client's methods and main function.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/gateway/procs.def"
#undef DZ

}  // namespace dz
