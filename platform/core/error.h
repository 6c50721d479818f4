// Runtime errors and the one program-wide error handler.
//
// Raising an error calls the installed handler synchronously, at the point
// of failure. The handler may hand back a substitute result (used for a
// zero divisor), let a may-default operation fail with its default result,
// or not return at all. Nesting of handler calls is bounded.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace plat {

// General codes used by the platform (the numbering the error handler and
// the log expect).
enum GenCode : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_ZERODIV = 5,
  EG_SYNTAX = 7,
  EG_COMPLEXITY = 8,
  EG_NOFUNC = 12,
  EG_NOVAR = 14,
  EG_NOALIAS = 15,
  EG_DUPALIAS = 18,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_NOTABLE = 35,
  EG_UNLOCKED = 38,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
};

// The error object. Fields are Values because the handler must cope with
// a subsystem that is not a text or a subcode that is not a number.
struct ErrorObject {
  Value severity = 2.0;  // above 1: error; 1 or less: warning
  Value gencode = 0.0;
  Value subsystem = "CORE";
  Value subcode = 0.0;
  Value description = "";
  Value filename = "";
  Value operation = "";
  Value oscode = 0.0;
  Value can_default = false;

  int gen() const { return gencode.is_number() ? static_cast<int>(gencode.num()) : 0; }
};

// The handler: its return value is the substitute or default result.
using ErrorHandler = std::function<Value(const ErrorObject&)>;

// Installs the program-wide handler; returns the previous one.
ErrorHandler set_error_handler(ErrorHandler h);

// Raises `e`: calls the handler and returns what it gives back. Use this
// where the operation can go on with that result (zero divisor, a may-default
// open or append). When no handler is installed the error is thrown as
// UnhandledError.
Value raise(const ErrorObject& e);

// Raises `e` where the operation cannot go on: if the handler returns, the
// error is thrown as UnhandledError so the operation never continues.
[[noreturn]] void fail(const ErrorObject& e);

// Shorthand for the common errors; `op` names the operation.
[[noreturn]] void fail(int gencode, int subcode, const std::string& description,
                       const std::string& op = "", const char* subsystem = "CORE");
[[noreturn]] void bound_error(const std::string& op);

// A text quoted in an error description, in double quotes: its first
// kQuoteBytes bytes, followed by "..." when it is longer, so that a long
// source text does not become a long message in the box and the log.
constexpr std::size_t kQuoteBytes = 200;
std::string quoted(std::string_view text);
// The same without the quotes, for a name taken from a source text.
std::string clipped(std::string_view text);
[[noreturn]] void type_error(const std::string& op, const std::string& description);

// Thrown when an error cannot be handled in place (no handler, or the
// handler returned for an error that has no substitute). Tests use a
// handler that throws this to unwind and assert.
struct UnhandledError {
  ErrorObject error;
};

// Program end on request: every active procedure returns at once and the
// normal end follows. Never caught except by the program's outermost frame.
struct QuitRequest {
  int exit_code = 0;
};
[[noreturn]] void quit(int exit_code = 0);

// The network-error flag that the handler sets for soft shared-file failures.
bool network_error();
void set_network_error(bool v);

// Handler calls active now, and the bound past which the runtime gives up.
constexpr int kMaxHandlerDepth = 8;
int handler_depth();

// What the runtime does when it gives up (too many nested handler calls):
// write its message to standard error and end the process with code 1.
// Replaceable in tests.
using GiveUpHook = std::function<void(const std::string& message)>;
void set_give_up_hook(GiveUpHook h);

// Back to a fresh process's state (between tests): no handler, no handler
// call active, the network-error flag clear, the runtime's own give-up.
void reset_error_state();

}  // namespace plat
