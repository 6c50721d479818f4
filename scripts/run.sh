#!/usr/bin/env bash
# Builds the program and runs it; arguments are passed on to it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null || ! command -v g++ >/dev/null; then
  echo "installing cmake, ninja-build and g++" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq cmake ninja-build g++ >/dev/null
fi
echo "building varnoke-telsira in build/program ..." >&2
cmake -S . -B build/program -G Ninja -DCMAKE_BUILD_TYPE=Release -DDZ_TESTS=OFF >/dev/null
cmake --build build/program --target varnoke-telsira -j "$(nproc)" >/dev/null
exec build/program/varnoke-telsira "$@"
