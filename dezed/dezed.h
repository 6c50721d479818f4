// DEZED: the framework's procedures and tables.
//
// Every procedure is registered under its name and callable from C++ as
// dz::NAME(args...) with positional values; each subsystem lists its
// procedures once in its procs.def.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/procs.def"
#undef DZ

// Registers every framework procedure (the framework module's link step).
void register_procs();

}  // namespace dz
