#include "app/modules.h"

#include "app/app.h"
#include "dezed/dezed.h"
#include "dezed/resets.h"
#include "errorsys/errorsys.h"
#include "platform/core/error.h"
#include "platform/core/eval.h"
#include "platform/core/runtime.h"
#include "platform/dbf/dbf.h"
#include "platform/kit/kit.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "platform/os/os.h"
#include "platform/os/textfile.h"

namespace app {

void register_modules() {
  register_procs();
  dz::register_procs();
  errorsys::register_procs();
  plat::kit::register_procs();
}

// Every module that keeps state of its own, top down, so that a module's
// reset may still use the modules below it; the real system calls come
// back first, so that what the resets close is closed for real.
//
// Kept as they are, as a fresh process would not notice them: the interned
// names and the registered procedures (callers hold their Symbol and Proc;
// a test's stand-in puts back what it replaced), the watch channels' change
// counters (they only ever grow; holders compare them with what they saw)
// and the channels held by live watches, the run loop's shared watch, the
// text files' handle counter (a stale handle never reaches a newer file),
// and the signal guards. The application and the kit keep no state of
// their own: the kit's is the variable _ZORP_SYSDATA.
void reset_modules() {
  plat::os::reset_terminal_and_calls();
  // The framework.
  dz::reset_method_calls();
  dz::reset_start_marks();
  dz::shared::reset_lock_retries();
  dz::vdf::reset_record_index();
  dz::reset_binding_index();
  dz::reset_server_pos();
  // The error system.
  errorsys::reset_log_records();
  errorsys::reset_detail_flag();
  // The platform.
  plat::dbf::reset_areas();
  plat::textfile::reset_handles();
  plat::set_console(nullptr);  // the terminal console, made again at its next use
  plat::set_clock(nullptr);    // the system clock
  plat::reset_eval_cache();
  plat::reset_error_state();
  plat::reset_variables_for_tests();  // the framework's tables with every other variable
}

}  // namespace app
