// Cost of calling a bound resistance address through QX_CALLR with 10 and
// with 1,000 bindings (the called one bound last), against a direct call of
// the bound procedure.
#include <benchmark/benchmark.h>

#include <string>

#include "dezed/circuits/binding_index.h"
#include "dezed/dezed.h"
#include "platform/core/error.h"
#include "platform/core/eval.h"
#include "platform/core/runtime.h"

namespace {

using plat::Value;

Value empty_proc(plat::Args) { return Value(); }

__attribute__((noinline)) Value plain_empty() {
  asm volatile("");
  return Value();
}

void setup(long bindings) {
  static bool once = [] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; });
    plat::register_proc("BENCH_EMPTY", empty_proc);
    dz::register_procs();
    return true;
  }();
  (void)once;
  dz::QX_ON();
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  for (long i = 1; i < bindings; ++i)
    dz::QX_NEWR("BENCH_EMPTY()", "Circuits\\Main\\Main\\R" + std::to_string(i));
  dz::QX_NEWR("BENCH_EMPTY()", "Circuits\\Main\\Main\\Main");
}

void BM_PlainCall(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plain_empty());
}
BENCHMARK(BM_PlainCall);

// The bound procedure's own function, called as C++ calls it.
void BM_BoundProcDirect(benchmark::State& state) {
  setup(1);
  plat::Proc* p = plat::find_proc("BENCH_EMPTY");
  for (auto _ : state) benchmark::DoNotOptimize(p->fn(plat::Args(nullptr, 0)));
}
BENCHMARK(BM_BoundProcDirect);

// The bound procedure called directly through the registry (its frame included).
void BM_DirectProcCall(benchmark::State& state) {
  setup(1);
  plat::FrameGuard main_frame("MAIN");
  plat::Proc* p = plat::find_proc("BENCH_EMPTY");
  for (auto _ : state) benchmark::DoNotOptimize(plat::call(p));
}
BENCHMARK(BM_DirectProcCall);

void BM_Callr(benchmark::State& state) {
  setup(state.range(0));
  plat::FrameGuard main_frame("MAIN");
  const Value address("Circuits\\Main\\Main\\Main");
  for (auto _ : state) benchmark::DoNotOptimize(dz::QX_CALLR(address));
}
BENCHMARK(BM_Callr)->Arg(10)->Arg(1000);

// The same call with an argument list, which builds a new call text.
void BM_CallrWithArgs(benchmark::State& state) {
  setup(state.range(0));
  plat::FrameGuard main_frame("MAIN");
  const Value address("Circuits\\Main\\Main\\Main(1)");
  for (auto _ : state) benchmark::DoNotOptimize(dz::QX_CALLR(address));
}
BENCHMARK(BM_CallrWithArgs)->Arg(10)->Arg(1000);

// An unbound address: the lookup alone.
void BM_CallrUnbound(benchmark::State& state) {
  setup(state.range(0));
  plat::FrameGuard main_frame("MAIN");
  const Value address("Circuits\\Main\\Main\\None");
  for (auto _ : state) benchmark::DoNotOptimize(dz::QX_CALLR(address));
}
BENCHMARK(BM_CallrUnbound)->Arg(10)->Arg(1000);

// For comparison: the plain scan in table order that the index replaces.
void BM_ScanLookup(benchmark::State& state) {
  setup(state.range(0));
  plat::FrameGuard main_frame("MAIN");
  std::string key;
  dz::normalize_address("Circuits\\Main\\Main\\Main", key);
  for (auto _ : state) benchmark::DoNotOptimize(dz::find_binding_by_scan(key));
}
BENCHMARK(BM_ScanLookup)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
