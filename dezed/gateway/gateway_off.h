// Runs sends with GATEWAY_ON cleared, so that they go to the message file
// instead of back into the client, and gives GATEWAY_ON back the value it
// had before, also when a send fails.
#pragma once

#include "dezed/common.h"

namespace dz {

template <class F>
void with_gateway_off(F&& sends) {
  Value was = sysmem(GATEWAY_ON);
  sysmem(GATEWAY_ON) = false;
  try {
    sends();
  } catch (...) {
    sysmem(GATEWAY_ON) = was;
    throw;
  }
  sysmem(GATEWAY_ON) = was;
}

}  // namespace dz
