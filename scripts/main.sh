#!/usr/bin/env bash
# Installs, builds the Release configuration and runs the main job: the sample
# drawing translated by imgconvert into CALS, PCX and PostScript, then the
# benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

samples="$build/samples-out"
mkdir -p "$samples"
for ext in cg4 pcx ps; do
  rm -f "$samples/drawing.$ext"
  "$build/translator/imgconvert" data/samples/drawing.tif "$samples/drawing.$ext"
  [ -s "$samples/drawing.$ext" ]
done
echo "imgconvert: data/samples/drawing.tif translated into $samples/:"
ls -l "$samples"

for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b" --benchmark_min_time=0.2
done
