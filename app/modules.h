// The program's modules in one place: the registration of their procedures
// and the reset of the state each keeps outside the variables.
#pragma once

namespace app {

// Registers every module's procedures, in link order: application,
// framework, error system, kit (their link step at the program's start).
void register_modules();

// Puts every module's state back to what a fresh process has: for tests,
// between two tests, with no procedure active. The program never calls it.
void reset_modules();

}  // namespace app
