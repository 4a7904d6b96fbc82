// The page rotation against ImageMagick's: the same text-like page turned by
// both, ImageMagick's result cut back to the page about its centre. The two
// resample differently (nearest neighbour here, sheared and thresholded
// there), so pixels may differ along the edges of shapes only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cleantool/deskew.h"
#include "cleantool/tests/skewpage.h"
#include "tests/support/pbm.h"

namespace {

using testsupport::BitmapModel;

std::string scratch(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(KORVANE_TEST_TMP) / "cleantool" / "rotate_magick";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

TEST(RotateAgainstImageMagick, TurnedPagesAgreeBarEdgePixels) {
  constexpr uint32_t rows = 600, columns = 500;
  const BitmapModel page = skewpage::drawTurned(rows, columns, skewpage::textRows(rows, columns, 4, 40), 0);
  const std::string in = scratch("page.pbm"), out = scratch("turned.pbm");
  ASSERT_TRUE(testsupport::writePbm(in, page));
  for (double degrees : {-5.0, -1.0, 2.5, 5.0}) {
    SCOPED_TRACE(degrees);
    TPicture* p = testsupport::pictureFromModel(page);
    ASSERT_EQ(RotateImage(p, degrees * std::acos(-1.0) / 180), 1);
    const BitmapModel ours = testsupport::modelFromPicture(p);
    FreeTPicture(p);
    // Our angle straightens rows that descend to the right, which turns the
    // content counter-clockwise on screen; ImageMagick turns clockwise.
    const std::string command = "/usr/bin/convert '" + in + "' -background white -rotate " +
                                std::to_string(-degrees) + " -gravity center -extent " +
                                std::to_string(columns) + "x" + std::to_string(rows) +
                                " +repage -threshold 50% '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto theirs = testsupport::readPbm(out);
    ASSERT_TRUE(theirs.has_value());
    ASSERT_EQ(theirs->rows, rows);
    ASSERT_EQ(theirs->columns, columns);
    int64_t black = 0, differ = 0, inner = 0;
    for (uint32_t y = 1; y + 1 < rows; ++y)
      for (uint32_t x = 1; x + 1 < columns; ++x) {
        black += ours.get(x, y);
        if (ours.get(x, y) == theirs->get(x, y)) continue;
        ++differ;
        // A difference away from every edge of ours would be a wrong pixel.
        bool edge = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            edge |= ours.get(x + dx, y + dy) != ours.get(x, y);
        inner += edge ? 0 : 1;
      }
    ASSERT_GT(black, 10000);
    // We sample at pixel corners and ImageMagick at centres: up to half a
    // pixel apart, which on blocks a dozen pixels wide is one edge pixel in
    // eight.
    EXPECT_LT(differ * 5, black);
    EXPECT_LT(inner * 1000, black);
    std::printf("%+.1f degrees: %lld of %lld black pixels differ, %lld away from an edge\n", degrees,
                static_cast<long long>(differ), static_cast<long long>(black),
                static_cast<long long>(inner));
  }
}

}  // namespace
