// The framework module's link step.
#pragma once

namespace dz {

// Registers every framework procedure and sets the upcalls
// (dezed/upcalls.h) to the procedures of the later subsystems.
void register_procs();

}  // namespace dz
