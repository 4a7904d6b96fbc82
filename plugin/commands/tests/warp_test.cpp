// GWARP: pairs typed on the command line and built in the scripted point-
// pair dialog; the warped raster compared with a model of the warp written
// here in numpy (a Delaunay mesh of the image corners and the source points,
// each triangle mapped affinely onto its targets, the corners fixed); the
// grid of target points without repeats; cancels at every prompt leaving the
// drawing and the raster as they were; the engine's undo.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "plugin/commands/tests/allocsweep.h"
#include "plugin/commands/tests/edittest.h"

#include "plugin/commands/commandbodies.h"

#include "host/db/block.h"
#include "host/db/entity.h"
#include "plugin/commands/warp.h"
#include "dialogs/warp/warpdlg.h"
#include "plugin/commands/warpgrid.h"

using edittest::BitmapModel;
using edittest::EditSession;

namespace {

constexpr uint32_t kSide = 200;

// Black 6 x 6 squares on a grid, away from the border.
BitmapModel squares() {
  BitmapModel m(kSide, kSide);
  for (uint32_t cy = 25; cy < kSide - 20; cy += 30)
    for (uint32_t cx = 25; cx < kSide - 20; cx += 30)
      for (uint32_t y = cy; y < cy + 6; ++y)
        for (uint32_t x = cx; x < cx + 6; ++x) m.set(x, y, 1);
  return m;
}

struct Pair {
  double sx, sy, tx, ty; // pixels
};

const std::vector<Pair> kPairs = {{61, 72, 68, 79}, {141, 63, 134, 57}, {103, 148, 97, 141}};

// The model's verdict on the warped picture: every square moved where the
// mesh takes its centre, within a pixel. Empty when they agree.
std::string modelVerdict(const BitmapModel &before, const BitmapModel &after, const std::vector<Pair> &pairs,
                         const std::string &name) {
  const auto dir = imagetest::scratch(name + "-model");
  const std::string in = (dir / "before.pbm").string(), out = (dir / "after.pbm").string();
  EXPECT_TRUE(testsupport::writePbm(in, before));
  EXPECT_TRUE(testsupport::writePbm(out, after));
  const std::string script = (dir / "model.py").string();
  std::ofstream(script) << R"(
import sys
import numpy as np
from scipy import ndimage
from scipy.spatial import Delaunay

def read(path):
    data = open(path, 'rb').read()
    fields = data.split(maxsplit=3)
    w, h = int(fields[1]), int(fields[2])
    bits = np.unpackbits(np.frombuffer(fields[3], np.uint8)).reshape(h, -1)[:, :w]
    return bits.astype(bool)

def blobs(picture):
    labels, n = ndimage.label(ndimage.binary_dilation(picture, np.ones((3, 3))))
    return [c[::-1] for c in ndimage.center_of_mass(picture, labels, range(1, n + 1))]

before, after = read(sys.argv[1]), read(sys.argv[2])
h, w = before.shape
pairs = np.array([float(v) for v in sys.argv[3:]]).reshape(-1, 4)
corners = np.array([[0, 0], [w, 0], [w, h], [0, h]], float)
src = np.vstack([corners, pairs[:, :2]])
dst = np.vstack([corners, pairs[:, 2:]])
mesh = Delaunay(src)

def warp(p):
    t = mesh.find_simplex(p)
    m = mesh.transform[t]
    b = m[:2].dot(p - m[2])
    bary = np.append(b, 1 - b.sum())
    return bary.dot(dst[mesh.simplices[t]])

# Pixel centres: the centroid of a square's pixel centres is its centre.
want = [warp(np.array(c) + 0.5) for c in blobs(before)]
got = [np.array(c) + 0.5 for c in blobs(after)]
bad = []
if len(want) != len(got):
    bad.append('%d squares, the model has %d' % (len(got), len(want)))
for p in want:
    d = min(np.hypot(*(p - q)) for q in got) if got else 1e9
    if d > 1.0:
        bad.append('square expected at %.2f,%.2f is %.2f away' % (p[0], p[1], d))
print('; '.join(bad))
)";
  std::string command = "/usr/bin/python3 " + script + " " + in + " " + out;
  for (const Pair &p : pairs)
    for (double v : {p.sx, p.sy, p.tx, p.ty}) command += " " + std::to_string(v);
  FILE *pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string verdict;
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) verdict += buffer;
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << verdict;
  while (!verdict.empty() && verdict.back() == '\n') verdict.pop_back();
  return verdict;
}

// The pairs as command-line answers: source, then target.
std::string at(double x, double y) { return edittest::at(x, y, kSide); }

std::string typedPairs(const std::vector<Pair> &pairs) {
  std::string out;
  for (const Pair &p : pairs) out += at(p.sx, p.sy) + "\n" + at(p.tx, p.ty) + "\n";
  return out;
}

// Entities of model space other than the image: the markers left behind.
size_t otherEntities(EditSession &e) {
  host::Database &db = e.s.session.documents().curDocument()->database();
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  size_t n = 0;
  for (host::ObjectId id : block->entities()) {
    auto ent = db.open<host::Entity>(id, host::OpenMode::ForRead);
    if (ent && !std::holds_alternative<host::ImageData>(ent->data())) ++n;
  }
  return n;
}

class Warp : public edittest::EditTest {};

} // namespace

TEST(WarpGrid, PointsWithoutRepeats) {
  struct Case {
    double w, h, cw, ch;
    std::vector<double> xs, ys;
  };
  const Case cases[] = {
      {10, 10, 5, 5, {0, 5, 10}, {0, 5, 10}},
      // Exact across, not up: the column at the right edge once only.
      {10, 7, 5, 5, {0, 5, 10}, {0, 5, 7}},
      {7, 10, 5, 5, {0, 5, 7}, {0, 5, 10}},
      {7, 7, 5, 5, {0, 5, 7}, {0, 5, 7}},
      {10, 10, 3, 4, {0, 3, 6, 9, 10}, {0, 4, 8, 10}},
      // A cell as large as the region: its corners.
      {4, 4, 4, 4, {0, 4}, {0, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const auto points = WarpGridPoints(1, 2, 1 + c.w, 2 + c.h, c.cw, c.ch);
    ASSERT_EQ(points.size(), c.xs.size() * c.ys.size());
    size_t i = 0;
    for (double y : c.ys)
      for (double x : c.xs) {
        EXPECT_EQ(points[i].x, 1 + x);
        EXPECT_EQ(points[i].y, 2 + y);
        ++i;
      }
  }
  EXPECT_TRUE(WarpGridPoints(0, 0, 10, 10, 11, 5).empty());
  EXPECT_TRUE(WarpGridPoints(0, 0, 10, 10, 0, 5).empty());
  EXPECT_TRUE(WarpGridPoints(0, 0, 10, 10, 5, NAN).empty());
  EXPECT_TRUE(WarpGridPoints(0, 0, 1e6, 1e6, 1, 1).empty());
}

TEST_F(Warp, TypedPairsWarpAsTheModelSaysAndUndoGivesThePictureBack) {
  const BitmapModel picture = squares();
  EditSession e(picture, "warp-typed", "GWARP\n3\n" + typedPairs(kPairs));
  e.run();
  const BitmapModel warped = e.engine();
  EXPECT_NE(edittest::differences(warped, picture), "") << e.s.out;
  EXPECT_EQ(modelVerdict(picture, warped, kPairs, "typed"), "");
  EXPECT_EQ(edittest::differences(e.definition(), warped), "");
  EXPECT_EQ(otherEntities(e), 0u) << "markers left behind";
  ASSERT_EQ(RasterEdit(REDIT_UNDO, nullptr), 0);
  EXPECT_EQ(edittest::differences(e.engine(), picture), "");
}

TEST_F(Warp, OnePairIsTooFew) {
  const BitmapModel picture = squares();
  EditSession e(picture, "warp-one", "GWARP\n1\n");
  e.run();
  EXPECT_TRUE(e.s.shown("At least two point pairs are needed.")) << e.s.out;
  EXPECT_EQ(edittest::differences(e.engine(), picture), "");
}

// Two pairs added, Enter at the third source: the dialog lists two pairs and
// OK warps with them.
TEST_F(Warp, DialogAddThenOkWarpsWithThePairs) {
  const BitmapModel picture = squares();
  const std::vector<Pair> two(kPairs.begin(), kPairs.begin() + 2);
  EditSession e(picture, "warp-dialog", "GWARP\n!warp add\n" + typedPairs(two) + "\n!warp ok\n");
  e.run(true);
  const auto &shown = WarpDialogShown();
  ASSERT_EQ(shown.size(), 17u + 2u) << e.s.out;
  EXPECT_EQ(shown[0], "Warp");
  EXPECT_EQ(shown[9], "Add Point Pairs");
  EXPECT_EQ(modelVerdict(picture, e.engine(), two, "dialog"), "");
  EXPECT_EQ(otherEntities(e), 0u);
}

// Save List from the script: the report lists the pairs in drawing units,
// the dialog stays open and OK then warps with them.
TEST_F(Warp, DialogSaveListWritesTheReportAndStaysOpen) {
  const BitmapModel picture = squares();
  const std::vector<Pair> two(kPairs.begin(), kPairs.begin() + 2);
  const std::string report = (imagetest::scratch("warp-save") / "pairs.txt").string();
  EditSession e(picture, "warp-save",
                "GWARP\n!warp add\n" + typedPairs(two) + "\n!warp save " + report + "\n!warp ok\n");
  e.run(true);
  std::ifstream in(report, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string rows;
  for (size_t i = 0; i < two.size(); ++i) {
    char row[160];
    std::snprintf(row, sizeof row, "%zu\t%.3f\t%.3f\t\t\t%.3f\t%.3f\n", i + 1, two[i].sx / 100,
                  (kSide - two[i].sy) / 100, two[i].tx / 100, (kSide - two[i].ty) / 100);
    rows += row;
  }
  EXPECT_EQ(text.substr(0, 23), "\t\tVYR Warp Report File\n") << e.s.out;
  ASSERT_GE(text.size(), rows.size());
  EXPECT_EQ(text.substr(text.size() - rows.size()), rows);
  EXPECT_EQ(modelVerdict(picture, e.engine(), two, "save"), "");
  EXPECT_EQ(otherEntities(e), 0u);
}

TEST_F(Warp, DialogEditsTheList) {
  const BitmapModel picture = squares();
  std::vector<Pair> five;
  for (int i = 0; i < 5; ++i) five.push_back({20.0 + 30 * i, 40, 22.0 + 30 * i, 44});
  EditSession e(picture, "warp-edit",
                std::string("GWARP\n") +
                    // Buttons that need pairs do nothing without them.
                    "!warp delete 0\n!warp clear\n!warp add\n" + typedPairs(five) + "\n" +
                    // Delete without a line selected: said, nothing changes.
                    "!warp delete\n" +
                    // Modify pair 1, Enter at both prompts: the target moves onto the source.
                    "!warp modify 0\n\n\n" +
                    // Delete pair 2, then cancel to see the list.
                    "!warp delete 1\n!warp cancel\n");
  e.run(true);
  EXPECT_TRUE(e.s.shown("There are no point pairs to delete.")) << e.s.out;
  const auto &shown = WarpDialogShown();
  ASSERT_EQ(shown.size(), 17u + 4u) << e.s.out;
  char row[160];
  std::snprintf(row, sizeof row, "1\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f", five[0].sx / 100, (kSide - five[0].sy) / 100,
                five[0].sx / 100, (kSide - five[0].sy) / 100, 0.0);
  EXPECT_EQ(shown[17], row);
  EXPECT_EQ(shown[18].substr(0, 2), "2\t");
  EXPECT_EQ(shown[18].substr(2, 6), std::to_string(five[2].sx / 100).substr(0, 5) + "\t");
  // Cancelled: no markers, the raster as it was.
  EXPECT_EQ(otherEntities(e), 0u);
  EXPECT_EQ(edittest::differences(e.engine(), picture), "");
}

TEST_F(Warp, DialogClearAllLeavesNoPairsAndNoMarkers) {
  const BitmapModel picture = squares();
  std::vector<Pair> five;
  for (int i = 0; i < 5; ++i) five.push_back({20.0 + 30 * i, 40, 22.0 + 30 * i, 44});
  EditSession e(picture, "warp-clear", "GWARP\n!warp add\n" + typedPairs(five) + "\n!warp clear\n!warp ok\n");
  e.run(true);
  EXPECT_EQ(WarpDialogShown().size(), 17u);
  EXPECT_TRUE(e.s.shown("At least two point pairs are needed.")) << e.s.out;
  EXPECT_EQ(otherEntities(e), 0u);
  EXPECT_EQ(edittest::differences(e.engine(), picture), "");
}

// A region 1 x 0.7 by cells of 0.5: three columns (not four), three rows;
// Enter keeps each grid point as its own source.
TEST_F(Warp, DialogGridAsksEachPointOnce) {
  const BitmapModel picture = squares();
  EditSession e(picture, "warp-grid",
                "GWARP\n!warp grid\n0.5,0.5\n1.5,1.2\n0,0\n0.5,0.5\n" + std::string(9, '\n') + "!warp cancel\n");
  e.run(true);
  const auto &shown = WarpDialogShown();
  ASSERT_EQ(shown.size(), 17u + 9u) << e.s.out;
  std::set<std::string> rows;
  for (size_t i = 17; i < shown.size(); ++i) rows.insert(shown[i].substr(shown[i].find('\t')));
  EXPECT_EQ(rows.size(), 9u);
  EXPECT_EQ(otherEntities(e), 0u);
}

TEST_F(Warp, EscapeAtTheGridKeepsThePointDisplay) {
  const BitmapModel picture = squares();
  EditSession e(picture, "warp-pd", "GWARP\n!warp grid\n");
  host::Database &db = e.s.session.documents().curDocument()->database();
  ASSERT_EQ(db.sysVars().set("PDMODE", std::int64_t{3}), host::Es::Ok);
  ASSERT_EQ(db.sysVars().set("PDSIZE", 0.5), host::Es::Ok);
  e.run(true);
  EXPECT_EQ(db.sysVars().getInt("PDMODE"), 3);
  EXPECT_EQ(db.sysVars().getReal("PDSIZE"), 0.5);
  EXPECT_EQ(otherEntities(e), 0u);
}

// The command-line script cut before each answer: the end of the script
// cancels the prompt, and the drawing and raster are as they were.
TEST_F(Warp, ACancelAtEveryPromptLeavesDrawingAndRasterAsTheyWere) {
  const BitmapModel picture = squares();
  std::vector<std::string> answers = {"GWARP", "3"};
  std::string rest = typedPairs(kPairs);
  for (size_t at; (at = rest.find('\n')) != std::string::npos; rest.erase(0, at + 1))
    answers.push_back(rest.substr(0, at));
  for (size_t n = 1; n < answers.size(); ++n) {
    SCOPED_TRACE(n);
    reset();
    std::string cut;
    for (size_t i = 0; i < n; ++i) cut += answers[i] + "\n";
    EditSession e(picture, "warp-cut", cut);
    e.run();
    EXPECT_EQ(edittest::differences(e.engine(), picture), "");
    EXPECT_EQ(otherEntities(e), 0u);
  }
}

TEST(WarpTexts, DialogIdsMapOntoTheDialogCatalogue) {
  shelltest::PluginSession s("");
  EXPECT_STREQ(warpIdToPrompt(5010), DlgPromptText(128));
  EXPECT_STREQ(warpIdToPrompt(5001), DlgPromptText(119));
  EXPECT_STREQ(warpIdToPrompt(5017), DlgPromptText(135));
  EXPECT_STREQ(warpIdToPrompt(5100), DlgPromptText(136));
  EXPECT_STREQ(warpIdToPrompt(5222), DlgPromptText(177));
  EXPECT_EQ(warpIdToPrompt(5300), nullptr);
  EXPECT_EQ(warpIdToPrompt(5018), nullptr);
  EXPECT_EQ(warpIdToPrompt(0), nullptr);
}

// Every allocation of the warp failed in turn (every few when there are
// many): a warp that fails says so, answers 0, leaves no marker and leaves
// the raster and its image as they were.
TEST_F(Warp, EveryFailedAllocationLeavesTheRasterAsItWas) {
  const BitmapModel picture = squares();
  const std::string answers = "3\n" + typedPairs(kPairs);
  auto attempt = [&](long n) {
    reset();
    EditSession e(picture, "warp-memory", "ARM\nTWARP\n" + answers + "COUNT\n");
    edittest::probe<GWARP>("TWARP");
    allocsweep::registerCommands();
    allocsweep::failAt = n;
    allocsweep::seen = false;
    edittest::lastResult = -1;
    e.run();
    heapFailAt(0);
    struct {
      int result;
      bool failed, reported;
      size_t markers;
      BitmapModel engine, definition;
    } out{edittest::lastResult, n > 0 && allocsweep::seen, e.s.shown("The warp failed."), otherEntities(e), e.engine(),
          e.definition()};
    return out;
  };
  const auto whole = attempt(0);
  ASSERT_EQ(whole.result, 1);
  const long steps = allocsweep::counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  for (long n = 1; n <= steps; n += std::max(1L, steps / 40)) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const auto o = attempt(n);
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(o.markers, 0u);
    if (o.result == 1) {
      EXPECT_EQ(edittest::differences(o.engine, whole.engine), "");
      continue;
    }
    ++failures;
    EXPECT_TRUE(o.reported);
    EXPECT_EQ(edittest::differences(o.engine, picture), "");
    EXPECT_EQ(edittest::differences(o.definition, picture), "");
  }
  EXPECT_GT(failures, 0);
}
