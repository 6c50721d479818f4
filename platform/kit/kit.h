// The GUI kit's services as this program uses them on Linux.
//
// The kit's state lives in the public array `_ZORP_SYSDATA` (415 elements)
// that INIT builds; it also keeps the error log's name and switch, which the
// error system reads and sets through errorsys/log_settings.h, and the error
// system walks its list of registered controls. No window, hot key or font is
// ever registered here, so the control lists stay empty. The stop box is
// text on standard error: its title, then its text.
#pragma once

#include "platform/core/proc.h"
#include "platform/core/value.h"

namespace plat::kit {

#define KIT(cname, regname) PLAT_PROC(cname, regname)
KIT(INIT, "INIT")                      // () builds _ZORP_SYSDATA, sets the log name
KIT(MSGSTOP, "MSGSTOP")                // (text, title, icon, systemModal) the stop box
KIT(RELEASEHOTKEY, "RELEASEHOTKEY")    // (window, id) releases one hot key
KIT(ERASEFONTDEF, "_ERASEFONTDEF")     // (index) deletes one font definition
KIT(CFILEPATH, "CFILEPATH")            // (path) the folder part of a path
KIT(GETEXEFILENAME, "GETEXEFILENAME")  // () the running program's full path
KIT(EXITPROCESS, "EXITPROCESS")        // (code) ends the process at once
#undef KIT

// Registers the kit's procedures (the kit module's link step).
void register_procs();

// The state array and the elements the error system uses.
constexpr int kSysDataSize = 415;
enum SysData : int {
  LOG_FILE = 1,       // the error log's file name and its switch, seeded by INIT;
  LOG_ON = 2,         // the error system uses them through errorsys/log_settings.h
  CTL_TYPE = 135,     // type text of each registered control ("HOTKEY", "FONT", ...)
  CTL_HANDLE = 137,   // handle of each control; its length is the number of controls
  CTL_PARENT = 138,   // parent window of each control
  CTL_ID = 139,       // id of each control
};
inline Symbol* const sysdata_sym = intern("_ZORP_SYSDATA");
// One element of the state array; raises when INIT has not run.
inline Value& sysdata(int element) { return at(var(sysdata_sym), element); }

}  // namespace plat::kit
