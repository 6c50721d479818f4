/*
 * Swaps separators one for one, so a path keeps its length.
 */
#include "platform/os/path.h"

namespace plat {

std::string host_path(std::string_view system_path) {
  std::string p(system_path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace plat
