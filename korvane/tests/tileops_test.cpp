// Tile kernels against a 32 x 32 pixel model, on random tiles whose rows mix
// white, black and noisy words (the kernels take short cuts on the first two).
#include "korvane/tileops.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

namespace {

using Pixels = std::array<std::array<uint8_t, 32>, 32>;  // [row][column]

// Reads the bytes in memory order with the leftmost pixel in each byte's top bit, so the mapping
// does not depend on the host's byte order. Column 10 is byte 1, shifted right by 7 - 2 = 5.
Pixels pixelsOf(const TPictureTile& t) {
  Pixels p{};
  for (int r = 0; r < 32; ++r) {
    auto* bytes = reinterpret_cast<const uint8_t*>(&t.row[r]);
    for (int c = 0; c < 32; ++c) p[r][c] = (bytes[c / 8] >> (7 - c % 8)) & 1;
  }
  return p;
}

// Inverse of pixelsOf: column 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits are only ever ORed in, so
// the tile has to start zeroed.
TPictureTile tileOf(const Pixels& p) {
  TPictureTile t{};
  for (int r = 0; r < 32; ++r) {
    auto* bytes = reinterpret_cast<uint8_t*>(&t.row[r]);
    for (int c = 0; c < 32; ++c)
      if (p[r][c]) bytes[c / 8] |= uint8_t(0x80 >> (c % 8));
  }
  return t;
}

// Each row is drawn on its own: one in four white, one in four black, the rest noise, so a single
// tile exercises the short cuts and the general path together.
TPictureTile randomTile(std::mt19937& rng) {
  TPictureTile t{};
  for (auto& w : t.row) {
    switch (rng() % 4) {
      case 0: w = 0; break;
      case 1: w = ~0u; break;
      default: w = uint32_t(rng()); break;
    }
  }
  return t;
}

// Applies f to every pixel pair. The first argument comes from a, which matters for the and-not
// case because it is not symmetric.
Pixels pixelWise(const Pixels& a, const Pixels& b, const std::function<uint8_t(uint8_t, uint8_t)>& f) {
  Pixels out{};
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) out[r][c] = f(a[r][c], b[r][c]);
  return out;
}

TEST(TileOps, BooleanKernelsAndInversion) {
  std::mt19937 rng(1);
  for (int iter = 0; iter < 200; ++iter) {
    TPictureTile d = randomTile(rng), s = randomTile(rng);
    auto pd = pixelsOf(d), ps = pixelsOf(s);
    TPictureTile t = d;
    OrTile(&t, &s);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, ps, [](uint8_t a, uint8_t b) { return uint8_t(a | b); }));
    t = d;
    AndTile(&t, &s);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, ps, [](uint8_t a, uint8_t b) { return uint8_t(a & b); }));
    // The target starts with unrelated content, so a kernel that merged into it instead of
    // overwriting it would fail.
    t = randomTile(rng);
    AndTilesInto(&d, &s, &t);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, ps, [](uint8_t a, uint8_t b) { return uint8_t(a & b); }));
    // Here the target is also the first operand, so each word has to be read before it is
    // replaced.
    t = d;
    AndTilesInto(&t, &s, &t);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, ps, [](uint8_t a, uint8_t b) { return uint8_t(a & b); }));
    t = d;
    XorTile(&t, &s);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, ps, [](uint8_t a, uint8_t b) { return uint8_t(a ^ b); }));
    t = d;
    AndNotTile(&t, &s);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, ps, [](uint8_t a, uint8_t b) { return uint8_t(a & !b); }));
    // pixelWise wants two inputs; the lambda ignores the second, so pd is passed twice.
    t = d;
    InvertTile(&t);
    EXPECT_EQ(pixelsOf(t), pixelWise(pd, pd, [](uint8_t a, uint8_t) { return uint8_t(!a); }));
  }
  // The same tile as both arguments.
  TPictureTile d = randomTile(rng), t = d;
  // OR and AND of a tile with itself change nothing, so one comparison after both calls covers the
  // two.
  OrTile(&t, &t);
  AndTile(&t, &t);
  EXPECT_EQ(pixelsOf(t), pixelsOf(d));
  XorTile(&t, &t);
  EXPECT_EQ(TileIsWhite(&t), 1);
  t = d;
  AndNotTile(&t, &t);
  EXPECT_EQ(TileIsWhite(&t), 1);
}

TEST(TileOps, WhiteAndBlackTests) {
  TPictureTile t{};
  EXPECT_EQ(TileIsWhite(&t), 1);
  EXPECT_EQ(TileIsBlack(&t), 0);
  Pixels p{};
  // The very last pixel is used so that a scan stopping short of the final row or bit gives the
  // wrong answer.
  p[31][31] = 1;
  t = tileOf(p);
  EXPECT_EQ(TileIsWhite(&t), 0);
  for (auto& row : p) row.fill(1);
  p[31][31] = 0;
  t = tileOf(p);
  EXPECT_EQ(TileIsBlack(&t), 0);
  InvertTile(&t);
  EXPECT_EQ(TileIsWhite(&t), 0);
  for (auto& w : t.row) w = ~0u;
  EXPECT_EQ(TileIsBlack(&t), 1);
}

TEST(TileOps, SpanKernels) {
  std::mt19937 rng(2);
  for (int iter = 0; iter < 400; ++iter) {
    // c + w and r + k never pass 32: with c = 5 the width is drawn from 0 to 27. Zero widths and
    // heights do occur and must change nothing.
    int c = int(rng() % 32), w = int(rng() % (33 - c)), r = int(rng() % 32), k = int(rng() % (33 - r));
    // The full tile is forced once, since a random draw would rarely produce it.
    if (iter == 0) c = 0, w = 32, r = 0, k = 32;
    TPictureTile t = randomTile(rng);
    auto p = pixelsOf(t);
    TPictureTile set = t, clear = t;
    SetTileSpan(&set, c, w, r, k);
    ClearTileSpan(&clear, c, w, r, k);
    auto ps = p, pc = p;
    for (int y = r; y < r + k; ++y)
      for (int x = c; x < c + w; ++x) ps[y][x] = 1, pc[y][x] = 0;
    ASSERT_EQ(pixelsOf(set), ps) << c << " " << w << " " << r << " " << k;
    ASSERT_EQ(pixelsOf(clear), pc);
  }
  TPictureTile t{};
  SetTileSpan(&t, 0, 32, 0, 32);
  EXPECT_EQ(TileIsBlack(&t), 1);
  TPictureTile u{};
  SetTileSpan(&u, 3, 9, 4, 0);
  EXPECT_EQ(TileIsWhite(&u), 1);
}

TEST(TileOps, HorizontalShiftsAndCarries) {
  std::mt19937 rng(3);
  for (int iter = 0; iter < 300; ++iter) {
    // Counts stay within 1 to 31; shifting a 32-bit word by 32 is undefined in C++.
    int n = 1 + int(rng() % 31);
    TPictureTile t = randomTile(rng), nb = randomTile(rng);
    auto p = pixelsOf(t), pn = pixelsOf(nb);
    // The neighbours start from their own pixels because horizontal carries are ORed into them.
    Pixels left{}, right{}, intoLeft = pn, intoRight = pn;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        left[y][x] = x + n < 32 ? p[y][x + n] : 0;
        right[y][x] = x - n >= 0 ? p[y][x - n] : 0;
        // With n = 3, columns 29 to 31 of the left neighbour receive columns 0 to 2.
        if (x >= 32 - n) intoLeft[y][x] |= p[y][x - (32 - n)];
        // With n = 3, columns 0 to 2 of the right neighbour receive columns 29 to 31.
        if (x < n) intoRight[y][x] |= p[y][x + 32 - n];
      }
    TPictureTile a = t;
    ShiftTileLeft(&a, n);
    ASSERT_EQ(pixelsOf(a), left) << n;
    a = t;
    ShiftTileRight(&a, n);
    ASSERT_EQ(pixelsOf(a), right) << n;
    a = t;
    TPictureTile b = nb;
    ShiftTileLeftInto(&a, &b, n);
    ASSERT_EQ(pixelsOf(a), left);
    ASSERT_EQ(pixelsOf(b), intoLeft);
    a = t, b = nb;
    ShiftTileRightInto(&a, &b, n);
    ASSERT_EQ(pixelsOf(a), right);
    ASSERT_EQ(pixelsOf(b), intoRight);
  }
  // No sign extension: pixel 0 alone moved right by 31 lands on pixel 31.
  Pixels p{};
  p[0][0] = 1;
  TPictureTile t = tileOf(p);
  ShiftTileRight(&t, 31);
  EXPECT_EQ(pixelsOf(t)[0][31], 1);
  EXPECT_EQ(pixelsOf(t)[0][0], 0);
  t = tileOf(p);
  ShiftTileLeft(&t, 5);
  EXPECT_EQ(TileIsWhite(&t), 1);
  // Carry of pixels 0..2 by 3 into the left neighbour's pixels 29..31.
  Pixels q{};
  q[7][0] = q[7][1] = q[7][2] = 1;
  TPictureTile src = tileOf(q), nb{};
  ShiftTileLeftInto(&src, &nb, 3);
  EXPECT_EQ(TileIsWhite(&src), 1);
  auto pn = pixelsOf(nb);
  EXPECT_EQ(pn[7][29] + pn[7][30] + pn[7][31], 3);
}

TEST(TileOps, VerticalShiftsAndCarries) {
  std::mt19937 rng(4);
  // Unlike the horizontal test, both ends are included: 0 moves and carries nothing, 32 empties
  // the tile and hands all of it to the neighbour.
  for (int n = 0; n <= 32; ++n) {
    TPictureTile t = randomTile(rng), nb = randomTile(rng);
    auto p = pixelsOf(t), pn = pixelsOf(nb);
    Pixels up{}, down{}, above = pn, below = pn;
    for (int y = 0; y < 32; ++y) {
      if (y + n < 32) up[y] = p[y + n];
      if (y - n >= 0) down[y] = p[y - n];
      // Whole rows are assigned, not ORed: carried rows replace the neighbour's. With n = 5, rows
      // 27 to 31 of the tile above become rows 0 to 4.
      if (y >= 32 - n) above[y] = p[y - (32 - n)];
      if (y < n) below[y] = p[y + 32 - n];
    }
    TPictureTile a = t, b = nb;
    ShiftTileUp(&a, n);
    ASSERT_EQ(pixelsOf(a), up) << n;
    a = t;
    ShiftTileDown(&a, n);
    ASSERT_EQ(pixelsOf(a), down) << n;
    a = t;
    ShiftTileUpInto(&a, &b, n);
    ASSERT_EQ(pixelsOf(a), up);
    ASSERT_EQ(pixelsOf(b), above);
    a = t, b = nb;
    ShiftTileDownInto(&a, &b, n);
    ASSERT_EQ(pixelsOf(a), down);
    ASSERT_EQ(pixelsOf(b), below);
  }
}

}  // namespace
