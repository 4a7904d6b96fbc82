#!/usr/bin/env bash
# The main job: installs, builds the Release configuration (no tests, no
# benchmarks) and translates the sample drawing with imgconvert into CALS, PCX
# and PostScript, then vectorizes it with imgvector into JSON and SVG and
# straightens and cleans it with imgclean. The
# benchmarks have their own script, scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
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

"$build/r2vtool/imgvector" data/samples/drawing.tif "$samples/drawing.json" --svg "$samples/drawing.svg"
[ -s "$samples/drawing.json" ] && [ -s "$samples/drawing.svg" ]
echo "imgvector: data/samples/drawing.tif vectorized into $samples/drawing.json and drawing.svg"

"$build/cleantool/imgclean" deskew data/samples/drawing.tif "$samples/drawing-deskewed.tif"
"$build/cleantool/imgclean" despeckle data/samples/drawing.tif "$samples/drawing-clean.tif"
[ -s "$samples/drawing-deskewed.tif" ] && [ -s "$samples/drawing-clean.tif" ]
echo "imgclean: data/samples/drawing.tif straightened into $samples/drawing-deskewed.tif and cleaned into drawing-clean.tif"
