// Saving writes beside the target and renames over it: a failed save leaves
// the old file as it was and no stray file, and says why. Reading names the
// file in every refusal.
#include "host/dxf/dxf.h"
#include "sampledrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace host;
namespace fs = std::filesystem;

// Checks saving and reading of DXF files on the real disk. Most tests start in a folder that has
// been emptied under its own name, so neither an earlier run nor another test can affect the file
// count taken after a save. A good save is read back and compared with the drawing in memory. A
// refused one is judged by its false result, by the message and by what is left on disk.
fs::path freshFolder(const char *name) {
  const fs::path dir = fs::path(KORVANE_TEST_TMP) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string contents(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t filesIn(const fs::path &dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(DxfSaveFile, ReplacesTheTargetAndLeavesNothingElse) {
  const fs::path dir = freshFolder("dxf_save_replace");
  const fs::path target = dir / "plan.dxf";
  // The temporary stream closes at the end of the statement, so the old contents are on disk
  // before the save starts.
  std::ofstream(target) << "old contents";
  auto db = dxftest::sampleDrawing();
  std::string error;
  ASSERT_TRUE(dxf::saveDxfFile(*db, target.string(), &error)) << error;
  EXPECT_EQ(filesIn(dir), 1u);
  dxf::ReadResult back = dxf::readDxfFile(target.string());
  ASSERT_TRUE(back.db) << back.error;
  dxftest::expectSameDrawing(*back.db, *db);
}

TEST(DxfSaveFile, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  const fs::path dir = freshFolder("dxf_save_fail");
  const fs::path target = dir / "plan.dxf";
  std::ofstream(target) << "old contents";
  auto db = dxftest::sampleDrawing();
  // A NaN coordinate makes the data itself unwritable while the folder stays usable; looking for
  // "finite" in the message ties the refusal to this line.
  dxftest::addEntity(*db, LineData{{0, 0, 0}, {std::nan(""), 1, 0}});
  std::string error;
  EXPECT_FALSE(dxf::saveDxfFile(*db, target.string(), &error));
  EXPECT_TRUE(error.starts_with(target.string() + ": ")) << error;
  EXPECT_NE(error.find("finite"), std::string::npos) << error;
  EXPECT_EQ(contents(target), "old contents");
  EXPECT_EQ(filesIn(dir), 1u);
}

TEST(DxfSaveFile, AnUnwritableFolderIsReported) {
  // Built without freshFolder, which would create the folder that has to be absent.
  const fs::path target = fs::path(KORVANE_TEST_TMP) / "dxf_no_such_folder" / "plan.dxf";
  auto db = dxftest::sampleDrawing();
  std::string error;
  EXPECT_FALSE(dxf::saveDxfFile(*db, target.string(), &error));
  EXPECT_TRUE(error.starts_with(target.string() + ": ")) << error;
  EXPECT_FALSE(fs::exists(target.parent_path()));
}

TEST(DxfSaveFile, ReadRefusalsNameTheFile) {
  const fs::path dir = freshFolder("dxf_read_refusals");
  dxf::ReadResult missing = dxf::readDxfFile((dir / "missing.dxf").string());
  EXPECT_FALSE(missing.db);
  EXPECT_TRUE(missing.error.starts_with((dir / "missing.dxf").string() + ": ")) << missing.error;
  dxf::ReadResult folder = dxf::readDxfFile(dir.string());
  EXPECT_FALSE(folder.db);
  EXPECT_NE(folder.error.find("regular"), std::string::npos) << folder.error;
  const fs::path big = dir / "big.dxf";
  // 2000 bytes against the limit of 1000 passed below, so the size is refused before the blank
  // contents matter.
  std::ofstream(big) << std::string(2000, ' ');
  dxf::ReadResult tooBig = dxf::readDxfFile(big.string(), 1000);
  EXPECT_FALSE(tooBig.db);
  EXPECT_NE(tooBig.error.find("larger"), std::string::npos) << tooBig.error;
}

} // namespace
