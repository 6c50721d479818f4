// Declaring registered procedures for C++ callers.
//
// PLAT_PROC(cname, "REGNAME") declares the body `cname_body(plat::Args)`
// (defined by the module) and a C++ entry `cname(args...)` that runs the
// body in a frame under its registered name, exactly as a call from an
// evaluated text does. `cname_proc()` registers the name (once) and gives
// its Proc; a module's register function calls it for each of its names.
#pragma once

#include <array>
#include <utility>

#include "platform/core/runtime.h"

namespace plat {

template <class... A>
Value invoke(Proc* p, A&&... a) {
  std::array<Value, sizeof...(A)> args{Value(std::forward<A>(a))...};
  return call(p, args.data(), args.size());
}

}  // namespace plat

#define PLAT_PROC(cname, regname)                                           \
  plat::Value cname##_body(plat::Args);                                     \
  inline plat::Proc* cname##_proc() {                                       \
    static plat::Proc* p = plat::register_proc(regname, &cname##_body);     \
    return p;                                                               \
  }                                                                         \
  template <class... A>                                                     \
  plat::Value cname(A&&... a) {                                             \
    return plat::invoke(cname##_proc(), std::forward<A>(a)...);             \
  }
