#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs each one once.
#   bash scripts/bench.sh            every benchmark, 0.05 s minimum time each
#   DZ_BENCH_MIN_TIME=2 bash scripts/bench.sh    longer runs, for figures
#   bash scripts/bench.sh callr_bench --benchmark_filter=Callr   one program, with its own flags
# DZ_BENCH_BUILD names another build folder that already has the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${DZ_BENCH_BUILD:-build/bench}
if [ -z "${DZ_BENCH_BUILD:-}" ]; then
  echo "== building the benchmarks in $dir" >&2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDZ_BENCH=ON -DDZ_TESTS=OFF >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
fi
min=${DZ_BENCH_MIN_TIME:-0.05}
only=${1:-}
[ $# -gt 0 ] && shift
for prog in "$dir"/bench/*_bench; do
  name=$(basename "$prog")
  [ -n "$only" ] && [ "$name" != "$only" ] && continue
  echo "== $name"
  "$prog" --benchmark_min_time="$min" "$@"
done
