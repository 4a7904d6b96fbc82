// Frames of objects picked from a picture window: the frame holds the
// object's pixels, the picture keeps them, and failures are reported.
#include "cleantool/scframe.h"

#include <set>
#include <utility>

#include "cleantool/scobject.h"
#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrtest.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace {

using testsupport::BitmapModel;

class ScFrames : public vrtest::WithMemory {
 protected:
  void TearDown() override {
    freePickPool();
    vrtest::WithMemory::TearDown();
  }
  testsupport::ScratchHeap heap;
};

// Each object is checked against a separate labelling of the same model. A framed pixel must carry
// the object's label and the pixel count must equal its mass, so both foreign and missing pixels
// show up.
TEST_F(ScFrames, FramesCopyTheirObjectOutOfThePicture) {
  BitmapModel m = vrtest::seededPage(100, 140, 4);
  TPicture* p = testsupport::pictureFromModel(m);
  scObjectSet* set = grabImageObjects(p);
  ASSERT_NE(set, nullptr);
  const auto flood = testsupport::labelComponents(m, 1, 0, 0, 139, 99);
  for (const scObject* o = set->objects; o != nullptr; o = o->next) {
    VrFrame* f = scFrameCreator(p, o->xmin, o->ymin, o->xmax, o->ymax, o->mass, o->seedX);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->area, o->mass);
    // The pixel at row ymin, column seedX belongs to the object, so its label identifies the
    // component; 140 is the page width.
    const int32_t id = flood.labels[size_t(o->ymin) * 140 + o->seedX];
    int64_t n = 0;
    // The row number is counted from the frame's top, one step per record, so the list must hold
    // one record for each picture row, in order.
    int y = f->top;
    for (FrameRecd* row = f->first; row != nullptr; row = row->next, ++y)
      vrForEachFrameRun(row, [&](FrameRun& r) {
        for (int k = 0; k < r.length; ++k) {
          EXPECT_EQ(flood.labels[size_t(y) * 140 + r.x + k], id);
          ++n;
        }
      });
    EXPECT_EQ(n, o->mass);
    VrFreeFrame(f);
  }
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);  // nothing erased
  scFreeObjectSet(set);
  FreeTPicture(p);
}

TEST_F(ScFrames, FailuresAreReported) {
  vrtest::RecordReports record;
  BitmapModel m(60, 60);
  for (int y = 10; y < 50; ++y) m.set(20, y, 1);
  TPicture* p = testsupport::pictureFromModel(m);
  // The limit is set only once the picture exists, so it meets the frame's allocations. The
  // arguments fit the bar: column 20, rows 10 to 49, 40 pixels.
  heapRefuseAbove(40);
  EXPECT_EQ(scFrameCreator(p, 20, 10, 20, 49, 40, 20), nullptr);
  heapRefuseAbove(SIZE_MAX);
  ASSERT_EQ(vrtest::reports().size(), 1u);
  EXPECT_EQ(vrtest::reports()[0].message, "scFrameCreator - Insufficient memory");
  EXPECT_TRUE(testsupport::modelFromPicture(p) == m);
  FreeTPicture(p);
}

}  // namespace
