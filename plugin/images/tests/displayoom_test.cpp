// A paint whose allocations fail one after the other: the definition shows
// the picture before or the picture after, never half of one, the failure
// is reported (to the engine too, which takes its change back), and the
// paint after it works.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/script/script.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/images/tests/imagetest.h"
#include "tests/support/failing_new.h"

namespace {

using Drawing = imagetest::Session;

std::shared_ptr<const host::PixelBuffer> pixelsOf(host::Database &db, host::ObjectId def) {
  return db.open<host::ImageDef>(def, host::OpenMode::ForRead)->pixels();
}

// A paint of a band of rows, each with runs reaching past the width.
// The row buffer is the engine's, made before any allocation fails.
std::vector<int32_t> buffer(16, -1);

bool paint(int colour, int rows) {
  DrawingColor(colour, 0);
  DisplayContext ctx{0, buffer.data()};
  if (DrawingInitializer(&ctx, 0, 0, rows, 0) != 1) return false;
  for (int y = 0; y < rows; ++y) {
    const int32_t runs[6] = {y, y + 40, 100, 100000, -1, -1};
    std::copy(runs, runs + 6, buffer.begin());
    DrawingSline(&ctx);
  }
  return DrawingTerminator(&ctx) == 1;
}

TEST(DisplayMemory, EveryFailedAllocationLeavesTheDefinitionWhole) {
  constexpr int w = 203, h = 64;
  Drawing d;
  host::ObjectId defId, image;
  ASSERT_EQ(d.db().addImageDef(std::make_unique<host::ImageDef>(), "scan", &defId), host::Es::Ok);
  {
    auto p = std::make_shared<host::PixelBuffer>();
    ASSERT_EQ(p->create(host::PixelModel::Bitonal, w, h), host::PixelStatus::Ok);
    auto def = d.db().open<host::ImageDef>(defId, host::OpenMode::ForWrite);
    ASSERT_EQ(def->setPixels(p, w, h), host::Es::Ok);
  }
  host::ImageData data;
  data.definition = defId;
  ASSERT_EQ(d.db().appendEntity(std::make_unique<host::Entity>(host::EntityData{data}), {}, &image), host::Es::Ok);
  GetZevState().Reset();
  GetZevState().SetTargetId(image);

  // The picture a whole paint gives, from a clear one.
  ASSERT_TRUE(paint(0, h));
  const host::PixelBuffer painted = *pixelsOf(d.db(), defId);
  ASSERT_TRUE(paint(2, h));
  const host::PixelBuffer clear = *pixelsOf(d.db(), defId);
  ASSERT_NE(painted, clear);

  bool reached = true;
  int failures = 0;
  for (long n = 0; reached; ++n) {
    testsupport::allocationsLeft = n;
    const bool taken = paint(0, h);
    reached = testsupport::allocationsLeft.load() < 0;
    testsupport::allocationsLeft = -1;
    const host::PixelBuffer now = *pixelsOf(d.db(), defId);
    ASSERT_TRUE(now == clear || now == painted) << n;
    EXPECT_EQ(taken, now == painted) << n;
    if (now == clear) ++failures;
    // The next paint works as usual.
    ASSERT_TRUE(paint(0, h));
    ASSERT_EQ(*pixelsOf(d.db(), defId), painted) << n;
    ASSERT_TRUE(paint(2, h));
  }
  EXPECT_GT(failures, 0);
  GetZevState().Reset();
}

} // namespace
