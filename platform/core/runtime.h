// Named variables, procedures by name, and the call stack.
//
// Names are interned once into Symbols (upper-cased, compared without
// regard to case). A Symbol carries the public cell of its name and the
// stack of private bindings that active procedures made; reading a name
// sees the innermost private, else the public. Code that reads a table
// many times holds the Symbol and reads through it afresh at each use.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace plat {

struct Symbol {
  std::string name;           // upper case
  bool has_public = false;
  Value public_value;
  std::vector<Value*> privates;  // innermost last; owned by frames
  struct Proc* proc = nullptr;   // procedure of this name, if registered
  // The visible variable, kept by runtime.cpp whenever the three above
  // change, so that a read is one load.
  Value* visible = nullptr;

  bool exists() const { return has_public || !privates.empty(); }
  // The visible variable, or nullptr when the name names none.
  Value* cell() { return visible; }
};

// Interns a name (any case). The pointer stays valid for the program's life.
Symbol* intern(std::string_view name);

// ---- Named variables ----
// Declares a public variable (starting false) unless the name already names
// a visible variable, which is then left unchanged.
void declare_public(Symbol* s);
void declare_public(std::string_view name);
// Reads a variable; a name that names no variable raises (EG_NOVAR).
Value& var(Symbol* s);
Value& var(std::string_view name);
// Assigns; a name that is not visible becomes a private of the current
// procedure (a public when no procedure is active).
void assign(Symbol* s, Value v);
void assign(std::string_view name, Value v);
// Creates a private of the current procedure (hiding outer bindings).
void declare_private(Symbol* s, Value v = Value());

// ---- Procedures ----
class Args {
 public:
  Args(const Value* p, std::size_t n) : p_(p), n_(n) {}
  std::size_t count() const { return n_; }
  // 0-based; a missing argument reads as NIL.
  const Value& operator[](std::size_t i) const { return i < n_ ? p_[i] : missing(); }
 private:
  static const Value& missing();
  const Value* p_;
  std::size_t n_;
};

using ProcFn = Value (*)(Args);

struct Proc {
  std::string name;  // registered name, upper case
  ProcFn fn;
};

// Registers `fn` under `name` (stored upper case; may hold any characters).
// Registering a name twice replaces the function.
Proc* register_proc(std::string_view name, ProcFn fn);
// Finds a procedure without regard to case; nullptr when none.
Proc* find_proc(std::string_view name);
// Calls by name; an unregistered name raises (EG_NOFUNC).
Value call_name(std::string_view name, std::initializer_list<Value> args = {});
// Calls a procedure in a new frame.
Value call(Proc* p, const Value* args, std::size_t n);
inline Value call(Proc* p, std::initializer_list<Value> args = {}) {
  return call(p, args.begin(), args.size());
}
// Calls a procedure whose name is held in a text: only a bare name
// (trailing blanks ignored, any case) is accepted; anything else, and an
// unknown name, raises.
Value call_bare_name(const Value& text);

// ---- Call stack ----
// Each active procedure runs in a frame: its name, its current source line
// and the private variables it created.

// Bound on nested procedure calls; past it, a runtime error.
constexpr int kMaxCallDepth = 1000;
int call_depth();
// Sets the current procedure's source line.
void set_line(int line);
// Level 0 is the innermost active procedure; returns false past the
// outermost one.
bool frame_at(int level, std::string* name, int* line);

// RAII frame for C++ code that must appear on the call stack as a caller
// (tests, benchmarks and the fuzz target stand for the program's start with
// it). Registered procedures get one from call().
class FrameGuard {
 public:
  explicit FrameGuard(const char* name, int line = 0);
  ~FrameGuard();
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
};

// Forgets every public variable and private binding (tests only; the
// program never does this). Registered procedures stay.
void reset_variables_for_tests();

}  // namespace plat
