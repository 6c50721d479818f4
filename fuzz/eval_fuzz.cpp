// Feeds arbitrary bytes to the evaluator. Any input may raise a runtime
// error; none may crash, hang or corrupt memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/error.h"
#include "platform/core/eval.h"
#include "platform/core/runtime.h"
#include "platform/core/value.h"

namespace {

using plat::Value;

// Evaluations started through E() in this input; bounded so that texts that
// recurse in both operands ("X := 'E(X) + E(X)'") cannot run for ever.
int g_nested_evals = 0;
constexpr int kMaxNestedEvals = 5000;

Value echo(plat::Args a) { return a[0]; }
Value count(plat::Args a) { return Value(a.count()); }
Value nested_eval(plat::Args a) {
  if (!a[0].is_text()) return a[0];
  if (++g_nested_evals > kMaxNestedEvals) plat::fail(plat::EG_COMPLEXITY, 1, "fuzz budget", "E");
  return plat::eval(a[0]);
}
Value make_list(plat::Args) { return Value::list_of({1, Value::list_of({2, 3}), "x"}); }

void setup_once() {
  static bool done = [] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value {
      if (e.gen() == plat::EG_ZERODIV) return 0;  // a substitute result
      throw plat::UnhandledError{e};
    });
    plat::register_proc("F", echo);
    plat::register_proc("G", count);
    plat::register_proc("E", nested_eval);
    plat::register_proc("MKL", make_list);
    return true;
  }();
  (void)done;
}

}  // namespace

// Lists are held by reference and counted, so an input may make a list hold
// itself ("L[2] := L"), which is never freed: that is how the language
// works, not a fault of the evaluator. Leaks are looked for by the test
// suite under the sanitizers instead.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup_once();
  // Each input starts from the same publics; what it creates itself lives
  // in the frame below and goes with it.
  plat::assign("A", 1);
  plat::assign("B", "abc");
  plat::assign("T", true);
  plat::assign("L", Value::list_of({1, Value::list_of({2, 3}), "x"}));
  g_nested_evals = 0;
  const Value text(std::string(reinterpret_cast<const char*>(data), size));
  try {
    plat::FrameGuard frame("FUZZ");
    plat::eval(text);
    plat::eval(text);  // the second run takes the compiled form
  } catch (const plat::UnhandledError&) {
  }
  if (plat::call_depth() != 0 || plat::handler_depth() != 0) __builtin_trap();
  return 0;
}
