// The program korvane with the module: it loads rasedit.so from beside
// itself, a script attaches a bitonal TIFF through the host's attach
// command, and the render shows the scan pixel for pixel.
#include "plugin/images/tests/imagetest.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "host/app/support.h"

using imagetest::scratch;
using imagetest::writeTiff;

namespace {

// The program and rasedit.so are both taken from this folder, so the module handed to --plugin is
// the one that lies beside the program being run.
std::filesystem::path programDir() {
  return std::filesystem::path(host::programFolder()) / ".." / "host" / "program";
}

// A file that cannot be opened gives an empty string and no error here. Callers therefore need a
// check that some text is present, because a check for absence alone would pass on a missing file.
std::string readText(const std::filesystem::path &path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

TEST(Korvane, LoadsTheModuleAndRendersAnAttachedScan) {
  const auto dir = scratch("korvane");
  const int width = 96, height = 64, margin = 16;
  const host::PixelBuffer scan = imagetest::bitonalPicture(width, height, 200);
  const std::string tiff = writeTiff(dir / "scan.tif", scan);
  // The path is followed by three empty lines, which answer the questions the attach command goes
  // on to ask. The second test puts 100,0 in place of the first of them to move its second image
  // aside.
  std::ofstream(dir / "attach.scr") << "IMAGEATTACH\n" << tiff << "\n\n\n\n";
  const std::filesystem::path program = programDir() / "korvane";
  ASSERT_TRUE(std::filesystem::exists(program));
  const std::string png = (dir / "out.png").string();
  // The size asked for is the scan plus the margin on both sides: 96 + 2 * 16 by 64 + 2 * 16, so
  // 128x96. Input comes from /dev/null, so a program that reads on after the script meets the end
  // of input instead of waiting at a terminal.
  const std::string command = program.string() + " --plugin " + (programDir() / "rasedit.so").string() +
                              " --script " + (dir / "attach.scr").string() + " --render " + png + " --size " +
                              std::to_string(width + 2 * margin) + "x" + std::to_string(height + 2 * margin) +
                              " --save " + (dir / "out.dxf").string() + " > " + (dir / "out.txt").string() +
                              " 2>&1 < /dev/null";
  // The result is a wait status, not an exit code. WEXITSTATUS has a meaning only once WIFEXITED
  // holds, which is why that check is an ASSERT and the next one is not.
  const int raw = std::system(command.c_str());
  const std::string out = readText(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(raw)) << out;
  EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
  EXPECT_NE(out.find("Rasedit Loaded - MDE aware."), std::string::npos) << out;
  EXPECT_NE(out.find("Rasedit Unloaded."), std::string::npos) << out;

  host::PixelBuffer rendered;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile(png, &rendered, &info, &error)) << error;
  // Pixel (0, 0) of the scan is expected at (16, 16) of the render, and (95, 63) at (111, 79). The
  // ASSERT inside stops at the first difference; otherwise a shifted picture could report
  // thousands of pixels.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const host::Rgba c = rendered.colour(x + margin, y + margin);
      // All three channels must be below the middle of their range, so a strongly coloured pixel
      // does not pass for black.
      const bool black = c.r < 128 && c.g < 128 && c.b < 128;
      ASSERT_EQ(black, scan.bit(x, y)) << x << "," << y;
    }
}

TEST(Korvane, TheImageListOfTheColourLibraryChoosesTheImageToDetach) {
  const auto dir = scratch("korvane-list");
  // The two pictures are identical, so the paths written to the DXF are what tells the images
  // apart.
  const std::string a = writeTiff(dir / "a.tif", 40, 40, 200), b = writeTiff(dir / "b.tif", 40, 40, 200);
  // Two images; GDETACH offers the list, its second row is chosen.
  std::ofstream(dir / "detach.scr") << "IMAGEATTACH\n" << a << "\n\n\n\nIMAGEATTACH\n" << b << "\n100,0\n\n\n"
                                    << "GDETACH\n!tile images 1\n!accept\n";
  const std::filesystem::path program = programDir() / "korvane";
  const std::string command = program.string() + " --plugin " + (programDir() / "rasedit.so").string() +
                              " --script " + (dir / "detach.scr").string() + " --save " +
                              (dir / "out.dxf").string() + " > " + (dir / "out.txt").string() + " 2>&1 < /dev/null";
  const int raw = std::system(command.c_str());
  const std::string out = readText(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(raw)) << out;
  EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
  const std::string dxf = readText(dir / "out.dxf");
  // This also guards the check after it: an empty or missing DXF would hold no trace of b either.
  EXPECT_NE(dxf.find(a), std::string::npos) << out;
  EXPECT_EQ(dxf.find(b), std::string::npos) << out;
}

// The program exports a scan to a PDF and takes it back out: the image
// written beside the PDF holds the scan's pixels.
TEST(Korvane, ExportsAScanToAPdfAndTakesItBackOut) {
  const auto dir = scratch("korvane-pdf");
  const host::PixelBuffer scan = imagetest::bitonalPicture(96, 64, 200);
  const std::string tiff = writeTiff(dir / "scan.tif", scan);
  const std::string pdf = (dir / "scan.pdf").string();
  std::ofstream(dir / "pdf.scr") << "GATTACH\n!file " << tiff << "\nGPDFSAVE\n!file " << pdf << "\nGPDFATTACH\n!file "
                                 << pdf << "\n";
  const std::filesystem::path program = programDir() / "korvane";
  const std::string command = program.string() + " --plugin " + (programDir() / "rasedit.so").string() +
                              " --script " + (dir / "pdf.scr").string() + " > " + (dir / "out.txt").string() +
                              " 2>&1 < /dev/null";
  const int raw = std::system(command.c_str());
  const std::string out = readText(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(raw)) << out;
  EXPECT_EQ(WEXITSTATUS(raw), 0) << out;
  ASSERT_TRUE(std::filesystem::exists(pdf)) << out;
  host::PixelBuffer back;
  host::ImageFileInfo info;
  std::string error;
  ASSERT_TRUE(host::readImageFile((dir / "scan_1.tif").string(), &back, &info, &error)) << error << "\n" << out;
  // The scan was made at 200 dots per inch. The same value is set on the picture read back, so a
  // resolution that changed on the way through the PDF does not make the comparison fail.
  back.setResolution(200, 200, host::ResolutionUnit::Inch);
  EXPECT_TRUE(back == scan) << out;
}
