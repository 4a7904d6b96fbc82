// Object grabber against OpenCV's 8-connected component statistics on seeded
// pages: the same objects with the same boxes and pixel counts.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cr2vlib/tests/objgrab.h"
#include "cr2vlib/tests/vrtest.h"
#include "tests/support/pbm.h"

namespace {

using testsupport::Component;

// Runs the system python's OpenCV on a PBM file; one component per line.
std::vector<Component> opencvComponents(const std::string& pbm) {
  const std::string script =
      "import sys, cv2\n"
      "img = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)\n"
      "n, _, st, _ = cv2.connectedComponentsWithStats((img == 0).astype('uint8'), connectivity=8)\n"
      "for s in st[1:]: print(s[0], s[1], s[0] + s[2] - 1, s[1] + s[3] - 1, s[4])\n";
  const std::string py = pbm + ".py";
  FILE* f = std::fopen(py.c_str(), "w");
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::vector<Component> out;
  FILE* p = popen(("/usr/bin/python3 " + py + " " + pbm).c_str(), "r");
  if (p == nullptr) return out;
  Component c{};
  long long area;
  while (std::fscanf(p, "%d %d %d %d %lld", &c.minX, &c.minY, &c.maxX, &c.maxY, &area) == 5) {
    c.area = area;
    out.push_back(c);
  }
  EXPECT_EQ(pclose(p), 0);
  std::sort(out.begin(), out.end());
  return out;
}

class ObjectGrabberPeer : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

TEST_F(ObjectGrabberPeer, SameComponentsAsOpenCV) {
  struct Size {
    uint32_t rows, columns;
  };
  for (Size size : {Size{1, 77}, Size{90, 1}, Size{256, 256}, Size{401, 333}, Size{130, 1200}}) {
    for (unsigned seed = 11; seed <= 13; ++seed) {
      testsupport::BitmapModel m = vrtest::seededPage(size.rows, size.columns, seed);
      m.set(0, 0, 1);
      const std::string path = (folder / ("page" + std::to_string(seed) + ".pbm")).string();
      ASSERT_TRUE(testsupport::writePbm(path, m));
      const auto expect = opencvComponents(path);
      ASSERT_FALSE(expect.empty());
      TPicture* picture = testsupport::pictureFromModel(m);
      VrObjectSet* set = VrObjectGrabberImage(picture);
      EXPECT_EQ(vrtest::components(set), expect) << size.rows << "x" << size.columns << " " << seed;
      VrFreeObjectSet(set);
      FreeTPicture(picture);
    }
  }
}

}  // namespace
