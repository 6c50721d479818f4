// Registration of a new server in the shared server register ("QX1.DBF"),
// done by QX_NEWSERVER at link level 2.
#pragma once

#include "platform/value.h"

namespace dz {

// Opens the shared register, appends one record {name, type, eigenvalue}
// under the file lock, commits, unlocks and closes it; a refused lock
// prints "Lock Process Failed" and registers nothing.
void register_server_shared(const plat::Value& name, const plat::Value& type,
                            const plat::Value& eigen);

}  // namespace dz
