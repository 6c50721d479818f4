// The object layer: classes and objects, attribute and method lists, and
// member paths.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/objects/procs.def"
#undef DZ

}  // namespace dz
