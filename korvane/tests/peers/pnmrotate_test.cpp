// Rotation by three shears against netpbm's pnmrotate without antialiasing,
// which rotates by three shears of its own: on a grid of isolated dots every
// dot keeps its pixel, and each lies where pnmrotate puts it up to the
// rounding of the shears, for angles either way up to a quarter turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include "korvane/rotate.h"
#include "korvane/tests/geometry_dots.h"
#include "korvane/tests/geometry_helpers.h"
#include "tests/support/pbm.h"

using namespace geomtest;
using testsupport::ScratchHeap;

namespace {

constexpr double kPi = std::numbers::pi;

std::string tempPath(const std::string& tag) {
  std::filesystem::create_directories(KORVANE_TEST_TMP);
  return std::string(KORVANE_TEST_TMP) + "/pnmrotate_" + std::to_string(getpid()) + "_" + tag + ".pbm";
}

TEST(PnmrotatePeer, DotsLandWherePnmrotatePutsThem) {
  ScratchHeap heap;
  const BitmapModel m = dotGrid(150, 230, 11, 9);
  const std::string in = tempPath("in"), out = tempPath("out");
  ASSERT_TRUE(testsupport::writePbm(in, m));
  for (double degrees : {0.5, 5.0, 10.0, 25.0, 45.0, 60.0, 89.0, -3.0, -30.0, -75.0}) {
    SCOPED_TRACE(degrees);
    // pnmrotate turns counter-clockwise for positive angles, RotateTPicture clockwise.
    const std::string command = "pnmrotate -noantialias -background=white " +
                                std::to_string(degrees) + " " + in + " > " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto peer = testsupport::readPbm(out);
    ASSERT_TRUE(peer.has_value());
    PicturePtr p = picture(m);
    PicturePtr r(RotateTPicture(p.get(), -degrees * kPi / 180, 1));
    ASSERT_TRUE(r);
    const std::vector<Dot> ours = blackDots(testsupport::modelFromPicture(r.get()));
    const std::vector<Dot> theirs = blackDots(*peer);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_LE(farthestDot(ours, theirs), 2.0);
  }
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

}  // namespace
