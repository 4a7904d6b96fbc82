// Every file and layer command stopped at each of its prompts (the script
// ends there, which cancels): the scan in the engine and in its image
// definition, the drawing's images and every file of the folders are as
// they were; only a paste stopped after it was placed keeps the paste.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/db/dictionary.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/tests/edittest.h"

using namespace edittest;

namespace {

constexpr uint32_t kPageWidth = 827, kPageHeight = 1170; // A4 at 100 dpi

// Every regular file under dir with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().string()] = bytes.str();
  }
  return files;
}

int imageCount(shelltest::PluginSession &s) {
  host::Database &db = s.session.documents().curDocument()->database();
  host::ObjectId dictId;
  if (db.imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  auto dict = db.open<host::Dictionary>(dictId, host::OpenMode::ForRead);
  return dict ? static_cast<int>(dict->entries().size()) : 0;
}

int saveEngineLayer() {
  ImageSaveFlag = 0;
  return GSAVE();
}

// The command's answers, one prompt each; the run stops before answer k.
struct Case {
  const char *command;
  std::vector<std::string> answers;
  bool activeAfter; // the raster stays active (GCREATE closes it first)
};

} // namespace

TEST_F(EditTest, EveryCommandStoppedAtEachPromptChangesNothing) {
  const BitmapModel picture = scan(kPageWidth, kPageHeight, 81);
  const Points p{picture.rows};
  const std::filesystem::path out = imagetest::scratch("cancel-out");
  const std::string target = (out / "target.tif").string();
  const std::string piece = imagetest::writeTiff(out / "piece.tif", toBuffer(scan(64, 48, 82)));
  const Case cases[] = {
      {"GCROP", {p(100, 100), p(900, 900)}, true},
      {"GCUT",
       {"Cut\n", p(320, 384), p(703, 671), "\n", p(400, 400), p(500, 500), "File\n", "!file " + target + "\n"},
       true},
      {"GPASTE", {"File\n", "!file " + piece + "\n", p(500, 1000)}, true},
      {"GRESIZE", {p(0, kPageHeight), p(kPageWidth + 100, 0)}, true},
      {"TSAVE", {"!file " + target + "\n"}, true},
      {"GCREATE", {"1500\n", "Yes\n", "0,0\n", "3,4\n"}, false},
  };
  for (const Case &c : cases) {
    for (std::size_t k = 0; k < c.answers.size(); ++k) {
      SCOPED_TRACE(std::string(c.command) + " stopped at prompt " + std::to_string(k + 1));
      reset();
      std::string script = std::string(c.command) + "\n";
      for (std::size_t i = 0; i < k; ++i) script += c.answers[i];
      EditSession e(picture, std::string("cancel-") + c.command, script);
      probe<saveEngineLayer>("TSAVE");
      const auto scanFolder = std::filesystem::path(e.tiff).parent_path();
      const auto before = filesUnder(out), scanBefore = filesUnder(scanFolder);
      RasterSettings.folder[0] = '\0';
      CopySetting(RasterSettings.folder, (out.string() + "/").c_str());
      e.run();
      EXPECT_EQ(filesUnder(out), before) << e.s.out;
      EXPECT_EQ(filesUnder(scanFolder), scanBefore);
      EXPECT_EQ(imageCount(e.s), 1);
      if (c.activeAfter) {
        EXPECT_EQ(differences(e.engine(), picture), "");
        EXPECT_EQ(differences(e.definition(), picture), "");
      }
    }
  }
}

TEST_F(EditTest, APasteStoppedAtItsAdjustmentsStaysInPlace) {
  const BitmapModel picture = scan(kPageWidth, kPageHeight, 83);
  const BitmapModel piece = scan(64, 48, 84);
  const std::string file = imagetest::writeTiff(imagetest::scratch("cancel-adjust") / "piece.tif", toBuffer(piece));
  const Points p{picture.rows};
  BitmapModel pasted = picture;
  for (uint32_t y = 0; y < piece.rows; ++y)
    for (uint32_t x = 0; x < piece.columns; ++x)
      if (piece.get(x, y)) pasted.set(500 + x, 1000 - piece.rows + y, 1);
  // Stopped at the adjustment question, at the move's base point and at its
  // second point: the paste stays where it was put.
  for (const std::string &rest : {std::string(""), std::string("Move\n"), "Move\n" + p(510, 990)}) {
    SCOPED_TRACE(rest);
    reset();
    EditSession e(picture, "cancel-adjust-run", "GPASTE\nFile\n!file " + file + "\n" + p(500, 1000) + rest);
    e.run();
    EXPECT_EQ(differences(e.engine(), pasted), "") << e.s.out;
    EXPECT_EQ(differences(e.definition(), pasted), "");
  }
}
