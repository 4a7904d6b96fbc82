// Test support for the raster edit commands: a scan made here (random
// areas of white, black and noise) written as a G4 TIFF, a session with
// the module loaded that attaches and activates it and then runs the
// commands given, the pictures the engine and the image definition hold
// afterwards, and the drawing coordinates of pixel positions for scripts.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enginestate.h"
#include "engine/rasteredit.h"
#include "host/app/commands.h"
#include "host/app/facade.h"
#include "host/app/resbuf.h"
#include "host/db/database.h"
#include "host/db/imagedef.h"
#include "platform/heap.h"
#include "plugin/commands/tests/allocsweep.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/tests/imagetest.h"
#include "plugin/shell/tests/shellsession.h"
#include "tests/support/bitmap_model.h"
#include "tests/support/pbm.h"

namespace edittest {

using testsupport::BitmapModel;

// Pixels per drawing unit of an attached 100 dpi scan.
inline constexpr double kScale = 100.0;

// Areas of white, black and noise, the top-left 64 x 48 pixels all noise
// (where the tests select: a moved noise patch is found in one place only).
inline BitmapModel scan(uint32_t width, uint32_t height, unsigned seed) {
  BitmapModel m(height, width);
  std::mt19937 rng(seed);
  m.fillRandom(rng, 0.3);
  std::bernoulli_distribution noise(0.3);
  for (uint32_t y = 0; y < std::min(height, 48u); ++y)
    for (uint32_t x = 0; x < std::min(width, 64u); ++x) m.set(x, y, noise(rng));
  return m;
}

inline host::PixelBuffer toBuffer(const BitmapModel &m) {
  host::PixelBuffer b;
  EXPECT_EQ(b.create(host::PixelModel::Bitonal, static_cast<int>(m.columns), static_cast<int>(m.rows)),
            host::PixelStatus::Ok);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) b.setBit(static_cast<int>(x), static_cast<int>(y), m.get(x, y) != 0);
  b.setResolution(100, 100, host::ResolutionUnit::Inch);
  return b;
}

// A drawing point in script form for the pixel position (x, y) of a
// picture height pixels high (pixel rows run down, drawing y up).
inline std::string at(double x, double y, uint32_t height) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f,%.4f", x / kScale, (height - y) / kScale);
  return text;
}

// Script lines of pixel positions of a picture height pixels high.
struct Points {
  uint32_t height;
  std::string operator()(double x, double y) const { return at(x, y, height) + "\n"; }
  // A window over the pixels left..right by top..bottom, then Enter.
  std::string window(int left, int top, int right, int bottom) const {
    return (*this)(left + 0.5, top + 0.5) + (*this)(right + 0.5, bottom + 0.5) + "\n";
  }
};

// The pixels left..left+width-1 by top..top+height-1 cut out by netpbm's
// pamcut and passed through filter (a netpbm command, or "cat").
inline BitmapModel netpbmRegion(const BitmapModel &picture, const std::string &name, int left, int top, int width,
                                int height, const std::string &filter) {
  const auto dir = imagetest::scratch(name + "-netpbm");
  const std::string in = (dir / "in.pbm").string(), out = (dir / "out.pbm").string();
  EXPECT_TRUE(testsupport::writePbm(in, picture));
  const std::string command = "pamcut -left " + std::to_string(left) + " -top " + std::to_string(top) + " -width " +
                              std::to_string(width) + " -height " + std::to_string(height) + " " + in + " | " +
                              filter + " > " + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  auto result = testsupport::readPbm(out);
  EXPECT_TRUE(result.has_value()) << command;
  return result ? *result : BitmapModel(1, 1);
}

// A session on a fresh scan: GATTACH and GACTIVE, then commands.
struct EditSession {
  EditSession(const BitmapModel &picture, const std::string &name, const std::string &commands)
      : height(picture.rows), width(picture.columns),
        tiff(imagetest::writeTiff(imagetest::scratch(name) / "scan.tif", toBuffer(picture))),
        s("GATTACH\n!file " + tiff + "\nGACTIVE\n" + commands) {}

  std::string at(double x, double y) const { return edittest::at(x, y, height); }

  // Runs the script, with dialog boxes in use or not (CMDDIA); the active
  // image must map pixels as at() assumes.
  void run(bool dialogs = false) {
    resbuf v{};
    v.restype = host::RTSHORT;
    v.resval.rint = dialogs ? 1 : 0;
    EXPECT_EQ(acedSetVar("CMDDIA", &v), host::RTNORM);
    s.session.runScript();
    double corner[2] = {0, 0};
    PixelToModel(corner);
    EXPECT_NEAR(corner[0], 0.0, 1e-9) << s.out;
    EXPECT_NEAR(corner[1], height / kScale, 1e-9) << s.out;
  }

  BitmapModel engine() const {
    BitmapModel m(height, width);
    std::vector<uint32_t> words((width + 31) / 32);
    for (uint32_t y = 0; y < height; ++y) {
      reditRow row{static_cast<int32_t>(y), words.data()};
      EXPECT_EQ(RasterEdit(REDIT_GET_ROW, &row), 0);
      const auto *bytes = reinterpret_cast<const uint8_t *>(words.data());
      for (uint32_t x = 0; x < width; ++x) m.set(x, y, (bytes[x >> 3] >> (7 - (x & 7))) & 1);
    }
    return m;
  }

  BitmapModel definition() {
    BitmapModel m(height, width);
    host::Database &db = s.session.documents().curDocument()->database();
    auto def = db.open<host::ImageDef>(GetZevState().GetImageDefId(), host::OpenMode::ForRead);
    EXPECT_TRUE(def && def->pixels());
    if (!def || !def->pixels()) return m;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        m.set(x, y, def->pixels()->bit(static_cast<int>(x), static_cast<int>(y)) ? 1 : 0);
    return m;
  }

  uint32_t height, width;
  std::string tiff;
  shelltest::PluginSession s;
};

// The answer of the last body run through a probe command.
inline int lastResult = -1;
template <int (*Body)()> int recordResult() {
  lastResult = Body();
  return host::RTNORM;
}
// Registers name as a command running Body and keeping its answer.
template <int (*Body)()> void probe(const char *name) {
  acedRegCmds()->addCommand("EDITTEST", name, name, host::ACRX_CMD_MODAL, recordResult<Body>);
}

// Runs the session's script with allocation n failing after ARM.
inline void runArmed(EditSession &e, long n) {
  allocsweep::failAt = n;
  allocsweep::seen = false;
  lastResult = -1;
  e.run();
  heapFailAt(0);
}

// Pixels that differ, with the first few named.
inline std::string differences(const BitmapModel &a, const BitmapModel &b) {
  if (a.rows != b.rows || a.columns != b.columns) return "sizes differ";
  size_t n = 0;
  std::string first;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x)
      if (a.get(x, y) != b.get(x, y) && ++n <= 8) first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  return n == 0 ? "" : std::to_string(n) + " pixels differ:" + first;
}

// Every test starts with no raster open and a fresh engine.
class EditTest : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    CloseAllRastLayers();
    RasterSettings.failed = 0;
    resetEngineState();
  }
};

} // namespace edittest
