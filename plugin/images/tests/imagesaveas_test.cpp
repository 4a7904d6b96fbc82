// Saving an image under a name asked on the command line, with each of the
// save's allocations failing in turn: the file it replaces is either left as
// it was or replaced by the whole image, nothing else is left in the folder,
// and the drawing keeps its objects and the definition its modified flag.
#include "tests/support/failing_new.h"

#include "plugin/images/tests/imagetest.h"

#include <fstream>

#include "plugin/commands/layerstate.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"

using imagetest::Session;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

std::string slurp(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A session with the scan attached and the target holding "keep"; answers
// Enter (the name proposed) and Enter (replace it).
struct SaveCase : Session {
  explicit SaveCase(const std::filesystem::path &dir) : Session("\n\n") {
    const double origin[2] = {0, 0};
    std::string name = "image";
    host::ObjectId imageId;
    EXPECT_EQ(CreateImageDefAndEntity(name, (dir / "scan.tif").string(), origin, 1, 1, 0, 0, 3, 1, 0, &imageId, ""),
              1);
    EXPECT_EQ(GetImageDefId(imageId, &defId), 1);
    SetDefModified(defId, 1);
    std::ofstream(dir / "out.tif") << "keep";
    CopySetting(RasterSettings.saveExt, ".tif");
    RasterSettings.makeBackup = 0;
  }
  int save(const std::filesystem::path &dir, long failAt) {
    testsupport::allocationsLeft = failAt;
    int result = 0;
    try {
      result = SaveDefAs((dir / "out.tif").string(), defId);
    } catch (const std::bad_alloc &) {
      result = -1;
    }
    left = testsupport::allocationsLeft.exchange(-1);
    return result;
  }
  host::ObjectId defId;
  long left = 0;
};

} // namespace

TEST(ImageSaveAs, EachFailingAllocationReplacesTheFileWhollyOrNotAtAll) {
  const std::filesystem::path dir = scratch("saveas-memory");
  writeTiff(dir / "scan.tif", 300, 200, 200);
  long count = 0;
  {
    SaveCase s(dir);
    ASSERT_EQ(s.save(dir, 1L << 40), 1) << s.out;
    count = (1L << 40) - s.left;
  }
  host::PixelBuffer saved, original;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile((dir / "scan.tif").string(), &original, &info, &error)) << error;
  ASSERT_GT(count, 0);
  int replaced = 0;
  for (long n = 0; n < count; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n + 1) + " of " + std::to_string(count));
    SaveCase s(dir);
    const std::vector<host::ObjectId> before = s.db().allIds();
    const int result = s.save(dir, n);
    EXPECT_EQ(s.db().allIds(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "a temporary file was left";
    if (result == 1) {
      ++replaced;
      ASSERT_TRUE(host::readImageFile((dir / "out.tif").string(), &saved, &info, &error)) << error;
      EXPECT_EQ(saved.width(), 300);
      EXPECT_EQ(saved.height(), 200);
      EXPECT_EQ(saved.bit(10, 10), original.bit(10, 10));
      EXPECT_EQ(saved.bit(0, 5), original.bit(0, 5));
    } else {
      EXPECT_EQ(slurp(dir / "out.tif"), "keep");
      int modified = 0;
      IsDefModified(s.defId, &modified);
      EXPECT_EQ(modified, 1);
    }
  }
  EXPECT_LT(replaced, count) << "no allocation failure was reached";
}
