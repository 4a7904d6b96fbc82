// Saving the raster's engine layer under a name: the file written is read
// back by libtiff and ImageMagick; a write that fails (every allocation of
// the save failed in turn) answers failure, leaves the raster unnamed and
// the file already at the target byte for byte as it was.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/enginestate.h"
#include "platform/heap.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"
#include "tests/support/pbm.h"

using namespace edittest;
using namespace allocsweep;

namespace {

constexpr int kTurnFailed = REDIT_ST_ROTATION_FAILED;

// The turn of the saved raster (the configuration's default turns it);
// a turned save makes a turned copy first, which needs memory.
double saveAngle = 0;
int saveEngineLayer() {
  ImageSaveFlag = 0;
  RastLayerTable.current->saveAngle = saveAngle;
  return GSAVE();
}

std::string bytesOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t filesIn(const std::filesystem::path &dir) {
  std::size_t n = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

BitmapModel readBack(const std::string &file) {
  const std::string pbm = file + ".pbm";
  EXPECT_EQ(std::system(("/usr/bin/convert " + file + " " + pbm).c_str()), 0);
  auto m = testsupport::readPbm(pbm);
  EXPECT_TRUE(m.has_value());
  return m ? *m : BitmapModel(1, 1);
}

struct Outcome {
  int result;
  bool failed;
  bool reported; // an engine failure was shown
  int named;
  std::string fileName;
};

// One save of picture over target with allocation n (0: none) failing.
Outcome saveOnce(const BitmapModel &picture, const std::string &target, long n) {
  const std::string replace = std::filesystem::exists(target) ? "!msgbox ok\n" : "";
  CloseAllRastLayers();
  RasterSettings.failed = 0;
  resetEngineState();
  EditSession e(picture, "save-run", "ARM\nTSAVE\n!file " + target + "\n" + replace + "COUNT\n");
  probe<saveEngineLayer>("TSAVE");
  allocsweep::registerCommands();
  runArmed(e, n);
  bool reported = false;
  for (int status : {1, 21, int(REDIT_ST_NO_MEMORY), int(REDIT_ST_WRITE_FAILED), kTurnFailed})
    reported = reported || e.s.shown(PromptText(status));
  return {lastResult, n > 0 && seen, reported, RastLayerTable.current->named, RastLayerTable.current->fileName};
}

} // namespace

TEST_F(EditTest, TheEngineLayerIsSavedUnderTheNameAsked) {
  saveAngle = 0;
  const BitmapModel picture = scan(1654, 2339, 91);
  const std::filesystem::path dir = imagetest::scratch("save-page");
  const std::string target = (dir / "page.tif").string();
  const Outcome o = saveOnce(picture, target, 0);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.named, 1);
  EXPECT_EQ(o.fileName, target);
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::system(("tiffinfo " + target + " > /dev/null").c_str()), 0);
  EXPECT_EQ(differences(readBack(target), picture), "");
}

TEST_F(EditTest, AFailedWriteLeavesTheOldFileAndTheRasterUnnamed) {
  saveAngle = 1.5707963267948966;
  const BitmapModel picture = scan(320, 240, 92);
  const std::filesystem::path dir = imagetest::scratch("save-fail");
  const std::string target = imagetest::writeTiff(dir / "old.tif", toBuffer(scan(320, 240, 93)));
  const std::string old = bytesOf(target);
  const std::size_t files = filesIn(dir);
  ASSERT_EQ(saveOnce(picture, (dir / "probe.tif").string(), 0).result, 1);
  std::filesystem::remove(dir / "probe.tif");
  const long steps = counted;
  ASSERT_GT(steps, 0);
  int failures = 0;
  for (long n = 1; n <= steps; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(steps));
    const Outcome o = saveOnce(picture, target, n);
    if (o.result == 1) {
      // The failed allocation was one the save could do without.
      EXPECT_EQ(o.named, 1);
      EXPECT_NE(bytesOf(target), old);
      std::ofstream(target, std::ios::binary) << old;
      continue;
    }
    ++failures;
    EXPECT_TRUE(o.reported);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.named, 0);
    EXPECT_STRNE(o.fileName.c_str(), target.c_str());
    EXPECT_EQ(bytesOf(target), old);
    EXPECT_EQ(filesIn(dir), files);
  }
  EXPECT_GT(failures, 0);
}
