// The display path: runs collected from the engine's callbacks and pasted
// into the target definition's pixels, checked against the engine's own
// picture bit for bit; the run clipping at the row's end; pixel accessors.
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/script/script.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/images/tests/imagetest.h"

namespace {

using Drawing = imagetest::Session;

// A bitonal definition holding pixels, shown by one image entity that is the
// display's target.
struct Target {
  host::ObjectId image, def;
};

Target attach(host::Database &db, std::shared_ptr<host::PixelBuffer> pixels) {
  Target t;
  EXPECT_EQ(db.addImageDef(std::make_unique<host::ImageDef>(), "scan", &t.def), host::Es::Ok);
  {
    auto def = db.open<host::ImageDef>(t.def, host::OpenMode::ForWrite);
    const int w = pixels->width(), h = pixels->height();
    EXPECT_EQ(def->setPixels(std::move(pixels), w, h), host::Es::Ok);
  }
  host::ImageData data;
  data.definition = t.def;
  data.width = 1;
  data.height = 1;
  EXPECT_EQ(db.appendEntity(std::make_unique<host::Entity>(host::EntityData{data}), {}, &t.image), host::Es::Ok);
  EXPECT_EQ(db.linkImage(t.image, t.def), host::Es::Ok);
  GetZevState().Reset();
  GetZevState().SetImageId(t.image);
  GetZevState().SetTargetId(t.image);
  return t;
}

std::shared_ptr<const host::PixelBuffer> pixelsOf(host::Database &db, host::ObjectId def) {
  auto d = db.open<host::ImageDef>(def, host::OpenMode::ForRead);
  return d->pixels();
}

std::shared_ptr<host::PixelBuffer> blank(int w, int h) {
  auto p = std::make_shared<host::PixelBuffer>();
  EXPECT_EQ(p->create(host::PixelModel::Bitonal, w, h), host::PixelStatus::Ok);
  return p;
}

// One paint of the given runs per row, as the engine delivers it.
void paint(int colour, const std::vector<std::vector<int32_t>> &rows) {
  DrawingColor(colour, 0);
  DisplayContext ctx{0, nullptr};
  std::vector<int32_t> buffer(64);
  ctx.buffer = buffer.data();
  ASSERT_EQ(DrawingInitializer(&ctx, 0, 0, int32_t(rows.size()), 0), 1);
  for (const auto &runs : rows) {
    std::copy(runs.begin(), runs.end(), buffer.begin());
    buffer[runs.size()] = buffer[runs.size() + 1] = -1;
    EXPECT_EQ(DrawingSline(&ctx), buffer.data());
  }
  EXPECT_EQ(DrawingTerminator(&ctx), 1);
}

class Display : public ::testing::Test {
protected:
  void TearDown() override {
    DrawingColor(0, 0);
    GetZevState().Reset();
  }
};

TEST_F(Display, RunsSetAndClearThePixelsOfTheirRow) {
  Drawing d;
  const Target t = attach(d.db(), blank(40, 3));
  paint(0, {{}, {10, 20, 30, 31}, {}});
  auto p = pixelsOf(d.db(), t.def);
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(p->bit(x, 1), (x >= 10 && x < 20) || x == 30) << x;
    EXPECT_FALSE(p->bit(x, 0));
    EXPECT_FALSE(p->bit(x, 2));
  }
  paint(2, {{}, {12, 14}, {}});
  p = pixelsOf(d.db(), t.def);
  EXPECT_TRUE(p->bit(11, 1));
  EXPECT_FALSE(p->bit(12, 1));
  EXPECT_FALSE(p->bit(13, 1));
  EXPECT_TRUE(p->bit(14, 1));
}

// The pick image: highlight sets, foreground clears, and the colour callback
// answers 0; in the main image it answers the mode.
TEST_F(Display, PickImageTakesOnlyTheHighlight) {
  Drawing d;
  const Target t = attach(d.db(), blank(16, 1));
  EXPECT_EQ(DrawingColor(0, 0), 1);
  GetZevState().SetMode(2);
  EXPECT_EQ(DrawingColor(1, 0), 0);
  paint(1, {{0, 8}});
  paint(0, {{2, 4}});
  auto p = pixelsOf(d.db(), t.def);
  EXPECT_EQ(p->row(0)[0], 0xCF);
  EXPECT_EQ(p->row(0)[1], 0x00);
}

// Runs at and beyond the right edge stop at the last column.
TEST_F(Display, RunsBeyondTheWidthAreClipped) {
  Drawing d;
  // 13 columns: the second byte's last three bits are not pixels.
  const Target t = attach(d.db(), blank(13, 2));
  paint(0, {{10, 13}, {5, 4000}});
  auto p = pixelsOf(d.db(), t.def);
  EXPECT_EQ(p->row(0)[0], 0x00);
  EXPECT_EQ(p->row(0)[1], 0x38);
  EXPECT_EQ(p->row(1)[0], 0x07);
  EXPECT_EQ(p->row(1)[1], 0xF8);
  // Directly: a run far past the row touches nothing after it.
  uint8_t row[6] = {0, 0, 0xAA, 0xAA, 0xAA, 0xAA};
  SetRunBits(7, 9, row, 16);
  EXPECT_EQ(row[0], 0x01);
  EXPECT_EQ(row[1], 0x80);
  SetRunBits(-5, 1000000, row, 16);
  EXPECT_EQ(row[0], 0xFF);
  EXPECT_EQ(row[1], 0xFF);
  EXPECT_EQ(row[2], 0xAA);
  SetRunBits(20, 30, row, 16);
  EXPECT_EQ(row[2], 0xAA);
}

TEST_F(Display, OnePaintPastesOnce) {
  Drawing d;
  const Target t = attach(d.db(), blank(8, 1));
  paint(0, {{1, 2}});
  EXPECT_EQ(ZevDraw(t.image), 0);
  DisplayContext ctx{0, nullptr};
  EXPECT_EQ(DrawingInitializer(nullptr, 0, 0, 1, 1), 0);
  EXPECT_NE(d.out.find(" DrawingInitializer() Context is NULL\n"), std::string::npos);
  (void)ctx;
}

TEST_F(Display, RowBufferHoldsTheLongerSide) {
  struct Case {
    double w, h;
    size_t capacity;
  } cases[] = {{100, 50, 8194}, {20000, 300, 20002}, {300, 9000, 9002}};
  for (const Case &c : cases) {
    FreeDrawBuffer();
    ASSERT_EQ(PrepareDisplay(c.w, c.h), 1);
    EXPECT_EQ(DrawBufferCapacity(), c.capacity);
  }
  FreeDrawBuffer();
  EXPECT_EQ(DrawBufferCapacity(), 0u);
  ZevClearDrawCallbacks();
}

TEST(PixelAccess, ByBitsPerPixel) {
  uint8_t bits[2] = {0x80, 0x01};
  const RowPixelAccessor one(1, false);
  EXPECT_EQ(one.get(&one, bits, 0), 0xFF000000u);
  EXPECT_EQ(one.get(&one, bits, 1), 0xFFFFFFFFu);
  EXPECT_EQ(one.get(&one, bits, 15), 0xFF000000u);
  one.PutForeground(bits, 3);
  EXPECT_EQ(bits[0], 0x90);
  one.put(&one, bits, 0, 0x12345678u);
  EXPECT_EQ(bits[0], 0x10);
  one.PutBackground(bits, 15);
  EXPECT_EQ(bits[1], 0x00);

  const uint32_t palette[3] = {7, 8, 9};
  uint8_t bytes[3] = {2, 0, 1};
  const RowPixelAccessor mapped(host::PixelModel::Palette8), grey(host::PixelModel::Grey8);
  EXPECT_EQ(mapped.bits, 8);
  EXPECT_EQ(mapped.palette, 1);
  EXPECT_EQ(mapped.getMapped(&mapped, bytes, 0, palette), 9u);
  EXPECT_EQ(grey.getMapped(&grey, bytes, 0, palette), 2u);
  grey.put(&grey, bytes, 1, 0x1FFu);
  EXPECT_EQ(bytes[1], 0xFF);

  uint32_t words[2] = {1, 0xABCD};
  const RowPixelAccessor wide(32, true);
  auto *row = reinterpret_cast<uint8_t *>(words);
  EXPECT_EQ(wide.get(&wide, row, 1), 0xABCDu);
  EXPECT_EQ(wide.getMapped(&wide, row, 0, palette), 8u);
  wide.put(&wide, row, 0, 0xFF000000u);
  EXPECT_EQ(words[0], 0xFF000000u);

  // The last pixel of a three-byte row is read within the row.
  uint8_t rgb[6] = {1, 2, 3, 0x10, 0x20, 0x30};
  const RowPixelAccessor colour(host::PixelModel::Rgb24);
  EXPECT_EQ(colour.bits, 24);
  EXPECT_EQ(colour.get(&colour, rgb, 1), 0xFF302010u);
  EXPECT_EQ(colour.getMapped(&colour, rgb, 0, palette), 0xFF030201u);
  colour.PutBackground(rgb, 1);
  EXPECT_EQ(rgb[3], 0xFF);
  EXPECT_EQ(rgb[5], 0xFF);
  EXPECT_EQ(rgb[2], 3);

  host::PixelBuffer buffer;
  ASSERT_EQ(buffer.create(host::PixelModel::Bitonal, 9, 2), host::PixelStatus::Ok);
  const ContextPixelAccessor ctx(1, 0);
  ctx.put(&ctx, &buffer, 8, 1, PixelForeground);
  EXPECT_TRUE(buffer.bit(8, 1));
  EXPECT_EQ(ctx.get(&ctx, &buffer, 8, 1), PixelForeground);
  EXPECT_EQ(ctx.get(&ctx, &buffer, 7, 1), PixelBackground);
}

// ---- through the engine -------------------------------------------------------

std::shared_ptr<host::PixelBuffer> scan(int w, int h, unsigned seed) {
  auto p = blank(w, h);
  std::mt19937 gen(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t *row = p->row(y);
    // Bands of text-like noise with blank margins, so runs of every length.
    if (y % 97 < 40) continue;
    for (size_t i = 0; i < p->rowBytes(); ++i) row[i] = static_cast<uint8_t>(gen() & gen());
    for (int x = w; x < int(p->rowBytes() * 8); ++x) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
  }
  p->setResolution(200, 200, host::ResolutionUnit::Inch);
  return p;
}

// The engine's current picture, row by row, against the definition's pixels.
void expectSamePicture(const host::PixelBuffer &p) {
  std::vector<uint32_t> words((static_cast<size_t>(p.width()) + 31) / 32 + 1);
  size_t differing = 0;
  for (int y = 0; y < p.height(); ++y) {
    reditRow r{y, words.data()};
    ASSERT_EQ(RasterEdit(REDIT_GET_ROW, &r), 0);
    const auto *engineRow = reinterpret_cast<const uint8_t *>(words.data());
    if (std::memcmp(engineRow, p.row(y), p.rowBytes()) != 0) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

class ThroughTheEngine : public Display {
protected:
  void SetUp() override { resetEngineState(); }
  void TearDown() override {
    ZevClearDrawCallbacks();
    FreeDrawBuffer();
    resetEngineState();
    Display::TearDown();
  }
  // An engine raster of the picture's size showing every row at scale 1.
  void load(const Target &t, int w, int h) {
    reditCurRastLayer layer{0};
    ASSERT_EQ(RasterEdit(REDIT_SET_CUR_RAST_LAYER, &layer), 0);
    reditCreate c{double(w), double(h), 200, 200};
    ASSERT_EQ(RasterEdit(REDIT_CREATE, &c), 0);
    reditLayerVisible v{1, 0};
    ASSERT_EQ(RasterEdit(REDIT_SET_LAYER_VISIBLE, &v), 0);
    reditLayerZoom z{{0, 0, double(w), double(h)}, h, w, 0, 0, 0};
    ASSERT_EQ(RasterEdit(REDIT_LAYER_ZOOM, &z), 0);
    ASSERT_EQ(PrepareDisplay(w, h), 1);
    ASSERT_EQ(CopyDefImageToEngine(t.def), 1);
  }
};

// An A4 page at 200 dpi (1654 columns: the last byte holds six pixels):
// inverted, then a window erased, each shows in the definition exactly as
// the engine holds it.
TEST_F(ThroughTheEngine, EditsShowInTheDefinitionAsInTheEngine) {
  constexpr int w = 1654, h = 2339;
  Drawing d;
  const auto original = scan(w, h, 42);
  const Target t = attach(d.db(), std::make_shared<host::PixelBuffer>(*original));
  load(t, w, h);
  expectSamePicture(*pixelsOf(d.db(), t.def));

  ASSERT_EQ(RasterEdit(REDIT_INVERT, nullptr), 0);
  auto inverted = pixelsOf(d.db(), t.def);
  expectSamePicture(*inverted);
  // Inversion sets runs that reach the right edge: the last column is set,
  // the bits past it are not.
  EXPECT_TRUE(inverted->bit(w - 1, 0));
  EXPECT_EQ(inverted->row(0)[inverted->rowBytes() - 1] & 0x03, 0);
  EXPECT_EQ(inverted->bit(100, 500), !original->bit(100, 500));

  ASSERT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
  ASSERT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
  reditWindow win{{100, 200, w - 1, 900}};
  ASSERT_EQ(RasterEdit(REDIT_WINDOW, &win), 0);
  ASSERT_EQ(RasterEdit(REDIT_ERASE, nullptr), 0);
  auto erased = pixelsOf(d.db(), t.def);
  expectSamePicture(*erased);
  EXPECT_NE(*erased, *inverted);
  EXPECT_TRUE(d.db().open<host::ImageDef>(t.def, host::OpenMode::ForRead)->modified);
}

} // namespace
