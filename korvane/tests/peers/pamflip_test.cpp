// Mirrors, transposition and quarter turns against netpbm's pamflip on random
// pictures whose sizes are not multiples of 32. Our mirrors keep the tile
// margin, so pamflip's picture is compared with the window of ours that holds
// the content, and the rest of ours must be white.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korvane/mirror.h"
#include "korvane/tests/geometry_helpers.h"
#include "tests/support/pbm.h"

using namespace geomtest;

namespace {

// One row of the test table: a pamflip option, the operation of ours that should give the same
// picture, and two functions for the place of pamflip's picture inside ours. Both take the size
// before the operation, first as rows and columns and then rounded up to whole tiles.
struct Flip {
  const char* option;
  int32_t (*op)(TPicture*);
  // Offset of pamflip's picture inside ours, from (R, C, Rp, Cp).
  uint32_t (*dx)(uint32_t, uint32_t, uint32_t, uint32_t);
  uint32_t (*dy)(uint32_t, uint32_t, uint32_t, uint32_t);
};

// An offset is non-zero where the operation carries a right or bottom margin to the left or top.
// With 37 rows in 64 and 70 columns in 96, -lr gives dx = 96 - 70 = 26, and -cw gives dx = 64 - 37
// = 27, since the bottom margin ends up on the left.
const Flip kFlips[] = {
    {"-lr", MirrorVerticalTPicture, [](uint32_t, uint32_t c, uint32_t, uint32_t cp) { return cp - c; },
     [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"-tb", MirrorHorizontalTPicture, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; },
     [](uint32_t r, uint32_t, uint32_t rp, uint32_t) { return rp - r; }},
    {"-xy", MirrorDiagonalTPicture, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; },
     [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"-cw", Rotate90TPicture, [](uint32_t r, uint32_t, uint32_t rp, uint32_t) { return rp - r; },
     [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }},
    {"-ccw", Rotate270TPicture, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; },
     [](uint32_t, uint32_t c, uint32_t, uint32_t cp) { return cp - c; }},
    {"-r180", Rotate180TPicture, [](uint32_t, uint32_t c, uint32_t, uint32_t cp) { return cp - c; },
     [](uint32_t r, uint32_t, uint32_t rp, uint32_t) { return rp - r; }},
};

// The process id keeps parallel test processes apart, the tag the files within one process.
std::string tempPath(const std::string& tag) {
  std::filesystem::create_directories(KORVANE_TEST_TMP);
  return std::string(KORVANE_TEST_TMP) + "/pamflip_" + std::to_string(getpid()) + "_" + tag + ".pbm";
}

TEST(PamflipPeer, MirrorsAndQuarterTurnsMatch) {
  unsigned seed = 1;
  for (auto [rows, columns] : {std::pair(37u, 70u), std::pair(100u, 33u), std::pair(65u, 129u), std::pair(5u, 301u),
                               std::pair(211u, 47u)})
    for (const Flip& f : kFlips) {
      // Adding 1 skips the dash of the option, so the first tag is lr37x70.
      const std::string tag = std::string(f.option + 1) + std::to_string(rows) + "x" + std::to_string(columns);
      SCOPED_TRACE(tag);
      BitmapModel m = randomModel(rows, columns, ++seed, 0.3);
      const std::string in = tempPath(tag + "_in"), out = tempPath(tag + "_out");
      ASSERT_TRUE(testsupport::writePbm(in, m));
      const std::string command = std::string("pamflip ") + f.option + " " + in + " > " + out;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      auto expected = testsupport::readPbm(out);
      // Both files go before the result is checked, so a later failure leaves none behind.
      std::filesystem::remove(in);
      std::filesystem::remove(out);
      ASSERT_TRUE(expected.has_value());

      PicturePtr p = picture(m);
      packMarkers(p.get());
      // Taken before the operation runs, because the offsets are defined by the source's tile grid
      // and a quarter turn exchanges its sides.
      const uint32_t rp = p->tileRows * 32, cp = p->tilesPerRow * 32;
      ASSERT_EQ(f.op(p.get()), 1);
      const BitmapModel ours = gridModel(p.get());
      const uint32_t dx = f.dx(rows, columns, rp, cp), dy = f.dy(rows, columns, rp, cp);
      // The loop below walks our pixels only, so a part of pamflip's picture outside ours would go
      // uncompared without these two checks.
      ASSERT_LE(expected->columns + dx, p->columns);
      ASSERT_LE(expected->rows + dy, p->rows);
      uint64_t mismatches = 0, strays = 0;
      for (uint32_t y = 0; y < ours.rows; ++y)
        for (uint32_t x = 0; x < ours.columns; ++x) {
          // The coordinates are unsigned: left of dx the difference x - dx would wrap, so the
          // lower bounds are tested first.
          const bool inside = x >= dx && y >= dy && x - dx < expected->columns && y - dy < expected->rows;
          if (inside) mismatches += ours.get(x, y) != expected->get(x - dx, y - dy);
          else strays += ours.get(x, y);
        }
      EXPECT_EQ(mismatches, 0u);
      EXPECT_EQ(strays, 0u);
    }
}

}  // namespace
