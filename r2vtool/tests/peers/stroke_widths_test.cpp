// Delivered widths against strokes drawn by numpy: imgvector's JSON widths
// of straight strokes 1 to 12 pixels wide at several angles match the width
// of the raster numpy drew (its black pixels over the stroke's length), and
// dashed lines of odd widths join into one dashed line. Python draws and
// checks; the vectorizer's only part is the JSON it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "imgvector"; }
fs::path scratch() {
  fs::path dir = fs::path(KORVANE_TEST_TMP) / "stroke_widths";
  fs::create_directories(dir);
  return dir;
}

// Pixel (i, j) covers (i, j) to (i + 1, j + 1). A stroke is the pixels whose
// centres lie within half its width of a segment, between the segment's end
// normals (flat ends), so that black pixels over length is the raster's own
// width. An odd width is centred on pixel centres and an even one between
// pixels, as a pen of whole pixels draws them.
const char* const kDraw = R"(
import json, math, sys
import numpy as np

def stroke(img, x0, y0, x1, y1, w):
    y, x = np.mgrid[0:img.shape[0], 0:img.shape[1]] + 0.5
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    t = ((x - x0) * dx + (y - y0) * dy) / (length * length)
    across = np.abs((x - x0) * dy - (y - y0) * dx) / length
    body = (t >= 0) & (t <= 1) & (across < w / 2)
    img |= body
    return body.sum() / length

def save(img, path):
    h, w = img.shape
    open(path, 'wb').write(b'P4\n%d %d\n' % (w, h) + np.packbits(img, axis=1).tobytes())

kind, out = sys.argv[1], sys.argv[2]
truth = []
if kind == 'strokes':
    cell, half = 170, 60
    widths, angles = range(1, 13), [0, 90, 15, 30, 45, 60]
    img = np.zeros((cell * len(angles), cell * len(widths)), bool)
    for i, w in enumerate(widths):
        for j, deg in enumerate(angles):
            cx, cy = cell * i + cell // 2 + (0.5 if w % 2 else 0), cell * j + cell // 2 + (0.5 if w % 2 else 0)
            a = math.radians(deg)
            ux, uy = half * math.cos(a), -half * math.sin(a)
            raster = stroke(img, cx - ux, cy - uy, cx + ux, cy + uy, w)
            truth.append({'width': w, 'deg': deg, 'cx': cx, 'cy': cy, 'raster': raster})
else:
    cases = [(3, 18, 6, 0), (5, 30, 8, 0), (7, 44, 10, 0), (3, 16, 6, 10), (1, 12, 5, 0),
             (1, 12, 5, 30), (3, 16, 6, 30), (3, 26, 8, 45), (5, 30, 8, 10), (4, 24, 8, 0)]
    cell = 320
    img = np.zeros((cell, cell * len(cases)), bool)
    for k, (w, dash, gap, deg) in enumerate(cases):
        a = math.radians(deg)
        ux, uy = math.cos(a), -math.sin(a)
        x0, y0 = cell * k + 20 + (0.5 if w % 2 else 0), cell - 30 + (0.5 if w % 2 else 0)
        s = 0
        while s + dash <= 260:
            stroke(img, x0 + s * ux, y0 + s * uy, x0 + (s + dash) * ux, y0 + (s + dash) * uy, w)
            s += dash + gap
        truth.append({'width': w, 'dash': dash, 'gap': gap, 'deg': deg, 'left': cell * k, 'right': cell * (k + 1)})
save(img, out + '.pbm')
json.dump(truth, open(out + '.truth', 'w'))
)";

// Every stroke gives one line whose width is the raster's within a pixel
// step across it: exactly (but for the stroke's ends) along the axes, half a
// pixel when slanted, and 0.75 at 45 degrees, where the raster's width comes
// in steps of 0.71 pixels.
const char* const kCheckStrokes = R"(
import json, math, sys
lines = [e for e in json.load(open(sys.argv[1]))['entities'] if e['kind'] == 'line']
bad = []
for t in json.load(open(sys.argv[2])):
    near = [e for e in lines
            if abs((e['x1'] + e['x2']) / 2 - t['cx']) < 20 and abs((e['y1'] + e['y2']) / 2 - t['cy']) < 20]
    tolerance = 0.25 if t['deg'] in (0, 90) else 0.75 if t['deg'] == 45 else 0.5
    if len(near) != 1 or abs(near[0]['width'] - t['raster']) > tolerance:
        bad.append((t['width'], t['deg'], round(t['raster'], 2), [e['width'] for e in near]))
assert not bad, bad
)";

// Each dashed line comes out as one line marked dashed.
const char* const kCheckDashes = R"(
import json, sys
lines = json.load(open(sys.argv[1]))['entities']
bad = []
for t in json.load(open(sys.argv[2])):
    mine = [e for e in lines if t['left'] <= min(e['x1'], e['x2']) and max(e['x1'], e['x2']) < t['right']]
    if len(mine) != 1 or not mine[0]['dashed']:
        bad.append((t['width'], t['dash'], t['gap'], t['deg'], len(mine)))
assert not bad, bad
)";

void write(const fs::path& file, const char* text) { std::ofstream(file) << text; }

// Draws the page of the given kind and vectorizes it; the JSON's path.
fs::path vectorized(const std::string& kind, const std::string& options) {
  const fs::path base = scratch() / kind, draw = scratch() / "draw.py";
  write(draw, kDraw);
  EXPECT_EQ(std::system(("/usr/bin/python3 " + draw.string() + " " + kind + " " + base.string()).c_str()), 0);
  const std::string tif = base.string() + ".tif", json = base.string() + ".json";
  EXPECT_EQ(std::system(("/usr/bin/convert " + base.string() + ".pbm -compress Group4 " + tif).c_str()), 0);
  fs::remove(json);
  EXPECT_EQ(std::system((program().string() + " " + options + " " + tif + " " + json).c_str()), 0);
  return json;
}

bool holds(const char* check, const fs::path& json, const std::string& kind) {
  const fs::path script = scratch() / (kind + "_check.py");
  write(script, check);
  const std::string truth = (scratch() / kind).string() + ".truth";
  return std::system(("/usr/bin/python3 " + script.string() + " " + json.string() + " " + truth).c_str()) == 0;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(StrokeWidths, DeliveredWidthsAreTheRastersAtEveryWidthAndAngle) {
  const fs::path json = vectorized("strokes", "--snap none");
  EXPECT_TRUE(holds(kCheckStrokes, json, "strokes")) << contents(json);
}

// Short dashes of odd widths drawn along the axes: a width read one pixel too
// wide made them too short to start a joined line.
TEST(StrokeWidths, DashedLinesOfOddWidthsComeOutAsOneDashedLine) {
  const fs::path json = vectorized("dashes", "--linear --linestyles");
  EXPECT_TRUE(holds(kCheckDashes, json, "dashes")) << contents(json);
}

}  // namespace
