// Cost of run-time evaluation: a cached call text against a call through
// the registry and a plain C++ call, and a search condition over variables
// that change between evaluations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/eval.h"
#include "platform/core/runtime.h"

namespace {

using plat::Value;

Value empty_proc(plat::Args) { return Value(); }

// The plain call: kept out of line and opaque, so the call really happens.
__attribute__((noinline)) Value plain_empty() {
  asm volatile("");
  return Value();
}

// The program always runs inside its outermost procedure's frame.
void setup() {
  static bool done = [] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; });
    plat::register_proc("BENCH_EMPTY", empty_proc);
    return true;
  }();
  (void)done;
}

void BM_PlainCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plain_empty());
}
BENCHMARK(BM_PlainCall);

void BM_RegistryCall(benchmark::State& state) {
  setup();
  plat::FrameGuard main_frame("MAIN");
  plat::Proc* p = plat::find_proc("BENCH_EMPTY");
  for (auto _ : state) benchmark::DoNotOptimize(plat::call(p));
}
BENCHMARK(BM_RegistryCall);

// The run loop's case: a call text held in a table and evaluated again and
// again; its compiled form stays on the text.
void BM_EvalCachedCallText(benchmark::State& state) {
  setup();
  plat::FrameGuard main_frame("MAIN");
  const Value text("bench_empty()");
  for (auto _ : state) benchmark::DoNotOptimize(plat::eval(text));
}
BENCHMARK(BM_EvalCachedCallText);

void BM_EvalCachedCallTextWithArgs(benchmark::State& state) {
  setup();
  plat::FrameGuard main_frame("MAIN");
  const Value text("BENCH_EMPTY(5, 'a', BENCH_EMPTY())");
  for (auto _ : state) benchmark::DoNotOptimize(plat::eval(text));
}
BENCHMARK(BM_EvalCachedCallTextWithArgs);

// A text given as bytes each time: found in the cache by its text.
void BM_EvalTextByCache(benchmark::State& state) {
  setup();
  plat::FrameGuard main_frame("MAIN");
  const std::string text = "BENCH_EMPTY()";
  for (auto _ : state) benchmark::DoNotOptimize(plat::eval(std::string_view(text)));
}
BENCHMARK(BM_EvalTextByCache);

// A search condition over variables that change between evaluations.
void BM_Condition(benchmark::State& state) {
  setup();
  plat::FrameGuard main_frame("MAIN");
  plat::Symbol* age = plat::intern("AGE");
  plat::Symbol* name = plat::intern("NAME");
  plat::assign(age, 0);
  plat::assign(name, "");
  const std::vector<Value> names = {Value("SMITH"), Value("JONES"), Value("SMIRNOV"), Value("SM")};
  const Value cond("AGE > 30 .AND. NAME = 'SMI'");
  long i = 0, hits = 0;
  for (auto _ : state) {
    plat::var(age) = Value(static_cast<double>(i % 60));
    plat::var(name) = names[static_cast<std::size_t>(i) % names.size()];
    hits += plat::eval(cond).log();
    ++i;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hit_ratio"] = i ? static_cast<double>(hits) / static_cast<double>(i) : 0;
}
BENCHMARK(BM_Condition);

}  // namespace

BENCHMARK_MAIN();
