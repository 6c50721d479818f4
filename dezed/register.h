// The framework module's link step.
#pragma once

namespace dz {

// Registers every framework procedure.
void register_procs();

}  // namespace dz
