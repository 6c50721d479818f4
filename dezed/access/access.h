// Subshell data access: selection, loading and saving of subshells, the
// electron cursor, stack and queue, element lists, domains and marks, and
// copying and moving electrons.
#pragma once

#include "dezed/common.h"
#include "platform/core/proc.h"

namespace dz {

#define DZ(cname, regname) PLAT_PROC(cname, regname)
#include "dezed/access/procs.def"
#include "dezed/access/lists_procs.def"
#undef DZ

}  // namespace dz
