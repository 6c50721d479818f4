// Virtual data files: definition and opening, records and search.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/vdf/procs.def"
#undef DZ

}  // namespace dz
