#!/usr/bin/env bash
# The main job: installs, builds the Release configuration (no tests, no
# benchmarks), then runs the product's own road: the CAD host korvane with the
# plug-in module attaches the scanned sample sheet (data/samples/scan.tif, made
# from the drawing by scripts/make-scan-sample.py), deskews and despeckles it,
# converts its lines, arcs and circles to entities with GCONVRT, saves the
# drawing as DXF beside the cleaned image and renders it as PNG. The toolkit's
# programs follow on the same samples: imgconvert translates the drawing into
# CALS, PCX and PostScript, imgvector vectorizes it into JSON and SVG, and
# imgclean straightens and cleans the scan. The benchmarks have their own
# script, scripts/bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${BUILD_DIR:-build/release}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

samples="$build/samples-out"
mkdir -p "$samples"

# The plug-in's road. The script names the image beside it, so korvane runs in
# the output folder on a copy of the scan; saving the drawing writes the
# cleaned image back into that copy.
bin=$(cd "$build/host/program" && pwd)
rm -f "$samples/korvane-drawing.tif" "$samples/korvane-drawing.dxf" "$samples/korvane-drawing.png"
cp data/samples/scan.tif "$samples/korvane-drawing.tif"
script=$PWD/data/samples/korvane-convert.scr
(cd "$samples" && "$bin/korvane" --plugin "$bin/rasedit.so" --script "$script" \
  --save korvane-drawing.dxf --render korvane-drawing.png >/dev/null)
[ -s "$samples/korvane-drawing.dxf" ] && [ -s "$samples/korvane-drawing.png" ]
/usr/bin/python3 - "$samples/korvane-drawing.dxf" <<'PYTHON'
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
errors = len(doc.audit().errors)
kinds = {}
for e in doc.modelspace():
    kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
print("korvane-drawing.dxf:", ", ".join("%d %s" % (n, k) for k, n in sorted(kinds.items())),
      "; audit errors:", errors)
sys.exit(1 if errors or not kinds.get("LINE") else 0)
PYTHON
echo "korvane: data/samples/scan.tif deskewed, despeckled and converted; $samples/korvane-drawing.dxf saved beside the cleaned korvane-drawing.tif and rendered as korvane-drawing.png"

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

