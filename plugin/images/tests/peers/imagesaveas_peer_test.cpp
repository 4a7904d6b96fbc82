// Peers read what the image commands write: an attached image saved under a
// name chosen in the save dialog (TIFF G4 for tiffinfo, PNG for
// ImageMagick, with the picture's ink), and blank raster files of the size
// and resolution asked (TIFF for tiffinfo, CALS for ImageMagick).
#include "plugin/images/tests/imagetest.h"

#include <cstdlib>
#include <fstream>

#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/tests/modulesession.h"
#include "plugin/shell/entry.h"

using imagetest::scratch;
using imagetest::writeTiff;

namespace {

std::filesystem::path peerDir;

// The tool's standard output (and errors).
std::string run(const std::string &command) {
  const std::string out = (peerDir / "peer.txt").string();
  EXPECT_EQ(std::system((command + " > " + out + " 2>&1").c_str()), 0) << command;
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int saveImage() { return SaveImageAs() ? host::RTNORM : host::RTERROR; }

int blankFiles() {
  const bool tiff = CreateRasterFile((peerDir / "blank.tif").string(), 10, 0, 300, 300, 40, 24);
  const bool cals = CreateRasterFile((peerDir / "blank.cg4").string(), 6, 0, 200, 200, 32, 32);
  return tiff && cals ? host::RTNORM : host::RTERROR;
}

} // namespace

TEST(ImageSaveAsPeer, TheSavedImageAndBlankFilesReadInThePeers) {
  peerDir = scratch("peer-saveas");
  const std::string scan = writeTiff(peerDir / "scan.tif", 64, 48, 100);
  const std::string g4 = (peerDir / "g4.tif").string(), png = (peerDir / "copy.png").string();
  // Save-as filters 7 (G4 TIFF, stripped) and 2 (PNG).
  imagetest::ModuleSession s("GATTACH\n!file " + scan + "\nSAVEIT\n!file " + g4 + " 7\nSAVEIT\n!file " + png +
                             " 2\nBLANK\n");
  s.session.documents().newDocument();
  std::string error;
  ASSERT_NE(s.session.modules().loadLinked("rasedit", acrxEntryPoint, &error), nullptr) << error;
  acedRegCmds()->addCommand("IMGTEST", "SAVEIT", "SAVEIT", host::ACRX_CMD_MODAL, saveImage);
  acedRegCmds()->addCommand("IMGTEST", "BLANK", "BLANK", host::ACRX_CMD_MODAL, blankFiles);
  s.session.runScript();
  s.session.shutdown();

  const std::string g4Info = run("tiffinfo " + g4);
  EXPECT_NE(g4Info.find("Image Width: 64 Image Length: 48"), std::string::npos) << g4Info << s.out;
  EXPECT_NE(g4Info.find("CCITT Group 4"), std::string::npos) << g4Info;
  // Ink of the frame and diagonal: 2*64 + 2*46 + 46 (the diagonal's ends
  // lie on the frame) dark pixels.
  const std::string ink = std::to_string(2 * 64 + 2 * 46 + 46);
  const std::string count = "-format '%w %h %[fx:round(w*h*(1-mean))]' info:";
  EXPECT_EQ(run("/usr/bin/convert " + g4 + " " + count), "64 48 " + ink) << s.out;
  EXPECT_EQ(run("/usr/bin/convert " + png + " " + count), "64 48 " + ink) << s.out;
  EXPECT_NE(run("/usr/bin/identify " + png).find("PNG 64x48"), std::string::npos);

  const std::string blank = run("tiffinfo " + (peerDir / "blank.tif").string());
  EXPECT_NE(blank.find("Image Width: 40 Image Length: 24"), std::string::npos) << blank << s.out;
  EXPECT_NE(blank.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << blank;
  EXPECT_EQ(run("/usr/bin/convert " + (peerDir / "blank.tif").string() + " " + count), "40 24 0");
  EXPECT_EQ(run("/usr/bin/convert CALS:" + (peerDir / "blank.cg4").string() +
                " -format '%w %h %x %[fx:round(w*h*(1-mean))]' info:"),
            "32 32 200 0");
}
