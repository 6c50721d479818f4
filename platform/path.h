// Paths as the system builds them, mapped to the host.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The system joins paths with "\" (a folder, "\", a file name). On this host
// every "\" becomes "/", so a path that starts with "\" (an empty folder)
// names a file at the root of the file system, and a doubled "\" becomes a
// doubled "/", which the host accepts. Nothing else changes. Every file
// operation of the platform maps the path it is given through here.
std::string host_path(std::string_view system_path);

}  // namespace plat
