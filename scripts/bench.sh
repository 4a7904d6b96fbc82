#!/usr/bin/env bash
# Installs, builds the Release configuration with the benchmarks and runs every
# benchmark program; bench/RESULTS.md keeps the figures and how they were taken.
# The imgconvert benchmark runs ImageMagick on A0 pages: the whole run takes
# some minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
