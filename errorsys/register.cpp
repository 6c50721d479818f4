/*
 * Expands procs.def so that each entry becomes one cname_proc() call.
 */
#include "errorsys/errorsys.h"

namespace errorsys {

void register_procs() {
#define ES(cname, regname) cname##_proc();
#include "errorsys/procs.def"
#undef ES
}

}  // namespace errorsys
