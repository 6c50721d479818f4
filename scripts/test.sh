#!/usr/bin/env bash
# Builds everything and runs every test: once as a normal build (then each
# test program once more, whole, in one process) and once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs what the tests need when it is missing (needs root, as on CI).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# The yardstick of the search benchmark only; nothing else uses it.
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)
# An independent DBF implementation, for the interoperability tests.
/usr/bin/python3 -c 'import dbf' 2>/dev/null || need+=(python3-dbf)
/usr/bin/python3 -c 'import dbfread' 2>/dev/null || need+=(python3-dbfread)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DDZ_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
build "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DDZ_SANITIZE=ON

# A short, bounded fuzzing run of the evaluator, where clang is at hand.
if command -v clang++ >/dev/null; then
  echo "== fuzzing the evaluator for 20 seconds"
  cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDZ_FUZZ=ON -DDZ_TESTS=OFF >/dev/null
  cmake --build "$root/build/fuzz" --target eval_fuzz -j "$jobs" >/dev/null
  mkdir -p "$root/build/fuzz/corpus"
  "$root/build/fuzz/fuzz/eval_fuzz" -max_total_time=20 -dict="$root/fuzz/eval.dict" \
    -rss_limit_mb=4096 -print_final_stats=0 "$root/build/fuzz/corpus" 2>&1 | grep -E "^Done|ERROR|SUMMARY"
fi

# Every test stage runs even when an earlier one fails; the script fails at the end.
failed=()
echo "== tests"
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure --no-tests=error || failed+=(tests)
# Each test program once more, whole: all its tests in one process, one
# after the other, as the modules' resets between tests (app/modules.h) must
# allow. Each program gets at most 5 minutes; its output is kept in build/whole/.
echo "== each test program whole, all its tests in one process"
mkdir -p "$root/build/whole"
for prog in "$root"/build/release/tests/dz_test_*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  log="$root/build/whole/$(basename "$prog").log"
  if ! (cd "$root/build/release/tests" && timeout 300 "$prog" --gtest_brief=1 </dev/null >"$log" 2>&1); then
    echo "FAILED: $(basename "$prog") run whole (its output: $log)"
    tail -n 40 "$log"
    failed+=("whole:$(basename "$prog")")
  fi
done
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/sanitize" -j "$jobs" --output-on-failure --no-tests=error || failed+=(sanitizer)
echo "== benchmarks, each once with a short minimum time"
if ! DZ_BENCH_BUILD="$root/build/release" DZ_BENCH_MIN_TIME=0.01 bash "$root/scripts/bench.sh" >"$root/build/bench.log" 2>&1; then
  cat "$root/build/bench.log"
  failed+=(benchmarks)
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "== all passed"

