/*
 * Turns a call through an unset upcall entry into an undefined-function error.
 */
#include "dezed/upcalls.h"

#include <string>

namespace dz {

void upcall_not_set(const char* name) {
  plat::fail(plat::EG_NOFUNC, 1, std::string("Undefined function: ") + name, name);
}

}  // namespace dz
