// The first road end to end: the host loads the module, a script attaches a
// bitonal TIFF as an image entity and activates it (through a command this
// test program registers: the image commands come later), an edit goes
// through RasterEdit, and the edit reaches the image definition's pixels
// through the display callbacks. The drawing rendered to PNG must equal the
// engine's own picture pixel for pixel.
#include "plugin/images/tests/imagetest.h"
#include "plugin/images/tests/modulesession.h"

#include <string>
#include <vector>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/app/support.h"
#include "host/render/render.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/tests/engineline.h"
#include "plugin/shell/entry.h"

using imagetest::ModuleSession;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// Test commands: attach and activate the file typed, then draw a line
// through the engine as the raster draw commands do (drawn into the
// selection image, then merged into the picture and redrawn).
int attachAndActivate() {
  char path[1024];
  if (acedGetString(1, "Image file: ", path, sizeof path) != host::RTNORM) return host::RTCAN;
  const double origin[2] = {0, 0};
  host::ObjectId id;
  if (!AttachImage(path, 0, &id, origin, "", 7)) return host::RTERROR;
  return ActivateAttachedImage(0, id, 1) ? host::RTNORM : host::RTERROR;
}

int drawLine() { return imagetest::drawEngineLine(4, 4, 60, 40, 3); }

// The engine's current picture: one bool per pixel, rows from the top.
std::vector<std::vector<bool>> enginePicture(int width, int height) {
  std::vector<std::vector<bool>> out(height, std::vector<bool>(width));
  std::vector<uint32_t> words((width + 31) / 32);
  for (int y = 0; y < height; ++y) {
    reditRow row{y, words.data()};
    EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &row), 0);
    const auto *bytes = reinterpret_cast<const uint8_t *>(words.data());
    for (int x = 0; x < width; ++x) out[y][x] = (bytes[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return out;
}

} // namespace

TEST(EndToEnd, AnEditThroughTheEngineShowsInTheRenderedImage) {
  const auto dir = scratch("endtoend");
  const int width = 64, height = 48;
  const std::string tiff = writeTiff(dir / "scan.tif", width, height, 100);
  ModuleSession s("IMGATTACH\n" + tiff + "\nIMGLINE\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  acedRegCmds()->addCommand("IMGTEST", "IMGATTACH", "IMGATTACH", host::ACRX_CMD_MODAL, attachAndActivate);
  acedRegCmds()->addCommand("IMGTEST", "IMGLINE", "IMGLINE", host::ACRX_CMD_MODAL, drawLine);
  ASSERT_EQ(s.session.runScript(), host::RTNORM) << s.out;

  // The engine holds the scan with the line drawn into it.
  const auto engine = enginePicture(width, height);
  const host::PixelBuffer original = imagetest::bitonalPicture(width, height, 100);
  int changed = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) changed += engine[y][x] != original.bit(x, y);
  EXPECT_GT(changed, 56) << "the line did not reach the engine\n" << s.out;

  // The definition's pixels are the engine's.
  host::Database &db = s.session.documents().curDocument()->database();
  const host::ObjectId def = GetZevState().GetImageDefId();
  ASSERT_FALSE(def.isNull());
  {
    auto opened = db.open<host::ImageDef>(def, host::OpenMode::ForRead);
    ASSERT_TRUE(opened && opened->pixels());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(opened->pixels()->bit(x, y), engine[y][x]) << x << "," << y;
  }

  // The render, one picture pixel to one image pixel, is the engine's picture.
  host::RenderOptions options;
  options.width = width;
  options.height = height;
  options.margin = 0;
  const std::string png = (dir / "render.png").string();
  ASSERT_TRUE(host::renderModelSpace(db, png, options, &error)) << error;
  host::PixelBuffer rendered;
  host::ImageFileInfo info;
  ASSERT_TRUE(host::readImageFile(png, &rendered, &info, &error)) << error;
  ASSERT_EQ(rendered.width(), width);
  ASSERT_EQ(rendered.height(), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const host::Rgba c = rendered.colour(x, y);
      const bool black = c.r < 128 && c.g < 128 && c.b < 128;
      ASSERT_EQ(black, engine[y][x]) << x << "," << y;
    }
  s.session.shutdown();
}
