// Paths as the system builds them, mapped to the host.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The system joins paths with "\" (a folder, "\", a file name). On this host
// every "\" becomes "/", so a path that starts with "\" (an empty folder)
// names a file at the root of the file system, and a doubled "\" becomes a
// doubled "/", which the host accepts. Nothing else changes: a NUL byte
// stays, and the system layer takes a path holding one as a path that does
// not exist. Every file operation of the platform maps the path it is given
// through here, except where it is told that a path is a host path already.
std::string host_path(std::string_view system_path);

}  // namespace plat
