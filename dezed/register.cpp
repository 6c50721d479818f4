#include "dezed/register.h"

#include "dezed/access/access.h"
#include "dezed/circuits/circuits.h"
#include "dezed/gateway/gateway.h"
#include "dezed/messaging/messaging.h"
#include "dezed/networks/networks.h"
#include "dezed/objects/objects.h"
#include "dezed/store/store.h"
#include "dezed/vdf/vdf.h"

namespace dz {

void register_procs() {
#define DZ(cname, regname) cname##_proc();
#include "dezed/procs.def"
#undef DZ
}

}  // namespace dz
