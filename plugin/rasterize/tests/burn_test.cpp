// Burning single shapes into the raster: the clip against the raster widened
// by the pen (rows turned over so that angles keep their sense), the pen
// rounded half up for the engine, shapes off the raster skipped, engine
// statuses answered, and the glyph outline collector.
#include <cmath>
#include <numbers>

#include "host/db/entitydata.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/images/activeimage.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/rasterizestatus.h"
#include "plugin/shell/catalog.h"

using namespace edittest;

namespace {

constexpr double kPi = std::numbers::pi;

// Black pixels of column x.
int columnInk(const BitmapModel &m, uint32_t x) {
  int n = 0;
  for (uint32_t y = 0; y < m.rows; ++y) n += m.get(x, y) ? 1 : 0;
  return n;
}

} // namespace

TEST(RasterClip, AgainstTheRasterWidenedByThePen) {
  shelltest::PluginSession s("");
  RastLayerState &layer = *RastLayerTable.current;
  layer.pixelWidth = 100;
  layer.pixelHeight = 50;
  struct Case {
    const char *name;
    int kind;
    double g[5];
    double margin;
    int answer;
  } cases[] = {
      {"point inside", kClipPoint, {50, 25}, 0, 1},
      {"point left", kClipPoint, {-1, 25}, 0, 2},
      {"point within the pen", kClipPoint, {-1, 25}, 1.5, 1},
      {"segment half a pixel left, pen 1", kClipSegment, {-0.5, 10, -0.5, 40}, 1, 1},
      {"segment two pixels left, pen 1", kClipSegment, {-2, 10, -2, 40}, 1, 2},
      {"segment across the right side", kClipSegment, {50, 10, 150, 10}, 0, 3},
      {"zero-length segment off the raster", kClipSegment, {120, 10, 120, 10}, 0, 2},
      {"zero-length segment on it", kClipSegment, {50, 10, 50, 10}, 0, 1},
      {"circle inside", kClipCircle, {50, 25, 10}, 0, 1},
      {"circle off the raster", kClipCircle, {200, 25, 10}, 0, 2},
      {"circle round the whole raster", kClipCircle, {50, 25, 100}, 0, 2},
      {"circle across the bottom row", kClipCircle, {50, 50, 10}, 0, 3},
      // Above the top row (y down): counter-clockwise from 180 to 360 degrees
      // is the lower half on the drawing, the one towards the raster.
      {"arc bending towards the raster", kClipArc, {50, -3, 2, kPi, 2 * kPi}, 1.5, 3},
      {"arc bending away from it", kClipArc, {50, -3, 2, 0, kPi}, 1.5, 2},
      {"unknown kind", 5, {0, 0}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClipToRaster(c.g, c.kind, c.margin), c.answer);
  }
}

TEST(BurnStatus, SevenIsDoneAndOtherStatusesAreShown) {
  shelltest::PluginSession s("");
  EXPECT_EQ(ReportBurnStatus(0), 0);
  EXPECT_EQ(ReportBurnStatus(7), 0);
  EXPECT_FALSE(s.shown(PromptText(7)));
  EXPECT_EQ(ReportBurnStatus(27), 2);
  EXPECT_TRUE(s.shown(PromptText(27)));
}

TEST_F(EditTest, ThePenIsRoundedHalfUpAndShapesOffTheRasterAreSkipped) {
  const BitmapModel blank(40, 60);
  EditSession e(blank, "pen", "");
  e.run();
  ASSERT_EQ(ReditBeginRasterize(), 0);
  const double a[2] = {10, 10}, b[2] = {50, 10}, c[2] = {10, 25}, d[2] = {50, 25};
  EXPECT_EQ(BurnSegment(a, b, 1.49), 0);
  EXPECT_EQ(BurnSegment(c, d, 1.5), 0);
  const double off1[2] = {-2, 5}, off2[2] = {-2, 35};
  EXPECT_EQ(BurnSegment(off1, off2, 1), 0);
  ASSERT_EQ(ReditEndRasterize(), 0);
  const BitmapModel m = e.engine();
  int thin = 0, thick = 0;
  for (uint32_t y = 0; y < 18; ++y) thin += m.get(30, y) ? 1 : 0;
  for (uint32_t y = 18; y < 40; ++y) thick += m.get(30, y) ? 1 : 0;
  EXPECT_EQ(thin, 1);
  EXPECT_EQ(thick, 2);
  EXPECT_EQ(columnInk(m, 0), 0);
}

TEST_F(EditTest, CollectedOutlinesAreFilledInOneCall) {
  const BitmapModel blank(40, 60);
  EditSession e(blank, "outline", "");
  e.run();
  OutlineCollector *collector = EnsureOutlineCollector();
  ASSERT_EQ(collector, ActiveOutlineCollector);
  ASSERT_EQ(EnsureOutlineCollector(), collector);
  ClearOutlineCollector(collector);
  collector->mode = 1;
  // A 20 x 20 square, its sides as segments in pixels.
  const double corners[5][2] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  ASSERT_EQ(ReditBeginRasterize(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RasterizeLine(corners[i], corners[i + 1], 1, nullptr, 1), 0);
  EXPECT_EQ(collector->count, 8);
  EXPECT_EQ(collector->capacity, 48);
  ASSERT_EQ(ReditEndRasterize(), 0);
  EXPECT_EQ(differences(e.engine(), blank), "");
  ASSERT_EQ(ReditBeginRasterize(), 0);
  EXPECT_EQ(FlushOutlineCollector(collector), 0);
  ASSERT_EQ(ReditEndRasterize(), 0);
  BitmapModel m = e.engine();
  EXPECT_TRUE(m.get(20, 20));
  EXPECT_TRUE(m.get(12, 28));
  EXPECT_FALSE(m.get(35, 20));
  // Burning mode: a flush draws nothing.
  ClearOutlineCollector(collector);
  EXPECT_EQ(collector->mode, 0);
  EXPECT_EQ(collector->count, 0);
  EXPECT_EQ(FlushOutlineCollector(collector), 0);
  EXPECT_EQ(differences(e.engine(), m), "");
  // 24 segments fill the first 48 points; the 25th grows the array to 96.
  collector->mode = 1;
  for (int i = 0; i < 24; ++i) EXPECT_EQ(CollectOutlineSegment(corners[0], corners[1], collector), 0);
  EXPECT_EQ(collector->capacity, 48);
  EXPECT_EQ(CollectOutlineSegment(corners[2], corners[3], collector), 0);
  EXPECT_EQ(collector->capacity, 96);
  EXPECT_EQ(collector->count, 50);
  EXPECT_EQ(collector->points[48].x, 30);
  EXPECT_EQ(collector->points[49].y, 30);
  ClearOutlineCollector(collector);
}

TEST_F(EditTest, AnArcKeepsItsPlaceOnATurnedImage) {
  const BitmapModel blank(100, 100);
  EditSession e(blank, "turned", "");
  e.run();
  // The image turned a quarter about its insertion point.
  host::Database &db = e.s.session.documents().curDocument()->database();
  const host::ObjectId id = GetZevState().GetImageId();
  {
    auto image = db.open<host::Entity>(id, host::OpenMode::ForWrite);
    ASSERT_TRUE(image);
    host::ImageData data = std::get<host::ImageData>(image->data());
    data.u = {-data.u.y, data.u.x, 0};
    data.v = {-data.v.y, data.v.x, 0};
    ASSERT_EQ(image->setData(host::EntityData{data}), host::Es::Ok);
  }
  ASSERT_EQ(ComputeImageTransforms(id), 1);
  ASSERT_NEAR(GetImageRotation(), kPi / 2, 1e-12);
  // A quarter arc of radius 30 pixels about the middle of the raster, its
  // angles on the drawing.
  double centre[2] = {50, 50};
  PixelToModel(centre);
  const double radius = 30 / kScale;
  const ArcShape arc{centre[0], centre[1], radius, radius, 0, kPi / 2, 0};
  ASSERT_EQ(ReditBeginRasterize(), 0);
  EXPECT_EQ(RasterizeArc(&arc, 3), 0);
  ASSERT_EQ(ReditEndRasterize(), 0);
  const BitmapModel m = e.engine();
  // Ink where the drawing's arc passes, none on the opposite side.
  auto inkAt = [&](double angle) {
    double point[2] = {centre[0] + radius * std::cos(angle), centre[1] + radius * std::sin(angle)};
    WcsToPixel(point);
    return m.get(static_cast<uint32_t>(point[0]), static_cast<uint32_t>(point[1])) != 0;
  };
  for (double angle : {0.05, kPi / 4, kPi / 2 - 0.05}) EXPECT_TRUE(inkAt(angle)) << angle;
  for (double angle : {kPi, 5 * kPi / 4, 3 * kPi / 2}) EXPECT_FALSE(inkAt(angle)) << angle;
}

TEST(OutlineCollector, ASegmentThatCannotBeKeptFailsTheLine) {
  shelltest::PluginSession s("");
  // A collector that cannot grow any further: the segment is not kept, the
  // points before it stay, and the line reports the shortage.
  OutlineCollector full{1, nullptr, INT32_MAX - 10, INT32_MAX - 11};
  const double a[2] = {1, 1}, b[2] = {5, 5};
  EXPECT_EQ(CollectOutlineSegment(a, b, &full), 1);
  EXPECT_EQ(full.count, INT32_MAX - 11);
  OutlineCollector *module = EnsureOutlineCollector();
  ActiveOutlineCollector = &full;
  EXPECT_EQ(RasterizeLine(a, b, 1, nullptr, 1), 2);
  ActiveOutlineCollector = module;
  EXPECT_TRUE(s.shown(PromptText(27)));
}

TEST_F(EditTest, VertexListsAreFilledOrOutlined) {
  const BitmapModel blank(60, 80);
  EditSession e(blank, "vertices", "");
  e.run();
  const G_POINT filled[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  const G_POINT outline[4] = {{45, 10}, {70, 10}, {70, 40}, {45, 40}};
  ASSERT_EQ(ReditBeginRasterize(), 0);
  EXPECT_EQ(BurnVertexList(filled, 4, 1, 1), 0);
  EXPECT_EQ(BurnVertexList(outline, 4, 0, 1.9), 0);
  ASSERT_EQ(ReditEndRasterize(), 0);
  const BitmapModel m = e.engine();
  EXPECT_TRUE(m.get(20, 20));
  EXPECT_TRUE(m.get(57, 10));
  EXPECT_FALSE(m.get(57, 25));
  // The outline's pen is cut to one pixel.
  int rows = 0;
  for (uint32_t y = 0; y < 25; ++y) rows += m.get(57, y) ? 1 : 0;
  EXPECT_EQ(rows, 1);
}
