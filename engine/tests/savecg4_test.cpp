// Pictures written as CALS G4 files: read back by our reader pixel for pixel,
// an existing file replaced only by a complete one, and the paths that write
// nothing.
#include <sys/stat.h>

#include "engine/handoffs.h"
#include "engine/tests/engine_support.h"
#include "korvane/rio/rioformat.h"

using namespace enginetest;

namespace {

class SaveCG4 : public EngineTest {};

BitmapModel readBack(const std::string& file, rioFormatId* format) {
  testsupport::ScratchHeap heap;
  FILE* f = std::fopen(file.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return BitmapModel(0, 0);
  rastImage p = rastImportImage(f, 0, nullptr, format, nullptr, nullptr);
  std::fclose(f);
  EXPECT_NE(p, nullptr);
  if (!p) return BitmapModel(0, 0);
  const BitmapModel m = testsupport::modelFromPicture(p);
  rastFreeImage(p);
  return m;
}

std::vector<std::string> folderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  return names;
}

TEST_F(SaveCG4, ReadsBackPixelForPixel) {
  for (auto [rows, columns, seed] : {std::tuple{150u, 333u, 1u}, {1u, 1u, 2u}, {64u, 4100u, 3u}}) {
    SCOPED_TRACE(columns);
    const BitmapModel m = randomModel(rows, columns, seed);
    rastImage p = testsupport::pictureFromModel(m);
    const std::string file = path("page.cg4");
    ASSERT_EQ(saveImageAsCG4(p, file.c_str()), 1);
    rastFreeImage(p);
    rioFormatId format = 0;
    EXPECT_TRUE(readBack(file, &format) == m);
    EXPECT_EQ(format, RIO_FMT_CALS);
  }
}

TEST_F(SaveCG4, ReplacesAnExistingFileWhole) {
  const std::string file = path("old.cg4");
  { std::ofstream(file) << std::string(100000, 'x'); }
  const BitmapModel m = randomModel(30, 40, 9);
  rastImage p = testsupport::pictureFromModel(m);
  ASSERT_EQ(saveImageAsCG4(p, file.c_str()), 1);
  rastFreeImage(p);
  rioFormatId format = 0;
  EXPECT_TRUE(readBack(file, &format) == m);
  EXPECT_EQ(folderEntries(dir).size(), 1u);
}

// Paths that cannot take the file write nothing, and a file already there keeps its bytes.
TEST_F(SaveCG4, UnusablePathsWriteNothing) {
  rastImage p = testsupport::pictureFromModel(randomModel(10, 10, 4));
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(saveImageAsCG4(p, ""), 0);
  EXPECT_EQ(saveImageAsCG4(p, nullptr), 0);
  EXPECT_EQ(saveImageAsCG4(p, path("missing/page.cg4").c_str()), 0);
  EXPECT_EQ(saveImageAsCG4(p, path("folder").c_str()), 0);
  EXPECT_EQ(saveImageAsCG4(nullptr, path("none.cg4").c_str()), 0);
  EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"folder"});
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
  rastFreeImage(p);
}

// A write that runs out of memory part way leaves the old file as it was and
// no temporary file beside it.
TEST_F(SaveCG4, FailedWriteKeepsTheOldFile) {
  const BitmapModel m = randomModel(200, 300, 6);
  rastImage p = testsupport::pictureFromModel(m);
  const std::string file = path("kept.cg4");
  { std::ofstream(file) << "old contents"; }
  heapFailAt(0);
  const std::string probe = path("probe.cg4");
  ASSERT_EQ(saveImageAsCG4(p, probe.c_str()), 1);
  const long steps = heapAllocationCount();
  ASSERT_GT(steps, 0);
  std::filesystem::remove(probe);
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE(n);
    heapFailAt(n);
    const int32_t written = saveImageAsCG4(p, file.c_str());
    heapFailAt(0);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(fileBytes(file), "old contents");
    // The export layer's own log (debug.out) may appear; a temporary file may not.
    for (const std::string& name : folderEntries(dir))
      EXPECT_TRUE(name == "kept.cg4" || name == "debug.out") << name;
  }
  rastFreeImage(p);
}

}  // namespace
