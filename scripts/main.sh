#!/usr/bin/env bash
# Installs, builds the Release configuration and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2
done
