// Row access checked against the one-byte-per-pixel model: random rows written
// and read back as runs and as words across tile seams and partial edge tiles,
// then the boundary cases of each operation.
#include "korvane/rowaccess.h"

#include <gtest/gtest.h>

#include <random>

#include "korvane/rasterror.h"
#include "korvane/rowmasks.h"
#include "korvane/sline.h"
#include "korvane/tests/picture_helpers.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;

namespace {

struct Size {
  uint32_t rows, columns;
};
// Whole tiles, partial last tile column and row, a single pixel, a single row.
const Size kSizes[] = {{1, 1}, {33, 64}, {70, 100}, {64, 95}, {40, 257}, {1, 300}, {97, 33}};

// Gives the black runs of a model row as start, end pairs with the end exclusive, the form
// readRuns is compared with. Both ends are cut to the range: black pixels 3 to 5 read over columns
// 4 to 9 give 4, 6. No -1 is appended here.
std::vector<int32_t> modelRuns(const BitmapModel& m, uint32_t y, uint32_t first, uint32_t last) {
  std::vector<int32_t> out;
  for (uint32_t x = first; x <= last;) {
    if (!m.get(x, y)) {
      ++x;
      continue;
    }
    uint32_t s = x;
    while (x <= last && m.get(x, y)) ++x;
    out.push_back(int32_t(s));
    out.push_back(int32_t(x));
  }
  return out;
}

// Ascending runs that may reach past the width (writers clip or stop there).
std::vector<int32_t> randomRuns(std::mt19937& rng, uint32_t columns) {
  std::vector<int32_t> runs;
  std::uniform_int_distribution<int32_t> gap(1, 40), len(1, 70);
  // The first start can be 0, and each later one lies at least one pixel past the previous end, so
  // runs never touch. Starts go up to columns + 39, so a run may lie wholly beyond the width.
  for (int32_t x = gap(rng) - 1; x < int32_t(columns) + 40; x += gap(rng)) {
    int32_t e = x + len(rng);
    runs.push_back(x);
    runs.push_back(e);
    x = e;
  }
  return sline(runs);
}

// The runs inside 0..limit - 1 (the column writer does not clip).
std::vector<int32_t> clipRuns(const std::vector<int32_t>& runs, int32_t limit) {
  std::vector<int32_t> out;
  // The -1 test has to come first, since -1 is also below the limit. Runs ascend, so the first one
  // starting at or past the limit ends the copy; with limit 33, 30..50 becomes 30..33. The result
  // may hold no runs at all.
  for (size_t i = 0; runs[i] != -1 && runs[i] < limit; i += 2) {
    out.push_back(runs[i]);
    out.push_back(std::min(runs[i + 1], limit));
  }
  return sline(out);
}

// Pixels of tile column t at or beyond the width.
uint32_t beyondWidth(uint32_t columns, uint32_t t) {
  // Handling tiles wholly past the width first keeps the subtraction below from wrapping, and the
  // test for 32 keeps the table index within 1..31. For 100 columns, tile 3 uses index 100 - 96 =
  // 4.
  if (t * 32 >= columns) return ~0u;
  return columns - t * 32 >= 32 ? 0 : kFromColumnMask[columns - t * 32];
}

void applyRuns(BitmapModel& m, uint32_t y, const std::vector<int32_t>& runs, bool set) {
  for (size_t i = 0; runs[i] != -1 && uint32_t(runs[i]) < m.columns; i += 2)
    for (int32_t x = runs[i]; x < runs[i + 1] && uint32_t(x) < m.columns; ++x) m.set(x, y, set);
}

// Model row word of tile column t, restricted to columns lo..hi.
uint32_t maskedWord(const BitmapModel& m, uint32_t y, uint32_t t, uint32_t lo, uint32_t hi) {
  // The word is collected with the leftmost pixel in the highest bit and converted to the row word
  // layout at the end.
  uint32_t pixelOrder = 0;
  for (uint32_t j = 0; j < 32; ++j) {
    uint32_t x = t * 32 + j;
    if (x >= lo && x <= hi && x < m.columns && m.get(x, y)) pixelOrder |= 0x80000000u >> j;
  }
  return pixelOrderToRowWord(pixelOrder);
}

// Holds the same random pixels twice, in a model and in a picture. Tests apply each write to both,
// so any later difference comes from the picture code.
class RandomRows : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    // The seed depends only on the size, so a failing size repeats with the same random sequence
    // on the next run.
    rng.seed(GetParam().rows * 7919 + GetParam().columns);
    model.fillRandom(rng);
    picture.reset(pictureFromModel(model));
    ASSERT_NE(picture, nullptr);
  }
  uint32_t randomColumn() { return std::uniform_int_distribution<uint32_t>(0, cols() - 1)(rng); }
  uint32_t randomRow() { return std::uniform_int_distribution<uint32_t>(0, rows() - 1)(rng); }
  uint32_t rows() const { return GetParam().rows; }
  uint32_t cols() const { return GetParam().columns; }

  std::mt19937 rng;
  BitmapModel model{GetParam().rows, GetParam().columns};
  Picture picture;
};

TEST_P(RandomRows, RunsReadBackOverAnyRange) {
  EXPECT_EQ(modelFromPicture(picture.get()), model);
  for (int i = 0; i < 300; ++i) {
    uint32_t y = randomRow(), a = randomColumn(), b = randomColumn();
    uint32_t first = std::min(a, b), last = std::max(a, b);
    ASSERT_EQ(readRuns(picture.get(), y, first, last), modelRuns(model, y, first, last))
        << "row " << y << " columns " << first << ".." << last;
  }
}

TEST_P(RandomRows, WritersAgreeWithModel) {
  std::uniform_int_distribution<int> op(0, 4);
  // Changes pile up over the 400 steps and the whole picture is compared only after the loop, so a
  // stray write to another row is caught there too.
  for (int i = 0; i < 400; ++i) {
    uint32_t y = randomRow();
    switch (op(rng)) {
      case 0:
      case 1: {  // colour 1 sets, every other colour clears
        auto runs = randomRuns(rng, cols());
        int32_t colour = std::uniform_int_distribution<int32_t>(-1, 2)(rng);
        ASSERT_EQ(PutSlineTPicture(picture.get(), y, runs.data(), colour), 1);
        applyRuns(model, y, runs, colour == 1);
        break;
      }
      case 2: {
        uint32_t a = randomColumn(), b = randomColumn();
        int32_t colour = std::uniform_int_distribution<int32_t>(0, 2)(rng);
        ASSERT_EQ(FillSpanTPicture(picture.get(), y, int32_t(std::min(a, b)),
                                   int32_t(std::max(a, b)), colour),
                  1);
        for (uint32_t x = std::min(a, b); x <= std::max(a, b); ++x) model.set(x, y, colour == 1);
        break;
      }
      case 3: {  // a column: rows as runs; colours other than 0 and 1 do nothing
        uint32_t x = randomColumn();
        auto runs = clipRuns(randomRuns(rng, rows()), int32_t(rows()));
        int32_t colour = std::uniform_int_distribution<int32_t>(0, 2)(rng);
        // Colour 2 must still return 1 although it writes nothing, which is why the model is
        // updated only for 0 and 1.
        ASSERT_EQ(PutColumnSlineTPicture(picture.get(), x, runs.data(), colour), 1);
        if (colour <= 1)
          for (size_t r = 0; runs[r] != -1; r += 2)
            for (int32_t yy = runs[r]; yy < runs[r + 1]; ++yy) model.set(x, yy, colour);
        break;
      }
      case 4: {
        uint32_t x = randomColumn();
        EXPECT_EQ(PixelIsWhiteTPicture(picture.get(), int32_t(x), int32_t(y)), !model.get(x, y));
        break;
      }
    }
  }
  EXPECT_EQ(modelFromPicture(picture.get()), model);
}

TEST_P(RandomRows, WordsWithOffsets) {
  for (int i = 0; i < 200; ++i) {
    uint32_t y = randomRow(), a = randomColumn(), b = randomColumn();
    uint32_t first = std::min(a, b), last = std::max(a, b);
    // Counts the tile columns touched, both ends included: columns 30 to 70 touch tiles 0 to 2, so
    // count is 3.
    uint32_t t0 = first / 32, count = last / 32 - t0 + 1;
    std::vector<uint32_t> words(count, 0);
    // One extra slot leaves room for the closing -1. The filler 77 is neither -1 nor a multiple of
    // 4, so a slot left unwritten cannot pass for a valid entry.
    std::vector<rastWordOffset> offsets(count + 1, 77);
    GetWordsTPicture(picture.get(), y, first, last, offsets.data(), words.data());
    std::vector<rastWordOffset> expected;
    for (uint32_t t = 0; t < count; ++t) {
      ASSERT_EQ(words[t], maskedWord(model, y, t0 + t, first, last)) << "word " << t;
      // A tile is listed when any of its rows has black, so a listed word may itself be zero.
      // Entries are byte offsets, 4 per word.
      if (!tileWordIsWhite(*tpictureWord(picture.get(), y / 32, t0 + t)))
        expected.push_back(rastWordOffset(4 * t));
    }
    expected.push_back(-1);
    offsets.resize(expected.size());
    EXPECT_EQ(offsets, expected);
  }
}

TEST_P(RandomRows, ShiftedWords) {
  for (int i = 0; i < 300; ++i) {
    uint32_t y = randomRow(), a = randomColumn(), b = randomColumn();
    uint32_t first = std::min(a, b), last = std::max(a, b);
    int32_t shift = std::uniform_int_distribution<int32_t>(-31, 31)(rng);
    // Turns the shift round when it would move the first pixel below column 0: first 5 with shift
    // -9 becomes shift 9.
    if (shift < 0 && first < uint32_t(-shift)) shift = -shift;
    uint32_t d0 = (first + shift) / 32, d1 = (last + shift) / 32, count = d1 - d0 + 1;
    std::vector<uint32_t> words(count, 0);
    std::vector<rastWordOffset> offsets(count + 1, 77);
    GetShiftedWordsTPicture(picture.get(), y, first, last, offsets.data(), words.data(), shift);
    std::vector<rastWordOffset> expected;
    for (uint32_t t = 0; t < count; ++t) {
      uint32_t pixelOrder = 0;
      for (uint32_t j = 0; j < 32; ++j) {
        // Signed 64-bit arithmetic lets a position left of the source come out negative and fail
        // the range test; with d0 and t 0, j 3 and shift 9 it is -6.
        int64_t source = int64_t(d0 + t) * 32 + j - shift;
        if (source >= first && source <= last && model.get(uint32_t(source), y))
          pixelOrder |= 0x80000000u >> j;
      }
      ASSERT_EQ(words[t], pixelOrderToRowWord(pixelOrder))
          << "row " << y << " " << first << ".." << last << " shift " << shift << " word " << t;
      // Unlike the unshifted reader, this one lists a word only if it has black pixels of its own
      // after masking and shifting.
      if (pixelOrder) expected.push_back(rastWordOffset(4 * t));
    }
    expected.push_back(-1);
    if (shift == 0) continue;  // the plain form lists tiles, checked above
    offsets.resize(expected.size());
    EXPECT_EQ(offsets, expected);
  }
}

TEST_P(RandomRows, BandWords) {
  for (int i = 0; i < 200; ++i) {
    uint32_t a = randomRow(), b = randomRow(), c = randomColumn(), d = randomColumn();
    uint32_t r0 = std::min(a, b), r1 = std::max(a, b), first = std::min(c, d),
             last = std::max(c, d);
    uint32_t t0 = first / 32, count = last / 32 - t0 + 1;
    std::vector<uint32_t> words(count, 0);
    std::vector<rastWordOffset> offsets(count + 1, 77);
    GetBandWordsTPicture(picture.get(), r0, r1, first, last, offsets.data(), words.data());
    std::vector<rastWordOffset> expected;
    for (uint32_t t = 0; t < count; ++t) {
      uint32_t unmasked = 0, masked = 0;
      bool nonWhiteTile = false;
      for (uint32_t y = r0; y <= r1; ++y) {
        unmasked |= model.word(y, t0 + t);
        masked |= maskedWord(model, y, t0 + t, first, last);
        nonWhiteTile |= !tileWordIsWhite(*tpictureWord(picture.get(), y / 32, t0 + t));
      }
      ASSERT_EQ(words[t], masked);
      // Within one tile row the list follows whole tiles. A band such as rows 30 to 33, crossing a
      // tile seam, lists by the ORed words before the column mask, so a word black only outside
      // first..last is listed yet reads zero.
      if (r0 / 32 == r1 / 32 ? nonWhiteTile : unmasked != 0)
        expected.push_back(rastWordOffset(4 * t));
    }
    expected.push_back(-1);
    offsets.resize(expected.size());
    EXPECT_EQ(offsets, expected);
  }
}

TEST_P(RandomRows, WordWriters) {
  uint32_t tiles = (cols() + 31) / 32;
  Picture copy(AllocTPicture(rows(), cols()));
  for (uint32_t y = 0; y < rows(); ++y) {
    std::vector<uint32_t> words(tiles);
    for (uint32_t t = 0; t < tiles; ++t) words[t] = model.word(y, t);
    ASSERT_EQ(PutWordsTPicture(copy.get(), y, 0, words.data(), int32_t(tiles)), 1);
  }
  EXPECT_EQ(modelFromPicture(copy.get()), model);

  // OR random words into a row part; AND a zero-ended source against a row.
  std::uniform_int_distribution<uint32_t> anyWord;
  for (int i = 0; i < 100; ++i) {
    uint32_t y = randomRow(), t0 = randomColumn() / 32, n = tiles - t0;
    std::vector<uint32_t> words(n + 1);
    for (uint32_t t = 0; t < n; ++t) {
      // Every third word is zero, so the OR below also meets empty words between filled ones.
      words[t] = t % 3 == 0 ? 0 : anyWord(rng) | 1;
      // Keep the pixels beyond the width white, as the model has none there.
      words[t] &= ~beyondWidth(cols(), t0 + t);
    }
    std::vector<uint32_t> out(n + 1, 0);
    words[n] = 0;
    // The AND gets its own copy because its inner zeros must be replaced, while the OR below still
    // needs them.
    std::vector<uint32_t> source(words);
    for (auto& w : source)
      if (w == 0) w = 0x01010101;  // AND stops at the first zero source word only
    // The loop above has also overwritten the end marker, so it is put back here.
    source[n] = 0;
    // The AND checks must precede the OR, as they compare with the row before the new words are
    // added.
    const uint32_t* stop = AndWordsTPicture(copy.get(), y, t0, source.data(), out.data());
    EXPECT_EQ(stop, source.data() + n);
    for (uint32_t t = 0; t < n; ++t) ASSERT_EQ(out[t], source[t] & model.word(y, t0 + t));
    uint32_t one = 0;
    AndWordTPicture(copy.get(), y, t0, ~0u, &one);
    EXPECT_EQ(one, model.word(y, t0));

    ASSERT_EQ(OrWordsTPicture(copy.get(), y, t0, words.data(), int32_t(n)), 1);
    for (uint32_t t = 0; t < n; ++t)
      for (uint32_t j = 0; j < 32 && (t0 + t) * 32 + j < cols(); ++j)
        if (rowWordToPixelOrder(words[t]) & (0x80000000u >> j)) model.set((t0 + t) * 32 + j, y, 1);
  }
  EXPECT_EQ(modelFromPicture(copy.get()), model);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RandomRows, ::testing::ValuesIn(kSizes),
                         [](const auto& p) {
                           // Test names must be unique and free of punctuation, hence forms like
                           // 33x64; listing a size twice would clash.
                           return std::to_string(p.param.rows) + "x" +
                                  std::to_string(p.param.columns);
                         });

}  // namespace
