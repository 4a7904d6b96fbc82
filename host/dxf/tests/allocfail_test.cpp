// Parsing and writing a drawing with every allocation failed in turn: each
// run either completes or reports that memory ran out, and never crashes or
// leaks (the sanitizer build checks the leaks). The database's own calls are
// swept in its tests.
#include "host/dxf/dxf.h"
#include "host/dxf/parsedfile.h"
#include "sampledrawing.h"

#include "tests/support/failing_new.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

using namespace host;

// A small drawing with a table record, a block, an image and an xrecord.
std::unique_ptr<Database> smallDrawing() {
  auto db = std::make_unique<Database>();
  EXPECT_EQ(db->addRecord(TableKind::Layer, std::make_unique<LayerRecord>("WALLS")), Es::Ok);
  dxftest::addEntity(*db, LineData{{0, 0, 0}, {1, 1, 0}}, {}, "WALLS");
  dxftest::addEntity(*db, CircleData{{1, 1, 0}, 2});
  auto def = std::make_unique<ImageDef>();
  def->sourceFile = "a.tif";
  def->widthPx = def->heightPx = 10;
  ObjectId defId;
  EXPECT_EQ(db->addImageDef(std::move(def), "a", &defId), Es::Ok);
  ImageData im;
  im.width = im.height = 10;
  const ObjectId image = dxftest::addEntity(*db, im);
  EXPECT_EQ(db->linkImage(image, defId), Es::Ok);
  return db;
}

TEST(DxfAllocationFailure, ParseFailsCleanlyAtEveryAllocation) {
  auto db = smallDrawing();
  std::string text, error;
  ASSERT_TRUE(dxf::writeDxf(*db, &text, &error)) << error;
  bool completed = false;
  long failures = 0;
  for (long n = 0; !completed && n < 200000; ++n) {
    testsupport::allocationsLeft = n;
    try {
      const dxf::ParsedFile file = dxf::parseDxf(text);
      completed = true;
    } catch (const std::bad_alloc &) {
      ++failures;
    }
    testsupport::allocationsLeft = -1;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 100);
}

TEST(DxfAllocationFailure, WriteFailsCleanlyAtEveryAllocation) {
  auto db = smallDrawing();
  bool completed = false;
  for (long n = 0; !completed && n < 200000; ++n) {
    std::string text, error;
    testsupport::allocationsLeft = n;
    const bool ok = dxf::writeDxf(*db, &text, &error);
    testsupport::allocationsLeft = -1;
    completed = ok;
    if (!ok) {
      EXPECT_NE(error.find("memory"), std::string::npos) << n << ": " << error;
    }
  }
  EXPECT_TRUE(completed);
}

} // namespace
