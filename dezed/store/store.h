// The state and element store's procedures: switching the framework on,
// servers and their id counters, atoms, shells, subshells and electrons,
// vessels, reactions, the link level and the shared files.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/store/procs.def"
#include "dezed/store/shared_procs.def"
#undef DZ

}  // namespace dz
