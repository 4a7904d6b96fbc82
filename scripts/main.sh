#!/usr/bin/env bash
# The main job: installs, builds the Release configuration (no tests, no
# benchmarks) and translates the sample drawing with imgconvert into CALS, PCX
# and PostScript, then vectorizes it with imgvector into JSON and SVG, and
# straightens and cleans the scanned sample (data/samples/scan.tif, made from
# the drawing by scripts/make-scan-sample.py) with imgclean, and runs a short
# session of the CAD host korvane on the sample sheet that saves a DXF drawing
# and renders it as PNG. The benchmarks have their own script, scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BUILD_DIR:-build/release}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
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

rm -f "$samples/scan-deskewed.tif" "$samples/scan-clean.tif"
"$build/cleantool/imgclean" deskew data/samples/scan.tif "$samples/scan-deskewed.tif"
"$build/cleantool/imgclean" despeckle data/samples/scan.tif "$samples/scan-clean.tif"
[ -s "$samples/scan-deskewed.tif" ] && [ -s "$samples/scan-clean.tif" ]
echo "imgclean: data/samples/scan.tif straightened into $samples/scan-deskewed.tif and cleaned into scan-clean.tif"

rm -f "$samples/korvane-session.dxf" "$samples/korvane-session.png"
"$build/host/program/korvane" --script data/samples/korvane-session.scr \
  --save "$samples/korvane-session.dxf" --render "$samples/korvane-session.png" >/dev/null
[ -s "$samples/korvane-session.dxf" ] && [ -s "$samples/korvane-session.png" ]
echo "korvane: data/samples/korvane-session.scr saved as $samples/korvane-session.dxf and rendered as korvane-session.png"
