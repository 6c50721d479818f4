// The error log's settings: its file name and its on/off switch.
//
// They are kept in the kit's state array (platform/kit/kit.h, elements
// LOG_FILE and LOG_ON), which the kit's INIT builds and seeds; everything
// the error system does with them goes through here. Each raises when INIT
// has not run.
#pragma once

#include <string>

#include "platform/core/value.h"

namespace errorsys {

// The log's file name, a host path used as it is.
const std::string& log_file();
// Sets the log's name; an empty or blank name sets the default,
// "ErrorLog.htm" in the running program's folder (the body of
// _SETERRORLOGFILE).
void set_log_file(const plat::Value& name);

// The log is written only while this is true.
bool log_on();
void set_log_on(bool on);

}  // namespace errorsys
