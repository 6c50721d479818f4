// The error system: the error map that ties step functions' source lines to
// goals and steps, the program-wide error handler, the stop box and the
// HTML error log "ErrorLog.htm".
//
// Every procedure is registered under its name and callable from C++ as
// errorsys::NAME(args...); procs.def lists them once.
#pragma once

#include "platform/core/error.h"
#include "platform/core/proc.h"
#include "platform/core/value.h"

namespace errorsys {

#define ES(cname, regname) PLAT_PROC(cname, regname)
#include "errorsys/procs.def"
#undef ES

// Registers every procedure of the error system (its module's link step).
void register_procs();

// The error object as a value that procedures pass around: a list of its
// nine fields in the order of plat::ErrorObject.
struct ErrorValue {
  enum : int {
    SEVERITY = 1, GENCODE, SUBSYSTEM, SUBCODE, DESCRIPTION, FILENAME, OPERATION, OSCODE, CAN_DEFAULT,
    FIELDS = CAN_DEFAULT
  };
};
plat::Value error_value(const plat::ErrorObject& e);
// Back from such a list; raises on anything else.
plat::ErrorObject error_from_value(const plat::Value& v);

// The rows of the error map: a base line (QX_ESRES), a goal (QX_ESGOAL)
// and a step (QX_ESSTEP) of a resistance address. FIRST and LAST are lines
// relative to the base line.
struct BaseLineRow {
  enum : int { ADDRESS = 1, LINE };
};
struct GoalRow {
  enum : int { ADDRESS = 1, NAME };
};
struct StepRow {
  enum : int { ADDRESS = 1, TEXT, FIRST, LAST };
};
// The address is the first field of each.
static_assert(BaseLineRow::ADDRESS == 1 && GoalRow::ADDRESS == 1 && StepRow::ADDRESS == 1);

// The exit code of a reported error.
constexpr int kErrorExitCode = 1;

// Back to a fresh process's state (between tests): the stop box's detail
// flag on again (handler.cpp); no log record being written, each open one's
// handle closed (htmllog.cpp).
void reset_detail_flag();
void reset_log_records();

}  // namespace errorsys
