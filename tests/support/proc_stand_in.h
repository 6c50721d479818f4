// A procedure registered under a name for the length of one test (or one
// scope): the name is left as it was found afterwards, with its earlier
// procedure again, or unregistered when it had none.
#pragma once

#include "platform/core/runtime.h"

namespace dztest {

class ProcStandIn {
 public:
  ProcStandIn(const char* name, plat::ProcFn fn) : sym_(plat::intern(name)) {
    if (sym_->proc) {
      had_ = true;
      old_ = sym_->proc->fn;
    }
    plat::register_proc(name, fn);
  }
  ~ProcStandIn() {
    if (had_) sym_->proc->fn = old_;
    else sym_->proc = nullptr;
  }
  ProcStandIn(const ProcStandIn&) = delete;
  ProcStandIn& operator=(const ProcStandIn&) = delete;

 private:
  plat::Symbol* sym_;
  plat::ProcFn old_ = nullptr;
  bool had_ = false;
};

}  // namespace dztest
