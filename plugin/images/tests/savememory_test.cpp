// Saving an image over its file with each allocation failing in turn, both
// the C++ ones and those of the raster toolkit's heap: the save either
// replaces the file whole or leaves the file, the definition and the image
// as they were, with no stray file beside them.
#include "tests/support/failing_new.h"

#include "plugin/images/tests/imagetest.h"

#include <fstream>
#include <iterator>

#include "platform/heap.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/imagesave.h"

namespace fs = std::filesystem;
using imagetest::Session;

namespace {

std::string bytesOf(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  int result = 0;
  bool hit = false; // the armed failure came
  bool threw = false, modified = false;
  std::string activeFile;
};

// One save of an edited page over path as the given type, with the nth C++
// allocation (or, with toolkitHeap, the nth toolkit heap allocation) failing.
Outcome saveWithFailure(const std::string &path, int type, long n, bool toolkitHeap, host::PixelBuffer *edited) {
  Session s;
  imagetest::Catalogue texts;
  std::string name = "page";
  host::ObjectId defId;
  int w = 0, h = 0, units = 0;
  double res[2] = {};
  EXPECT_EQ(CreateImageDef(name, path, &defId, &w, &h, &units, res), 0);
  {
    auto def = s.db().open<host::ImageDef>(defId, host::OpenMode::ForWrite);
    auto copy = std::make_shared<host::PixelBuffer>(*def->pixels());
    for (int i = 0; i < copy->width() / 2; ++i) copy->setBit(i, copy->height() / 2, true);
    def->setPixels(copy, copy->width(), copy->height());
    def->modified = true;
    *edited = *copy;
  }
  Outcome o;
  if (toolkitHeap) heapFailAt(n);
  else testsupport::allocationsLeft = n;
  try {
    o.result = SaveDefImage(defId, path.c_str(), type);
  } catch (const std::bad_alloc &) {
    o.threw = true;
  }
  o.hit = toolkitHeap ? heapFailureSeen() : testsupport::allocationsLeft.load() < 0;
  testsupport::allocationsLeft = -1;
  heapFailAt(0);
  auto def = s.db().open<host::ImageDef>(defId, host::OpenMode::ForRead);
  o.modified = def->modified;
  o.activeFile = def->activeFile;
  return o;
}

} // namespace

TEST(SaveMemory, EachFailingAllocationSavesWholeOrLeavesAll) {
  const struct {
    int type;
    bool toolkitHeap;
  } cases[] = {{5, false}, {15, false}, {12, false}, {12, true}, {21, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.toolkitHeap ? " toolkit heap" : ""));
    const fs::path dir = imagetest::scratch("savememory" + std::to_string(c.type));
    const std::string path = imagetest::writeTiff(dir / "page.tif", 1700, 1100, 200);
    const std::string before = bytesOf(path);
    int failures = 0;
    for (long n = c.toolkitHeap ? 1 : 0;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n));
      host::PixelBuffer edited;
      const Outcome o = saveWithFailure(path, c.type, n, c.toolkitHeap, &edited);
      ASSERT_FALSE(o.threw);
      std::vector<std::string> names;
      for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"page.tif"});
      EXPECT_EQ(o.activeFile, path);
      if (o.result == 1) {
        // Saved whole (a failure the save could do without, or none).
        EXPECT_FALSE(o.modified);
        host::PixelBuffer read;
        std::string error;
        ASSERT_TRUE(host::readImageFile(path, &read, nullptr, &error)) << error;
        EXPECT_EQ(read.width(), edited.width());
        EXPECT_TRUE(read.bit(10, edited.height() / 2));
        imagetest::writeTiff(dir / "page.tif", 1700, 1100, 200);
        if (!o.hit) break;
        continue;
      }
      ++failures;
      EXPECT_TRUE(o.hit);
      EXPECT_TRUE(o.modified);
      ASSERT_EQ(bytesOf(path), before);
    }
    EXPECT_GT(failures, 0);
  }
}
