// Bit strings against a pixel-per-byte model: conversions to and from run
// lists, shifts, fill/copy/OR bounds, and the integer square root.
#include "korvane/bitstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "korvane/rasterror.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using testsupport::ScratchHeap;

namespace {

// One row as pixels, with the tile bit order spelled out pixel by pixel.
std::vector<uint8_t> pixelsOf(const std::vector<uint32_t>& words, uint32_t count) {
  std::vector<uint8_t> px(count);
  for (uint32_t k = 0; k < count; ++k) {
    // Reading through bytes fixes the order whatever the processor's byte order: pixel k is in
    // byte k / 8, leftmost pixel in the top bit. Pixel 10 is byte 1, shifted right by 5. The
    // caller keeps count within 32 times the number of words, as nothing here checks it.
    auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
    px[k] = (bytes[k / 8] >> (7 - k % 8)) & 1;
  }
  return px;
}

std::vector<uint32_t> wordsOf(const std::vector<uint8_t>& px) {
  // One zero word more than the row needs: 70 pixels give 3 + 1 words. It keeps data() usable for
  // an empty row and gives callers room to notice painting past the row.
  std::vector<uint32_t> words((px.size() + 31) / 32 + 1, 0);
  auto* bytes = reinterpret_cast<uint8_t*>(words.data());
  for (size_t k = 0; k < px.size(); ++k)
    if (px[k]) bytes[k / 8] |= uint8_t(0x80 >> (k % 8));
  return words;
}

// The reference for BitmapStringToSline, one pixel at a time. Both first and last are included,
// while each run's end is one past its last black pixel, so a run reaching last ends at last + 1.
std::vector<int32_t> runsOf(const std::vector<uint8_t>& px, uint32_t first, uint32_t last) {
  std::vector<int32_t> out;
  for (uint32_t x = first; x <= last;) {
    if (!px[x]) { ++x; continue; }
    uint32_t s = x;
    while (x <= last && px[x]) ++x;
    out.push_back(int32_t(s));
    out.push_back(int32_t(x));
  }
  out.push_back(-1);
  out.push_back(-1);
  return out;
}

std::vector<int32_t> toSline(const std::vector<uint32_t>& words, uint32_t first, uint32_t last) {
  // The worst case is alternating pixels: n of them hold at most (n + 1) / 2 runs, so n + 1 values
  // and the end pair. With n = last - first + 1 that is last - first + 4, leaving four spare. For
  // last = first - 1 the unsigned sum wraps to 7. The filler differs from -1, so it cannot pass
  // for an end mark.
  std::vector<int32_t> out(last - first + 8, 7777);
  BitmapStringToSline(words.data(), out.data(), first, last);
  size_t n = 0;
  while (out[n] != -1) n += 2;
  // Keeps both values of the end pair, so comparing the vectors checks the second -1 as well as
  // the first.
  out.resize(n + 2);
  return out;
}

std::vector<uint8_t> randomRow(std::mt19937& rng, uint32_t width) {
  // Mix of long runs, whole white and black words and noise.
  std::vector<uint8_t> px(width);
  // Kind 0 is white, 1 is black, and 2 and 3 are both noise, so about half the stretches are
  // noise. A stretch of 63 pixels or more covers at least one whole aligned word.
  std::uniform_int_distribution<int> kind(0, 3);
  std::bernoulli_distribution noise(0.5);
  for (uint32_t x = 0; x < width;) {
    int k = kind(rng);
    uint32_t len = std::uniform_int_distribution<uint32_t>(1, 70)(rng);
    for (uint32_t i = 0; i < len && x < width; ++i, ++x) px[x] = k == 0 ? 0 : k == 1 ? 1 : noise(rng);
  }
  return px;
}

TEST(BitmapString, WordsAndSquareRoot) {
  for (auto [n, w] : {std::pair{0, 0}, {1, 1}, {31, 1}, {32, 1}, {33, 2}, {-5, 0}})
    EXPECT_EQ(BitmapStringWords(n), w) << n;
  const int32_t in[] = {0, 1, 2, 3, 6, 7, 12, 13, -5, 2147483647, 21474837, -2147483647};
  // Rounded to the nearest integer, not down: 6 has root 2.449 and gives 2, 7 has 2.646 and gives
  // 3. A negative input is taken by magnitude, so -5 gives 2.
  const int32_t want[] = {0, 1, 1, 2, 2, 3, 3, 4, 2, 46341, 4634, 46341};
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(IntSqrtRound(in[i]), want[i]) << in[i];
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    int32_t n = int32_t(rng() & 0x7FFFFFFF);
    // A double holds every int32_t exactly. No tie can arise, since (k + 0.5) squared is k * k + k
    // + 0.25, which is not an integer.
    double exact = std::sqrt(double(n));
    EXPECT_EQ(IntSqrtRound(n), int32_t(std::floor(exact + 0.5))) << n;
  }
}

TEST(BitmapString, AllocationZeroedAndFailure) {
  ScratchHeap heap;
  BitmapString s = AllocBitmapString(40);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(s[i], 0u);
  EXPECT_NE(FreeBitmapString(s), 0);
  // Cleared before each failing call, so the code checked afterwards must come from that call.
  rastLastError = 0;
  heapFailAt(1);
  EXPECT_EQ(AllocBitmapString(4), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
  rastLastError = 0;
  EXPECT_EQ(AllocBitmapString(-1), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
}

TEST(BitmapString, FillCopyOrTouchExactlyN) {
  // Counts are in words. Zero and negative counts must write nothing; 31, 32, 33 and 65 would
  // expose a block loop that mishandles its remainder.
  for (int32_t n : {-3, 0, 1, 31, 32, 33, 65}) {
    // The largest count is 65, so at least 15 words after it show any overrun.
    std::vector<uint32_t> a(80, 0x11111111u), b(80, 0x0F0F0F0Fu);
    FillBitmapString(a.data(), n, int32_t(0xA5A5A5A5u));
    for (int32_t i = 0; i < 80; ++i) EXPECT_EQ(a[i], i < n ? 0xA5A5A5A5u : 0x11111111u);
    // The source comes first here, whereas OrBitmapString takes its destination first.
    CopyBitmapString(b.data(), a.data(), n);
    for (int32_t i = 0; i < 80; ++i) EXPECT_EQ(a[i], i < n ? 0x0F0F0F0Fu : 0x11111111u);
    std::vector<uint32_t> c(80, 0x30000000u);
    OrBitmapString(c.data(), b.data(), n);
    // 0x30 | 0x0F is 0x3F in the top byte, so the expected word differs from both inputs and a
    // plain copy would not pass.
    for (int32_t i = 0; i < 80; ++i) EXPECT_EQ(c[i], i < n ? 0x3F0F0F0Fu : 0x30000000u);
  }
}

TEST(BitmapString, RunsIntoStringCases) {
  const std::vector<int32_t> cases[] = {
      {0, 32, -1, -1}, {31, 33, -1, -1}, {5, 5, -1, -1}, {-1, -1}, {3, 4, 40, 100, 127, 128, -1, -1},
  };
  for (const auto& runs : cases) {
    std::vector<uint8_t> want(128, 0);
    for (size_t i = 0; runs[i] != -1; i += 2)
      for (int32_t x = runs[i]; x < runs[i + 1]; ++x) want[size_t(x)] = 1;
    std::vector<uint32_t> words(4, 0);
    SlineToBitmapString(words.data(), runs.data(), 1);
    EXPECT_EQ(pixelsOf(words, 128), want);
    // Colour 0 clears exactly what colour 1 sets; other colours clear too.
    std::vector<uint32_t> ones(4, ~0u);
    SlineToBitmapString(ones.data(), runs.data(), 0);
    for (auto& v : want) v = !v;
    EXPECT_EQ(pixelsOf(ones, 128), want);
    std::vector<uint32_t> two(4, 0);
    SlineToBitmapString(two.data(), runs.data(), 2);
    EXPECT_EQ(pixelsOf(two, 128), std::vector<uint8_t>(128, 0));
  }
  // (0, 32) is exactly word 0.
  std::vector<uint32_t> w(2, 0);
  const int32_t r[] = {0, 32, -1, -1};
  SlineToBitmapString(w.data(), r, 1);
  EXPECT_EQ(w[0], ~0u);
  // The end bound 32 is the first pixel of word 1, which must stay untouched.
  EXPECT_EQ(w[1], 0u);
}

TEST(BitmapString, StringToRunsCases) {
  // All-white row.
  std::vector<uint32_t> white(3, 0);
  EXPECT_EQ(toSline(white, 0, 69), (std::vector<int32_t>{-1, -1}));
  // All-black row of 70: one run (0, 70); first = 5 starts at 5.
  std::vector<uint32_t> black(3, ~0u);
  EXPECT_EQ(toSline(black, 0, 69), (std::vector<int32_t>{0, 70, -1, -1}));
  EXPECT_EQ(toSline(black, 5, 69), (std::vector<int32_t>{5, 70, -1, -1}));
  // Pixel 63 ends word 1 and pixel 64 is black too, so the run has to be closed by last and not by
  // a white pixel.
  EXPECT_EQ(toSline(black, 5, 63), (std::vector<int32_t>{5, 64, -1, -1}));
  EXPECT_EQ(toSline(black, 40, 40), (std::vector<int32_t>{40, 41, -1, -1}));
  // Last below first: the bare end pair.
  EXPECT_EQ(toSline(black, 9, 8), (std::vector<int32_t>{-1, -1}));
  // Last pixel black in a partial, non-full last word.
  std::vector<uint8_t> px(70, 0);
  px[69] = 1;
  px[0] = 1;
  EXPECT_EQ(toSline(wordsOf(px), 0, 69), (std::vector<int32_t>{0, 1, 69, 70, -1, -1}));
  // Pixels outside first..last never show, output is absolute.
  std::vector<uint8_t> q(64, 1);
  q[10] = 0;
  EXPECT_EQ(toSline(wordsOf(q), 8, 12), (std::vector<int32_t>{8, 10, 11, 13, -1, -1}));
}

TEST(BitmapString, ConversionsAgreeWithModel) {
  std::mt19937 rng(11);
  for (int iter = 0; iter < 600; ++iter) {
    uint32_t width = std::uniform_int_distribution<uint32_t>(1, 300)(rng);
    auto px = randomRow(rng, width);
    auto words = wordsOf(px);
    uint32_t first = std::uniform_int_distribution<uint32_t>(0, width - 1)(rng);
    uint32_t last = std::uniform_int_distribution<uint32_t>(first, width - 1)(rng);
    // Every third round converts the whole row; the others start and stop at random pixels inside
    // words.
    if (iter % 3 == 0) first = 0, last = width - 1;
    auto runs = toSline(words, first, last);
    ASSERT_EQ(runs, runsOf(px, first, last)) << width << " " << first << " " << last;
    // Runs back into a zeroed string reproduce the pixels first..last, and
    // pixels beyond the row in the last word stay untouched.
    std::vector<uint32_t> back(words.size(), 0);
    SlineToBitmapString(back.data(), runs.data(), 1);
    // Includes the spare word from wordsOf, so the loop below also checks that nothing is painted
    // past the row.
    auto got = pixelsOf(back, uint32_t(words.size() * 32));
    for (uint32_t x = 0; x < got.size(); ++x)
      ASSERT_EQ(got[x], x >= first && x <= last ? px[x] : 0) << x;
  }
}

// The whole row from its runs: every word of the string written, none after
// it, whatever the string held before.
TEST(BitmapString, RowFromRunsAgreesWithModel) {
  std::mt19937 rng(12);
  for (int iter = 0; iter < 600; ++iter) {
    const uint32_t width = std::uniform_int_distribution<uint32_t>(1, 400)(rng);
    const auto px = randomRow(rng, width);
    const auto runs = runsOf(px, 0, width - 1);
    const int32_t n = BitmapStringWords(int32_t(width));
    // The nonzero filler exposes any word left unwritten, and the extra word at the end must keep
    // it.
    std::vector<uint32_t> row(size_t(n) + 1, 0xA5A5A5A5u);
    SlineToRowBitmapString(row.data(), n, runs.data());
    auto want = px;
    // Pixels between the width and the end of the last word must come out white: width 33 takes 2
    // words, so 33 to 63 are cleared.
    want.resize(size_t(n) * 32, 0);
    ASSERT_EQ(pixelsOf(row, uint32_t(n) * 32), want) << width;
    ASSERT_EQ(row[size_t(n)], 0xA5A5A5A5u) << width;
  }
}

TEST(BitmapString, RowFromRunsCases) {
  struct Case {
    int32_t n;
    std::vector<int32_t> runs;
    std::vector<std::pair<int32_t, int32_t>> black;  // what the row must hold
  };
  const Case cases[] = {
      {2, {0, 64, -1, -1}, {{0, 64}}},
      {2, {31, 33, 63, 64, -1, -1}, {{31, 33}, {63, 64}}},
      {3, {1, 96, -1, -1}, {{1, 96}}},                       // longer than a pair
      {3, {40, 41, 42, 43, 90, 96, -1, -1}, {{40, 41}, {42, 43}, {90, 96}}},
      {1, {3, 9, 20, 32, -1, -1}, {{3, 9}, {20, 32}}},        // one word: no pair
      {2, {10, 1000, -1, -1}, {{10, 64}}},                    // clipped to the string
      {2, {70, 80, -1, -1}, {}},                              // wholly past it
      {2, {5, 5, 9, 4, 12, 13, -1, -1}, {{12, 13}}},          // empty runs
      {3, {0, 0, 33, 33, 40, 100, -1, -1}, {{40, 96}}},
      {2, {-1, -1}, {}},
  };
  for (const Case& c : cases) {
    // Starting from black makes skipped white words visible, and the last word is the guard
    // checked below.
    std::vector<uint32_t> row(size_t(c.n) + 1, ~0u);
    SlineToRowBitmapString(row.data(), c.n, c.runs.data());
    std::vector<uint8_t> want(size_t(c.n) * 32, 0);
    for (auto [s, e] : c.black)
      for (int32_t x = s; x < e; ++x) want[size_t(x)] = 1;
    EXPECT_EQ(pixelsOf(row, uint32_t(c.n) * 32), want) << c.n << " " << c.runs[0];
    EXPECT_EQ(row[size_t(c.n)], ~0u);
  }
  // Runs out of order leave some pixels unset but stay inside the string.
  std::vector<uint32_t> row(3, 0x5A5A5A5Au);
  const int32_t backwards[] = {40, 50, 2, 60, 10, 12, -1, -1};
  SlineToRowBitmapString(row.data(), 2, backwards);
  EXPECT_EQ(row[2], 0x5A5A5A5Au);
  // No words: nothing written.
  const std::vector<uint32_t> before = row;
  SlineToRowBitmapString(row.data(), 0, backwards);
  EXPECT_EQ(row, before);
}

TEST(BitmapString, ShiftsAgreeWithModel) {
  // The stated cases.
  std::vector<uint8_t> px(64, 0);
  px[35] = px[32] = px[29] = 1;
  px[63] = 1;
  auto w = wordsOf(px);
  ShiftBitmapString(w.data(), 2, 0);
  EXPECT_EQ(pixelsOf(w, 64), px);
  // A negative shift moves pixels to lower numbers: 35 to 32, 32 to 29, 29 to 26, 63 to 60. The
  // move from 32 to 29 carries a bit from word 1 into word 0, and the vacated 61 to 63 turn white.
  ShiftBitmapString(w.data(), 2, -3);
  auto got = pixelsOf(w, 64);
  EXPECT_EQ(got[32], 1);
  EXPECT_EQ(got[29], 1);
  EXPECT_EQ(got[26], 1);
  EXPECT_EQ(got[60], 1);
  EXPECT_EQ(got[61] | got[62] | got[63], 0);
  w = wordsOf(px);
  ShiftBitmapString(w.data(), 2, 3);
  got = pixelsOf(w, 64);
  // Pixel 29 arrives here across the word boundary, while pixel 63 would land on 66 and drops off
  // the end.
  EXPECT_EQ(got[32], 1);
  EXPECT_EQ(got[0] | got[1] | got[2], 0);
  // Only the low 16 bits of the shift count, as a signed number.
  w = wordsOf(px);
  // 0x10000 - 3 is 0xFFFD, which as a signed 16-bit number is -3, so pixel 29 lands on 26 again.
  ShiftBitmapString(w.data(), 2, 0x10000 - 3);
  EXPECT_EQ(pixelsOf(w, 64)[26], 1);

  std::mt19937 rng(3);
  for (int iter = 0; iter < 1500; ++iter) {
    int32_t n = std::uniform_int_distribution<int32_t>(1, 6)(rng);
    auto row = randomRow(rng, uint32_t(n) * 32);
    // The range covers whole-word shifts such as 32 and 64, and shifts wider than a short row:
    // with n = 1, any shift of 32 or more must leave it white.
    int32_t shift = std::uniform_int_distribution<int32_t>(-80, 80)(rng);
    // The first 400 rounds stay below one word, to the right on odd rounds and to the left on even
    // ones, so each crosses word boundaries with a partial shift when n is above 1.
    if (iter < 400) shift = std::uniform_int_distribution<int32_t>(1, 31)(rng) * (iter % 2 ? 1 : -1);
    std::vector<uint8_t> want(row.size(), 0);
    for (int32_t k = 0; k < int32_t(row.size()); ++k) {
      // The model pulls each pixel from its source: with shift 3, pixel 32 comes from 29. A source
      // outside the row leaves the pixel white.
      int32_t from = k - shift;
      if (from >= 0 && from < int32_t(row.size())) want[size_t(k)] = row[size_t(from)];
    }
    auto words = wordsOf(row);
    ShiftBitmapString(words.data(), n, shift);
    ASSERT_EQ(pixelsOf(words, uint32_t(row.size())), want) << n << " " << shift;
  }
}

}  // namespace
