// Smoke test with a second CAD program: LibreCAD's console converter prints
// a drawing we saved to a one-page PDF with ink on it.
#include "host/dxf/dxf.h"
#include "host/dxf/tests/sampledrawing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace host;
namespace fs = std::filesystem;

std::string output(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(DxfLibreCadPeer, PrintsOurDrawingToAPageWithInk) {
  if (access("/usr/bin/librecad", X_OK) != 0) GTEST_SKIP() << "LibreCAD is not installed";
  const fs::path dir = fs::path(KORVANE_TEST_TMP) / "dxf_librecad";
  // Clears the last run's files, so an old plan.pdf can't satisfy the check for a new one.
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  // Qt expects a runtime directory that the user alone can enter.
  chmod((dir / "runtime").c_str(), 0700);
  Database db;
  auto walls = std::make_unique<LayerRecord>("WALLS");
  walls->color = 1;
  ASSERT_EQ(db.addRecord(TableKind::Layer, std::move(walls)), Es::Ok);
  dxftest::addEntity(db, LineData{{0, 0, 0}, {200, 0, 0}}, {}, "WALLS");
  dxftest::addEntity(db, LineData{{200, 0, 0}, {200, 100, 0}}, {}, "WALLS");
  dxftest::addEntity(db, CircleData{{100, 50, 0}, 40});
  dxftest::addEntity(db, ArcData{{100, 50, 0}, 20, 0, 3});
  const fs::path dxfPath = dir / "plan.dxf", pdf = dir / "plan.pdf";
  std::string error;
  ASSERT_TRUE(dxf::saveDxfFile(db, dxfPath.string(), &error)) << error;

  // The offscreen platform lets Qt run without a display. The cd is needed as both file names are
  // relative, and timeout turns a hang into a non-zero status that fails the check below.
  const std::string run = "cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" +
                          (dir / "runtime").string() + "' timeout 120 /usr/bin/librecad dxf2pdf -a -o plan.pdf plan.dxf" +
                          " >/dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_NE(output("pdfinfo '" + pdf.string() + "'").find("Pages:           1"), std::string::npos);

  // Render the page grey and count dark pixels.
  ASSERT_EQ(std::system(("pdftoppm -r 30 -gray -singlefile '" + pdf.string() + "' '" + (dir / "page").string() + "'").c_str()), 0);
  std::ifstream pgm(dir / "page.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  pgm >> magic >> w >> h >> maxval;
  // One whitespace byte parts the header from the pixels; left in, it would shift them all by one.
  pgm.get();
  ASSERT_EQ(magic, "P5");
  // Widened before the product, so that w * h isn't computed as int.
  std::string pixels(static_cast<size_t>(w) * h, '\0');
  pgm.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  size_t dark = 0;
  // Grey bytes run from 0 for black to 255 for white. Where char is signed, 255 would read as -1
  // and count as dark without the cast.
  for (char c : pixels) dark += static_cast<unsigned char>(c) < 128;
  EXPECT_GT(dark, 50u);
}

} // namespace
