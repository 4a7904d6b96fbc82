// The image commands from a script with the module loaded: a G4 TIFF made
// here is attached, activated, listed and detached; the saved drawing keeps
// no image entity of the detached definition.
#include "plugin/images/tests/imagetest.h"

#include <string>
#include <vector>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/app/support.h"
#include "host/ui/boxes.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/entry.h"

using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// What the probe command saw each time it ran: the active image entity.
std::vector<host::ObjectId> probed;
// And the open raster records: how many, and whether the current one is
// the first record, loaded.
std::vector<std::pair<int, bool>> records;

int probe() {
  probed.push_back(GetZevState().GetImageId());
  const RastLayerTableType &t = RastLayerTable;
  records.emplace_back(t.count, t.count > 0 && t.records && t.current == t.records[0] && t.current->loaded == 1);
  return host::RTNORM;
}

int liveImages(host::Database &db, const char *kind) {
  int n = 0;
  for (host::ObjectId id : db.allIds())
    if (const host::DbObject *o = db.peek(id); o && !o->isErased() && std::string(o->kindName()) == kind) ++n;
  return n;
}

} // namespace

TEST(ImageCommands, AttachActivateListAndDetachFromAScript) {
  const auto dir = scratch("commands");
  const std::string tiff = writeTiff(dir / "scan.tif", 64, 48, 100);
  // Activated twice (one raster record all the same); GINFO waits for
  // Enter; the active image was marked modified, so GDETACH asks whether to
  // save it first: No.
  imagetest::ModuleSession s("GATTACH\n!file " + tiff +
                             "\nPROBE\nGACTIVE\nGACTIVE\nPROBE\nGINFO\n\nGDETACH\n!msgbox no\nPROBE\n");
  probed.clear();
  records.clear();
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  acedRegCmds()->addCommand("IMGTEST", "PROBE", "PROBE", host::ACRX_CMD_MODAL, probe);
  s.session.runScript();
  host::Database &db = s.session.documents().curDocument()->database();

  ASSERT_EQ(probed.size(), 3u) << s.out;
  EXPECT_TRUE(probed[0].isNull()) << "attached only, not active\n" << s.out;
  EXPECT_FALSE(probed[1].isNull()) << s.out;
  EXPECT_TRUE(probed[2].isNull()) << "detaching the active image deactivates it\n" << s.out;
  // The active image has a raster record of its own, closed with it.
  EXPECT_EQ(records[1], std::make_pair(1, true));
  EXPECT_EQ(records[2], std::make_pair(0, false));
  EXPECT_NE(s.out.find("Image name: scan"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("(active image)"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("Size: 64 x 48 pixels"), std::string::npos) << s.out;
  EXPECT_EQ(liveImages(db, "IMAGE"), 0) << s.out;
  EXPECT_EQ(liveImages(db, "IMAGEDEF"), 0) << s.out;
  EXPECT_EQ(liveImages(db, "IMAGEDEF_REACTOR"), 0) << s.out;
  s.session.shutdown();
}

// The active raster measures the drawing as the image does: a scan attached
// at its own resolution in an inch drawing has one drawing unit per inch, and
// its extents are the image's size in inches.
TEST(ImageCommands, TheActiveRasterOfAScanAtItsResolutionMeasuresOneUnitPerInch) {
  const auto dir = scratch("units");
  const std::string tiff = writeTiff(dir / "scan.tif", 400, 300, 200);
  static RastLayerState seen;
  imagetest::ModuleSession s("GATTACH\n!file " + tiff + "\nGACTIVE\nPROBE\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  seen = {};
  acedRegCmds()->addCommand("IMGTEST", "PROBE", "PROBE", host::ACRX_CMD_MODAL, [] {
    if (RastLayerTable.current) seen = *RastLayerTable.current;
    return host::RTNORM;
  });
  s.session.runScript();
  EXPECT_EQ(seen.dpi, 200) << s.out;
  EXPECT_NEAR(seen.unitsPerInch, 1, 1e-12) << s.out;
  EXPECT_NEAR(seen.extents[2] - seen.extents[0], 2.0, 1e-9) << s.out;
  EXPECT_NEAR(seen.extents[3] - seen.extents[1], 1.5, 1e-9) << s.out;
  s.session.shutdown();
}

TEST(ImageCommands, AMissingFileAttachesNothingAndADrawingWithoutImagesDetachesNothing) {
  const auto dir = scratch("commands-missing");
  // Typed on the command line: the missing file is told and asked again,
  // Esc ends the question.
  imagetest::ModuleSession s("GATTACH\n" + (dir / "none.tif").string() + "\n^C\nGDETACH\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  resbuf off{};
  off.restype = host::RTSHORT;
  off.resval.rint = 0;
  ASSERT_EQ(acedSetVar("FILEDIA", &off), host::RTNORM);
  s.session.runScript();
  host::Database &db = s.session.documents().curDocument()->database();
  EXPECT_EQ(liveImages(db, "IMAGE"), 0);
  EXPECT_EQ(liveImages(db, "IMAGEDEF"), 0);
  // Told in a box while dialog boxes are in use.
  ASSERT_FALSE(s.session.boxes().messageBoxes().empty()) << s.out;
  EXPECT_NE(s.session.boxes().messageBoxes()[0].text.find("none.tif not found"), std::string::npos);
  s.session.shutdown();
}

namespace {

std::filesystem::path blankDir;

int makeBlank() {
  return CreateRasterFile((blankDir / "blank.cg4").string(), 6, 0, 200, 200, 32, 32) ? host::RTNORM : host::RTERROR;
}

int makeBig() {
  return CreateRasterFile((blankDir / "big.cg4").string(), 6, 0, 200, 200, 131056, 32) ? host::RTNORM
                                                                                        : host::RTERROR;
}

} // namespace

TEST(ImageCommands, ABlankRasterFileIsWrittenAndAnOversizedOneRefusedBeforeTheEngine) {
  blankDir = scratch("commands-blank");
  imagetest::ModuleSession s("BLANK\nBIG\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  acedRegCmds()->addCommand("IMGTEST", "BLANK", "BLANK", host::ACRX_CMD_MODAL, makeBlank);
  acedRegCmds()->addCommand("IMGTEST", "BIG", "BIG", host::ACRX_CMD_MODAL, makeBig);
  s.session.runScript();
  host::PixelBuffer read;
  host::ImageFileInfo info;
  ASSERT_TRUE(host::readImageFile((blankDir / "blank.cg4").string(), &read, &info, &error)) << error << "\n" << s.out;
  EXPECT_EQ(read.width(), 32);
  EXPECT_EQ(read.height(), 32);
  EXPECT_FALSE(std::filesystem::exists(blankDir / "big.cg4"));
  s.session.shutdown();
}
