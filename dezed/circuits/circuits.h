// The circuit engine's procedures: circuit, branch and resistance
// definitions, resistance bindings and calls, the run loop and run control,
// the working circuit and branch, and the idle resistances.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/circuits/procs.def"
#include "dezed/circuits/run_procs.def"
#undef DZ

}  // namespace dz
