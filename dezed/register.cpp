#include "dezed/dezed.h"

namespace dz {

void register_procs() {
#define DZ(cname, regname) cname##_proc();
#include "dezed/procs.def"
#undef DZ
}

}  // namespace dz
