// Cost of the run loop: a switched-on circuit with one branch of ten bound
// resistances (empty procedures) and one idle resistance, walked first to
// last for 1,000,000 resistance steps, against plain C++ loops that call
// the same procedures in the same order (directly, and through the
// platform's procedure call with its frame); and the run loop over a
// circuit of fifty such branches.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dezed/dezed.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"

namespace {

using plat::Value;

constexpr long kSteps = 1000000;
constexpr int kResistances = 10;

long g_steps = 0;

// A resistance: counts its step and shuts the server down after the last.
Value resistance_proc(plat::Args) {
  if (++g_steps == kSteps) dz::active_field(dz::SHUTDOWN_FLAG) = true;
  return Value();
}
Value empty_proc(plat::Args) { return Value(); }
Value yes_proc(plat::Args) { return Value(true); }

std::vector<plat::Proc*> g_res;  // the ten resistance procedures, in order
plat::Proc* g_idle = nullptr;

// A server with one switched-on circuit of `branches` switched-on branches,
// each of the ten resistances, and one idle resistance. Built afresh for
// each benchmark, so that each walks its own tables.
void setup(int branches = 1) {
  static bool once = [] {
    plat::set_error_handler([](const plat::ErrorObject& e) -> Value { throw plat::UnhandledError{e}; });
    dz::register_procs();
    // Stand-ins for the start-up by kind and the message poll.
    plat::register_proc("QX_SYSWORK", yes_proc);
    plat::register_proc("QX_CVSER", empty_proc);
    g_idle = plat::register_proc("BENCH_IDLE", empty_proc);
    for (int i = 1; i <= kResistances; ++i)
      g_res.push_back(plat::register_proc("BENCH_R" + std::to_string(i), resistance_proc));
    return true;
  }();
  (void)once;
  dz::QX_ON();
  dz::QX_NEWSERVER("Bench", "Slave", "000");
  plat::assign("QX_FLAG", 4);
  plat::assign("QX_FLAG2", 3);
  plat::assign("QX_FLAG3", 2);
  dz::QX_NEWCIRCUIT("Main");
  dz::QX_MSWITCH("ON");
  for (int b = 1; b <= branches; ++b) {
    std::string branch = b == 1 ? "Branch" : "Branch" + std::to_string(b);
    dz::QX_NEWBRANCH(branch);
    dz::QX_BSWITCH("ON");
    for (int i = 1; i <= kResistances; ++i) {
      std::string name = "R" + std::to_string(i);
      dz::QX_NRESIS(name);
      dz::QX_NEWR("BENCH_" + name + "()", "Circuits\\Main\\" + branch + "\\" + name);
    }
  }
  dz::QX_NEWR("BENCH_IDLE()", "Idle\\Bench");
  dz::QX_ADDRES("Idle\\Bench");
}

// The run loop itself: one QX_FIREON per iteration, ended by the last step.
void run_loop(benchmark::State& state) {
  for (auto _ : state) {
    g_steps = 0;
    dz::active_field(dz::SHUTDOWN_FLAG) = false;
    dz::QX_FIREON();
    if (g_steps != kSteps) state.SkipWithError("the run did not make its steps");
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}

void BM_RunLoopForward(benchmark::State& state) {
  setup();
  run_loop(state);
}
BENCHMARK(BM_RunLoopForward)->Unit(benchmark::kMillisecond);

// The same with 50 branches of ten resistances in the circuit: each
// branch's walk meets the 490 resistance rows of the other branches.
void BM_RunLoopFiftyBranches(benchmark::State& state) {
  setup(50);
  run_loop(state);
}
BENCHMARK(BM_RunLoopFiftyBranches)->Unit(benchmark::kMillisecond);

// The same procedures in the same order, called directly.
void BM_PlainLoopDirect(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    g_steps = 0;
    dz::active_field(dz::SHUTDOWN_FLAG) = false;
    for (long s = 0; s < kSteps; ++s) {
      benchmark::DoNotOptimize(g_res[static_cast<std::size_t>(s % kResistances)]->fn(plat::Args(nullptr, 0)));
      benchmark::DoNotOptimize(g_idle->fn(plat::Args(nullptr, 0)));
    }
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopDirect)->Unit(benchmark::kMillisecond);

// The same procedures in the same order, each in its own frame as every
// call of a registered procedure runs.
void BM_PlainLoopFramed(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    g_steps = 0;
    dz::active_field(dz::SHUTDOWN_FLAG) = false;
    for (long s = 0; s < kSteps; ++s) {
      benchmark::DoNotOptimize(plat::call(g_res[static_cast<std::size_t>(s % kResistances)]));
      benchmark::DoNotOptimize(plat::call(g_idle));
    }
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopFramed)->Unit(benchmark::kMillisecond);

// The same calls made through the framework's road into application code,
// as the run loop makes them (each resistance by its address, then the idle
// resistances): what is left of the loop's cost is its walk.
void BM_PlainLoopThroughCallr(benchmark::State& state) {
  setup();
  std::vector<Value> addresses;
  for (int i = 1; i <= kResistances; ++i)
    addresses.emplace_back(std::string("Circuits\\Main\\Branch\\R") + std::to_string(i));
  for (auto _ : state) {
    g_steps = 0;
    dz::active_field(dz::SHUTDOWN_FLAG) = false;
    for (long s = 0; s < kSteps; ++s) {
      benchmark::DoNotOptimize(dz::QX_CALLR(addresses[static_cast<std::size_t>(s % kResistances)]));
      benchmark::DoNotOptimize(dz::QX_DOEVENTS());
    }
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopThroughCallr)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
