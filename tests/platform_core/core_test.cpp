/*
 * Gives evaluated texts procedures whose effects a test can observe, with one counter that T_TICK
 * raises and tests reset and read through the same reference.
 */
#include "core_test.h"

namespace coretest {

int& ticks() {
  static int n = 0;
  return n;
}

void register_test_procs() {
  using plat::Args;
  using plat::Value;
  plat::register_proc("T_EMPTY", [](Args) { return Value(); });
  plat::register_proc("T_COUNT", [](Args a) { return Value(a.count()); });
  plat::register_proc("T_PICK", [](Args a) {
    double k = a[0].as_num("T_PICK");
    // a[0] is k itself, so index k is the k-th value after it: T_PICK(2,,'b') reads a[2] and gives
    // "b".
    return a[static_cast<std::size_t>(k)];
  });
  plat::register_proc("T_ADD1", [](Args a) { return Value(a[0].as_num("T_ADD1") + 1); });
  plat::register_proc("T_EVAL", [](Args a) { return plat::eval(a[0]); });
  plat::register_proc("T_MKLIST", [](Args) {
    return Value::list_of({10, Value::list_of({20, 30}), "x"});
  });
  plat::register_proc("T_DEPTH", [](Args) { return Value(plat::call_depth()); });
  plat::register_proc("T_TICK", [](Args) {
    ++ticks();
    return Value(true);
  });
}

std::string repeat(std::string_view s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace coretest
