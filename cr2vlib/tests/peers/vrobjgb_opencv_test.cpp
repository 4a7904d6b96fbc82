// Object grabber against OpenCV's 8-connected component statistics on seeded
// pages: the same objects with the same boxes and pixel counts.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrtest.h"
#include "tests/support/cvcomponents.h"
#include "tests/support/pbm.h"

namespace {

using testsupport::Component;
using testsupport::opencvComponents;

class ObjectGrabberPeer : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

// Both sides start from one bitmap model: OpenCV reads it back from a PBM file, the grabber takes
// it as a picture in memory.
TEST_F(ObjectGrabberPeer, SameComponentsAsOpenCV) {
  struct Size {
    uint32_t rows, columns;
  };
  // Single-row and single-column pages are included, and widths both on and off a byte boundary:
  // 256 is 32 full bytes, 77 is nine bytes and five bits.
  for (Size size : {Size{1, 77}, Size{90, 1}, Size{256, 256}, Size{401, 333}, Size{130, 1200}}) {
    for (unsigned seed = 11; seed <= 13; ++seed) {
      testsupport::BitmapModel m = vrtest::seededPage(size.rows, size.columns, seed);
      // Guarantees at least one component, so an empty peer result below cannot come from a blank
      // page.
      m.set(0, 0, 1);
      // The name holds only the seed, so each size overwrites the previous size's files, which
      // have been read by then.
      const std::string path = (folder / ("page" + std::to_string(seed) + ".pbm")).string();
      ASSERT_TRUE(testsupport::writePbm(path, m));
      const auto expect = opencvComponents(path);
      ASSERT_FALSE(expect.empty());
      TPicture* picture = testsupport::pictureFromModel(m);
      VrObjectSet* set = VrObjectGrabberImage(picture);
      // EXPECT, not ASSERT, so a mismatch still reaches the two frees below and the remaining
      // pages.
      EXPECT_EQ(vrtest::components(set), expect) << size.rows << "x" << size.columns << " " << seed;
      VrFreeObjectSet(set);
      FreeTPicture(picture);
    }
  }
}

}  // namespace
