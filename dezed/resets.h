// The framework's state that lives outside its tables, and the reset of
// each piece back to what a fresh process has. Each is defined next to the
// state it resets; app/modules.cpp calls them all (between tests). The
// framework's tables are variables: the runtime's reset forgets them.
#pragma once

#include "dezed/common.h"  // reset_server_pos(): the server row memo

namespace dz {

// The binding index of QX_CALLR (circuits/binding_index.cpp): holds for
// no table; its stamp moves on.
void reset_binding_index();
// The marks of running start functions (networks/kinds.cpp): none.
void reset_start_marks();
// The method calls running (objects/member_paths.cpp): none.
void reset_method_calls();

namespace shared {
// The lock retry counters (store/shared.cpp): zero.
void reset_lock_retries();
}  // namespace shared

namespace vdf {
// The record index of the open virtual data file (vdf/record_index.cpp):
// dropped, built afresh on the next use.
void reset_record_index();
}  // namespace vdf

}  // namespace dz
