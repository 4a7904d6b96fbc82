// A day with scanned drawings from one script: a G4 TIFF, a CALS file, a
// PCX and a colour PNG attached, the TIFF activated and edited through the
// engine, the drawing saved (the edited image written back over its file as
// G4, the others left alone), the drawing opened again with the edit in its
// image, and the image detached.
#include "plugin/images/tests/imagetest.h"

#include <fstream>
#include <iterator>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "plugin/images/tests/engineline.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/entry.h"

namespace fs = std::filesystem;

namespace {

// The edit: a line drawn into the active picture through the engine.
int drawLine() { return imagetest::drawEngineLine(10, 30, 150, 30, 3); }

std::string bytesOf(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string write(const fs::path &path, const host::PixelBuffer &picture, host::ImageFileKind kind, int format = 0) {
  host::ImageWriteOptions options;
  options.kind = kind;
  options.rasterFormat = format;
  options.tiffCompression = 4;
  std::string error;
  EXPECT_TRUE(host::writeImageFile(picture, path.string(), options, &error)) << error;
  return path.string();
}

// Live image definitions of the current drawing by their active file.
std::map<std::string, host::ObjectId> definitions(host::Session &session) {
  std::map<std::string, host::ObjectId> found;
  host::Database &db = session.documents().curDocument()->database();
  for (host::ObjectId id : db.allIds())
    if (auto def = db.open<host::ImageDef>(id, host::OpenMode::ForRead); def && !def->isErased())
      found[def->activeFile] = id;
  return found;
}

} // namespace

TEST(WholeDay, AttachEditSaveReopenAndDetach) {
  const fs::path dir = imagetest::scratch("wholeday");
  const host::PixelBuffer scan = imagetest::bitonalPicture(160, 100, 200);
  const std::string g4 = write(dir / "plan.tif", scan, host::ImageFileKind::Tiff);
  const std::string cals = write(dir / "detail.cal", scan, host::ImageFileKind::Bilevel, 6);
  const std::string pcx = write(dir / "sketch.pcx", scan, host::ImageFileKind::Pcx);
  host::PixelBuffer colour;
  ASSERT_EQ(colour.create(host::PixelModel::Rgb24, 40, 30), host::PixelStatus::Ok);
  colour.fill(200);
  const std::string png = write(dir / "photo.png", colour, host::ImageFileKind::Png);
  const std::string before[] = {bytesOf(cals), bytesOf(pcx), bytesOf(png)};
  const std::string drawing = (dir / "day.dxf").string();

  imagetest::ModuleSession s("GATTACH\n!file " + g4 + "\nGACTIVE\nIMGLINE\nGATTACH\n!file " + cals + "\nGATTACH\n!file " + pcx +
                             "\nGATTACH\n!file " + png + "\nSAVEAS \"" + drawing + "\"\nOPEN \"" + drawing +
                             "\"\nPROBE\nGACTIVE\n!tile pick\n0.2,0.2\nGDETACH\n!tile pick\n0.2,0.2\n!msgbox no\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  acedRegCmds()->addCommand("IMGTEST", "IMGLINE", "IMGLINE", host::ACRX_CMD_MODAL, drawLine);
  std::map<std::string, host::ObjectId> reopened;
  host::PixelBuffer reopenedPixels;
  static std::function<void()> onProbe;
  onProbe = [&] {
    reopened = definitions(s.session);
    host::Database &db = s.session.documents().curDocument()->database();
    if (auto def = db.open<host::ImageDef>(reopened[g4], host::OpenMode::ForRead); def && def->pixels())
      reopenedPixels = *def->pixels();
  };
  acedRegCmds()->addCommand("IMGTEST", "PROBE", "PROBE", host::ACRX_CMD_MODAL, [] {
    onProbe();
    return host::RTNORM;
  });
  s.session.runScript();

  // The edited image went back to its own file, as G4, with the line.
  host::PixelBuffer onDisk;
  host::ImageFileInfo info;
  ASSERT_TRUE(host::readImageFile(g4, &onDisk, &info, &error)) << error;
  EXPECT_EQ(info.tiffCompression, 4);
  for (int x = 10; x <= 150; ++x) ASSERT_TRUE(onDisk.bit(x, 30)) << x << "\n" << s.out;
  EXPECT_FALSE(onDisk.bit(80, 60));
  // The others were not touched.
  EXPECT_EQ(bytesOf(cals), before[0]);
  EXPECT_EQ(bytesOf(pcx), before[1]);
  EXPECT_EQ(bytesOf(png), before[2]);
  // The drawing opened again holds the four images, the plan with its edit.
  EXPECT_EQ(reopened.size(), 4u) << s.out;
  for (const std::string &file : {g4, cals, pcx, png}) EXPECT_EQ(reopened.count(file), 1u) << file << "\n" << s.out;
  ASSERT_EQ(reopenedPixels.width(), 160) << s.out;
  for (int x = 10; x <= 150; ++x) ASSERT_TRUE(reopenedPixels.bit(x, 30)) << x;
  // The image picked at the origin was detached.
  EXPECT_EQ(definitions(s.session).size(), 3u) << s.out;
  s.session.shutdown();
}
