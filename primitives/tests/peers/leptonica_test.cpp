// Object labelling and the seed fill against leptonica on random pictures: the
// boxes of the 8-connected objects (pixConnComp) and the objects grown from
// seed pixels (pixSeedfillBinary) must agree exactly.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "primitives/objlabel.h"
#include "primitives/selection.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

using Box4 = std::array<int32_t, 4>;  // x, y, w, h

// Pixels equal to colour become ones, which lets leptonica, whose objects are made of ones, label
// the zeros too. The caller must destroy the result.
PIX* pixFromModel(const BitmapModel& m, uint8_t colour) {
  PIX* pix = pixCreate(int32_t(m.columns), int32_t(m.rows), 1);
  l_uint32* data = pixGetData(pix);
  const int32_t wpl = pixGetWpl(pix);
  // In a leptonica word the leftmost pixel is the highest bit: column 33 goes to word 1 of its row
  // with mask 0x40000000. Rows are wpl words apart.
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y) == colour) data[y * uint32_t(wpl) + x / 32] |= 0x80000000u >> (x % 32);
  return pix;
}

// The inverse of pixFromModel for colour 1. The pix stays with the caller.
BitmapModel modelFromPix(PIX* pix) {
  BitmapModel m(uint32_t(pixGetHeight(pix)), uint32_t(pixGetWidth(pix)));
  const l_uint32* data = pixGetData(pix);
  const int32_t wpl = pixGetWpl(pix);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      m.set(x, y, (data[y * uint32_t(wpl) + x / 32] >> (31 - x % 32)) & 1);
  return m;
}

std::vector<Box4> leptonicaBoxes(const BitmapModel& m, uint8_t colour) {
  PIX* pix = pixFromModel(m, colour);
  BOXA* boxa = pixConnComp(pix, nullptr, 8);
  std::vector<Box4> out;
  for (int32_t i = 0; i < boxaGetCount(boxa); ++i) {
    Box4 b;
    boxaGetBoxGeometry(boxa, i, &b[0], &b[1], &b[2], &b[3]);
    out.push_back(b);
  }
  boxaDestroy(&boxa);
  pixDestroy(&pix);
  // The two libraries may find objects in different orders, so both lists are sorted before they
  // are compared.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<Box4> ourBoxes(TPicture* picture, uint8_t colour) {
  std::vector<Box4> out;
  LabelContext* c = label_objects(picture, 0, 0, int32_t(picture->columns) - 1,
                                  int32_t(picture->rows) - 1, colour);
  if (c == nullptr) return out;
  // Counting the list while walking it also checks the stored objectCount against the objects
  // really linked.
  uint32_t counted = 0;
  // The extents are inclusive, so a single pixel has width and height 1, as in leptonica's boxes.
  for (const LabelObject* o = c->firstObject; o != nullptr; o = o->next, ++counted)
    out.push_back({o->minColumn, o->minRow, o->maxColumn - o->minColumn + 1,
                   o->maxRow - o->minRow + 1});
  EXPECT_EQ(counted, c->objectCount);
  free_label_context(c);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LeptonicaPeer, ConnectedObjectsHaveTheSameBoxes) {
  ScratchHeap heap;
  std::mt19937 rng(2024);
  for (int k = 0; k < 40; ++k) {
    const uint32_t rows = 30 + rng() % 300, columns = 30 + rng() % 400;
    BitmapModel m(rows, columns);
    // The density runs from 0.10 to 0.66 in eight steps, from scattered specks to large connected
    // areas.
    m.fillRandom(rng, 0.1 + 0.08 * (k % 8));
    TPicture* p = pictureFromModel(m);
    for (uint8_t colour : {uint8_t(1), uint8_t(0)})
      EXPECT_EQ(ourBoxes(p, colour), leptonicaBoxes(m, colour)) << k << " colour " << int(colour);
    FreeTPicture(p);
  }
}

TEST(LeptonicaPeer, SeedFillGrowsTheSameObjects) {
  ScratchHeap heap;
  std::mt19937 rng(77);
  for (int k = 0; k < 40; ++k) {
    const uint32_t rows = 30 + rng() % 300, columns = 30 + rng() % 400;
    BitmapModel m(rows, columns);
    m.fillRandom(rng, 0.2 + 0.1 * (k % 5));
    std::vector<int32_t> seeds;
    BitmapModel seedModel(rows, columns);
    // Up to twelve seeds are tried, and those on background are dropped, so the list can be
    // shorter or empty. The flat x, y pairs and the seed model describe the same pixels, one form
    // for each library.
    for (int i = 0; i < 12; ++i) {
      const uint32_t x = rng() % columns, y = rng() % rows;
      if (!m.get(x, y)) continue;
      seeds.push_back(int32_t(x));
      seeds.push_back(int32_t(y));
      seedModel.set(x, y, 1);
    }
    PIX* mask = pixFromModel(m, 1);
    PIX* seed = pixFromModel(seedModel, 1);
    // With a null first argument leptonica allocates the result, which has to be destroyed along
    // with the seed and the mask. The fill spreads through the mask over 8 neighbours.
    PIX* filled = pixSeedfillBinary(nullptr, seed, mask, 8);
    const BitmapModel want = modelFromPix(filled);
    pixDestroy(&filled);
    pixDestroy(&seed);
    pixDestroy(&mask);

    TPicture* source = pictureFromModel(m);
    TPicture* selection = AllocTPicture(rows, columns);
    // The limits are the last column and row, not the sizes, and the seed count is in pairs, hence
    // half the length of the vector.
    ASSERT_EQ(SelectObjectTPicture(source, selection, 0, 0, int32_t(columns) - 1,
                                   int32_t(rows) - 1, 1, int32_t(seeds.size() / 2), seeds.data()),
              1);
    EXPECT_TRUE(modelFromPicture(selection) == want) << k;
    FreeTPicture(source);
    FreeTPicture(selection);
  }
}

}  // namespace
