// Snaps through RasterEdit on drawn pictures: each mode's answer as the
// offset from the pick, canvas mappings, windows clipped at the picture's
// edges, the layers that contribute and those passed over, refused apertures,
// and the engine's pictures left as they were.
#include <cmath>
#include <string>

#include "engine/tests/engine_support.h"
#include "tests/support/drawgen.h"

namespace {

using enginetest::EngineTest;
using testsupport::BitmapModel;
using testsupport::TrueEntity;

constexpr double kUnset = -77;

// A line, a T, a circle and two boxes, one against the left edge.
BitmapModel drawing() {
  testsupport::Drawing d(200, 300);
  testsupport::draw(d, {TrueEntity::Line, 3, {30, 40, 150, 40}});
  testsupport::draw(d, {TrueEntity::Line, 3, {30, 120, 150, 120}});
  testsupport::draw(d, {TrueEntity::Line, 3, {90, 120, 90, 190}});
  testsupport::draw(d, {TrueEntity::Circle, 2, {230, 100, 40}});
  testsupport::drawBox(d.page, 250, 160, 289, 194);
  testsupport::drawBox(d.page, 0, 0, 9, 60);
  return d.page;
}

void layerZoom(int32_t layer, const G_EXTENTS& viewport, int32_t columns, int32_t rows,
               int32_t offsX = 0, int32_t offsY = 0) {
  reditLayerZoom z{viewport, rows, columns, offsX, offsY, layer};
  ASSERT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &z), 0);
}

void setVisible(int32_t layer, int32_t value) {
  reditLayerVisible v{value, layer};
  ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &v), 0);
}

// Layer `layer` made current and holding the picture, seen at scale 1.
void showOnLayer(int32_t layer, const BitmapModel& m) {
  ASSERT_EQ(enginetest::setLayer(layer), 0);
  ASSERT_EQ(enginetest::create(m.columns, m.rows, 300, 300), 0);
  ASSERT_TRUE(enginetest::putModel(m));
  layerZoom(layer, {0, 0, double(m.columns), double(m.rows)}, int32_t(m.columns),
            int32_t(m.rows));
  setVisible(layer, 1);
}

struct Snapped {
  int32_t status;
  uint32_t type;
  G_POINT offset;
};

Snapped snap(double x, double y, int32_t mode, double aperture = 10, double tolerance = 0) {
  reditSnap r{{x, y}, mode, aperture, tolerance, {kUnset, kUnset}, 99};
  const int32_t status = RasterEdit(REDIT_SNAP, &r);
  return {status, REDIT_SNAP_TYPE(&r), *REDIT_SNAP_RESULT(&r)};
}

class Snap : public EngineTest {};

// The snap picture's centre is the pick's pixel, so the point found in the
// picture is the pick's pixel plus the offset.
TEST_F(Snap, EachModeAnswersWithItsOffset) {
  const BitmapModel m = drawing();
  showOnLayer(0, m);
  struct Case {
    const char* name;
    double x, y;
    int32_t mode;
    uint32_t type;
    double fx, fy, tolerance;  // the point found, in the picture
  };
  const Case cases[] = {
      {"line end", 154, 42, 1, 1, 150, 40, 2},
      {"high mode bits are dropped", 154, 42, 0x71, 1, 150, 40, 2},
      {"beside the line", 90, 44, 4, 4, 90, 40, 1},
      {"T junction", 93, 124, 2, 2, 90, 120, 1.5},
      {"T stem's end", 91, 193, 1, 1, 90, 190, 2},
      {"outside the circle", 230, 56, 4, 4, 230, 60, 1},
      {"edge of a box from white", 245, 170, 8, 8, 250, 170, 0},
      {"edge of a box from inside", 252.5, 180.5, 8, 8, 250, 180, 0},
      {"window clipped on the left", 14, 45, 8, 8, 10, 45, 0},
      {"window clipped on the left and top", 14.5, 17.5, 8, 8, 10, 17, 0},
      {"window clipped on the right and bottom", 292, 197, 8, 8, 290, 195, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapped s = snap(c.x, c.y, c.mode);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.type, c.type);
    EXPECT_NEAR(std::trunc(c.x) + s.offset.x, c.fx, c.tolerance + 1e-9);
    EXPECT_NEAR(std::trunc(c.y) + s.offset.y, c.fy, c.tolerance + 1e-9);
  }
  EXPECT_EQ(enginetest::readModel().pixels, m.pixels);
}

TEST_F(Snap, NothingFoundAndRefusedAperturesGiveSeven) {
  showOnLayer(0, drawing());
  struct Case {
    const char* name;
    double x, y, aperture;
    int32_t mode;
  };
  const Case cases[] = {
      {"white far from everything", 20, 180, 10, 15},
      {"no mode", 154, 42, 10, 0},
      {"window off the picture", -100, -100, 10, 15},
      {"window from the last column's edge on", 330, 100, 10, 15},
      {"negative aperture", 154, 42, -1, 1},
      {"aperture beyond 1,000", 154, 42, 1000.5, 1},
      {"aperture not a number", 154, 42, NAN, 1},
      {"pick not a number", NAN, 42, 10, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapped s = snap(c.x, c.y, c.mode, c.aperture);
    EXPECT_EQ(s.status, REDIT_ST_NOTHING);
    EXPECT_EQ(s.type, 99u);
    EXPECT_EQ(s.offset.x, kUnset);
    EXPECT_EQ(s.offset.y, kUnset);
  }
}

// Canvas coordinates pass through the layer's zoom; the tolerance moves the
// pick up on the canvas.
TEST_F(Snap, PickIsMappedThroughTheLayerZoom) {
  const BitmapModel m = drawing();
  showOnLayer(0, m);
  // Twice magnified, the canvas shifted by (40, 30).
  layerZoom(0, {0, 0, 150, 100}, 300, 200, 40, 30);
  Snapped s = snap(2 * 154 + 40, 2 * 42 + 30, 1);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.type, 1u);
  EXPECT_NEAR(154 + s.offset.x, 150, 2);
  EXPECT_NEAR(42 + s.offset.y, 40, 2);
  s = snap(2 * 154 + 40, 2 * 42 + 30 + 8, 1, 10, 8);
  EXPECT_EQ(s.type, 1u);
  EXPECT_NEAR(42 + s.offset.y, 40, 2);

  // A canvas of no columns or rows maps nothing.
  layerZoom(0, {0, 0, 300, 200}, 0, 200);
  EXPECT_EQ(snap(154, 42, 1).status, REDIT_ST_NOTHING);
  layerZoom(0, {0, 0, 300, 200}, 300, 0);
  EXPECT_EQ(snap(154, 42, 1).status, REDIT_ST_NOTHING);
}

// The current layer gives its selection and its picture, other visible layers
// their pictures; hidden layers give nothing.
TEST_F(Snap, VisibleLayersAndTheSelectionContribute) {
  testsupport::Drawing other(200, 300);
  testsupport::draw(other, {TrueEntity::Line, 3, {200, 20, 280, 20}});
  showOnLayer(1, other.page);
  const BitmapModel m = drawing();
  showOnLayer(0, m);

  Snapped s = snap(284, 22, 1);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.type, 1u);
  EXPECT_NEAR(284 + s.offset.x, 280, 2);
  setVisible(1, 0);
  EXPECT_EQ(snap(284, 22, 1).status, REDIT_ST_NOTHING);

  // The T cut out into the selection is still found.
  enginetest::openWindowSelection({20, 100, 160, 199}, REDIT_MODE_ADD);
  s = snap(93, 124, 2);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.type, 2u);
  EXPECT_NEAR(93 + s.offset.x, 90, 1.5);

  setVisible(0, 0);
  EXPECT_EQ(snap(93, 124, 2).status, REDIT_ST_NOTHING);
}

// Every allocation of a snap from inside a black area failed in turn: the
// command fails or finds its point, and the engine's pictures stay whole.
TEST_F(Snap, FailedAllocationsLeaveThePicturesAlone) {
  const BitmapModel m = drawing();
  showOnLayer(0, m);
  heapFailAt(0);
  ASSERT_EQ(snap(252.5, 180.5, 15).status, 0);
  const long count = heapAllocationCount();
  ASSERT_GT(count, 0);
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(n);
    heapFailAt(n);
    const Snapped s = snap(252.5, 180.5, 15);
    heapFailAt(0);
    EXPECT_TRUE(s.status == 0 || s.status == REDIT_ST_NOTHING || s.status == REDIT_ST_NO_MEMORY)
        << s.status;
    if (s.status != 0) {
      EXPECT_EQ(s.offset.x, kUnset);
    }
    ASSERT_EQ(enginetest::readModel().pixels, m.pixels);
  }
}

}  // namespace
