// The 2-D row coding on its own: exact codes for small rows, decoding of the
// awkward and the damaged cases, and pages coded and decoded back across
// widths, densities, input windows and bit orders.
#include <gtest/gtest.h>

#include <set>

#include "korvane/rio/ccitt2d.h"
#include "korvane/rio/tests/ccitt_support.h"

using namespace ccitttest;

namespace {

// Compares the row encoder and decoder with hand-written bit strings, then with each other.
// Encoder codes each row against the one before it and ends the page with two EOL codes; Decoder
// feeds the bits back in small windows and must return the same run lists. Two list buffers take
// turns as reference and output, because a decoded row is the reference of the next. In the
// expected results status 0 is a finished row, -1 the end of the page, -10 input that ran out
// within a row, -12 damaged data and -13 uncompressed mode.
const std::string kEofb = "000000000001 000000000001";

std::string bitsOf(const std::vector<uint8_t>& bytes, size_t n) { return bytesToBits(bytes).substr(0, n); }

// Drops the spaces that group the codes in the tables, so that the length of the result is a
// number of bits.
std::string clean(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c == '0' || c == '1') out += c;
  return out;
}

// Decodes one row from the given bits against the given reference.
int32_t decodeOne(const std::string& bits, const Row& reference, int32_t columns, Row* row) {
  // Decoder keeps only a pointer to the bytes, so they need a variable that lives as long as it
  // does. Bits that do not fill the last byte are padded with zeros, which the decoder sees as
  // input.
  std::vector<uint8_t> data = bitsToBytes(bits);
  Decoder d(data, 2);
  ListBuffer ref(reference.size());
  ref.set(reference);
  // Row() looks for the first -1 without checking the buffer's end, so the decoder has to leave a
  // closed list here even when it fails.
  ListBuffer out(rowValues(columns));
  int32_t s = d.row(ref, out, columns);
  *row = out.row();
  return s;
}

}  // namespace

TEST(Ccitt2DEncode, KnownCodes) {
  struct Case {
    const char* name;
    int32_t columns;
    Row reference, row;
    std::string bits;
  } cases[] = {
      {"white row on white reference is V0", 100, emptyRow(), emptyRow(), "1"},
      {"column 0 alone", 10, emptyRow(), {0, 1, -1, -1}, "001 00110101 010 1"},
      {"black run of exactly 2560", 6000, emptyRow(), {0, 2560, -1, -1},
       "001 00110101 000000011111 0000110111 1"},
      {"white run of 5200: two 2560 codes, then 64 and 16", 6000, emptyRow(), {5200, 5201, -1, -1},
       "001 000000011111 000000011111 11011 101010 010 1"},
      {"same row again is all V0", 50, {3, 9, 20, 50, -1, -1}, {3, 9, 20, 50, -1, -1}, "1 1 1 1"},
      {"pass mode", 50, {3, 9, -1, -1}, {20, 30, -1, -1}, "0001 001 01000 0000100 1"},
  };
  for (const Case& c : cases) {
    Encoder e;
    // The final V0 in most of the codes takes the row to the width: with a white reference b1 is
    // the width itself, so an empty row is the single bit 1.
    e.put(c.reference, c.row, c.columns);
    std::vector<uint8_t> bytes = e.finish();
    std::string want = clean(c.bits + kEofb);
    EXPECT_EQ(bitsOf(bytes, want.size()), want) << c.name;
    // Output leaves the writer in 32-bit words, so the length in bytes is a multiple of 4 whatever
    // the number of code bits.
    EXPECT_EQ(bytes.size() % 4, 0u) << c.name;
    // Past the EOFB only zero padding may follow; a 1 there would be a stray code bit.
    EXPECT_EQ(bytesToBits(bytes).find('1', want.size()), std::string::npos) << c.name;
  }
}

TEST(Ccitt2DEncode, PageWithoutRowsIsEofbInOneWord) {
  Encoder e;
  // The two 12-bit codes make 24 bits, 00 10 01 in hex, and the flush pads them to a full word
  // with 00.
  EXPECT_EQ(e.finish(), (std::vector<uint8_t>{0x00, 0x10, 0x01, 0x00}));
}

TEST(Ccitt2DEncode, ReversedBitOrderReversesEveryByte) {
  std::mt19937 rng(7);
  Row ref = emptyRow();
  Encoder plain, reversed(true);
  for (int i = 0; i < 30; ++i) {
    Row row = randomRow(rng, 333, 6);
    plain.put(ref, row, 333);
    reversed.put(ref, row, 333);
    // Both writers get the same reference for each row, so their code bits agree and only the
    // order within the bytes can differ.
    ref = row;
  }
  std::vector<uint8_t> a = plain.finish(), b = reversed.finish();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    uint8_t r = 0;
    // Bit k moves to bit 7 - k, so 0x01 becomes 0x80.
    for (int k = 0; k < 8; ++k) r |= uint8_t(((a[i] >> k) & 1) << (7 - k));
    ASSERT_EQ(b[i], r) << i;
  }
}

TEST(Ccitt2DDecode, ModesAndEdges) {
  // Two of the rows traced. For zero runs, white 5 and black 0 leave a0 at 5, white 3 and black 2
  // then give 8 to 10, and no change is recorded at 5. For VL stepping back, the horizontal runs
  // end at 10, where b1 is 14; VL3 puts a change at 11, and the next b1 is 12, a value already
  // passed in the reference.
  struct Case {
    const char* name;
    int32_t columns;
    Row reference;
    std::string bits;
    int32_t status;
    // A row broken off keeps its finished black runs only. In the last case the final code, VL1,
    // starts a black run at 99 that never gets an end, so the list stops at 80.
    Row row;
  } cases[] = {
      {"V0 on white reference completes", 10, emptyRow(), "1", 0, emptyRow()},
      {"column 0 alone", 10, emptyRow(), "001 00110101 010 1", 0, {0, 1, -1, -1}},
      {"row ending black gets the width", 10, {4, 10, -1, -1}, "1 1", 0, {4, 10, -1, -1}},
      {"VR beyond the width ends the row", 10, {8, 9, -1, -1}, "0000011", 0, emptyRow()},
      {"VL after the reference ended counts from w", 10, emptyRow(), "000010 1", 0, {8, 10, -1, -1}},
      {"VL steps b1 back to the value before it", 20, {4, 12, 14, 18, -1, -1},
       "001 0111 000101 0000010 1 1 1 1", 0, {2, 10, 11, 12, 14, 18, -1, -1}},
      {"pass on b1 = w is ignored", 10, {5, 10, -1, -1}, "1 0001 1", 0, {5, 10, -1, -1}},
      {"pass after the reference ended completes", 10, emptyRow(), "0001", 0, emptyRow()},
      {"pass to b2 = w completes", 10, {3, 10, -1, -1}, "0001", 0, emptyRow()},
      {"runs of length 0 cancel", 20, emptyRow(), "001 1100 0000110111 001 1000 11 1", 0,
       {8, 10, -1, -1}},
      {"horizontal run ending at w", 10, emptyRow(), "001 0111 000101", 0, {2, 10, -1, -1}},
      {"EOL gives end of page", 10, emptyRow(), "0000000 1", -1, emptyRow()},
      {"EOL after part of a row", 10, emptyRow(), "001 0111 11 0000000", -1, {2, 4, -1, -1}},
      {"uncompressed mode", 10, emptyRow(), "0000001111", -13, emptyRow()},
      {"other extension", 10, emptyRow(), "0000001011 11111111", -12, emptyRow()},
      {"changing element before a0", 10, {2, 4, -1, -1}, "1 0000010 1111", -12, emptyRow()},
      {"VL to a negative column", 10, {1, 4, -1, -1}, "0000010 1111", -12, emptyRow()},
      {"horizontal run past the width", 10, emptyRow(), "001 001000 0000110111 1", -12, emptyRow()},
      {"second run past the width", 10, emptyRow(), "001 0111 0000100 1", -12, emptyRow()},
      {"make-up codes beyond the width stop", 100, emptyRow(),
       "001 11011 11011 000000011111 000000011111 000000011111 000000011111 1111", -12,
       emptyRow()},
      {"white code that does not exist", 10, emptyRow(), "001 000000001 1111", -12, emptyRow()},
      {"input ends inside a run", 100, emptyRow(), "001 0111 0", -10, emptyRow()},
      {"input ends inside a mode code", 100, emptyRow(), "001 0111 11 0000001", -10,
       {2, 4, -1, -1}},
      {"input ends between the codes of a row", 100, {50, 60, 70, 80, -1, -1},
       "001 0111 11 1 1 1 1 010", -10, {2, 4, 50, 60, 70, 80, -1, -1}},
  };
  for (const Case& c : cases) {
    Row row;
    // The reason for the stop counts too: input that runs out within a row gives -10, while an EOL
    // gives -1 even after part of a row.
    EXPECT_EQ(decodeOne(c.bits, c.reference, c.columns, &row), c.status) << c.name;
    EXPECT_EQ(row, c.row) << c.name;
  }
}

TEST(Ccitt2DDecode, DataWithoutEofbKeepsItsLastRow) {
  // Eight all-white rows of one V0 bit each fill exactly one byte; nothing follows.
  std::vector<uint8_t> data = {0xFF};
  Decoder d(data, 1);
  ListBuffer ref(rowValues(10)), out(rowValues(10));
  for (int i = 0; i < 8; ++i) ASSERT_EQ(d.row(ref, out, 10), 0) << i;
  // Input that ends exactly between two rows is an end of page, not an error, and asking again
  // gives the same answer.
  EXPECT_EQ(d.row(ref, out, 10), -1);
  EXPECT_EQ(d.row(ref, out, 10), -1);
}

TEST(Ccitt2DDecode, WorstCaseRowFitsTheBufferExactly) {
  // Single-pixel runs give the longest possible list. For w = 3 it is 0, 1, 2, 3 and the closing
  // pair, 6 values, which is rowValues(3); for w = 4 it is also 6. Odd widths need the extra value
  // because the last run ends at w itself.
  for (int32_t w : {1, 2, 3, 4, 7, 8, 33, 64, 101}) {
    Row alternate;
    for (int32_t x = 0; x < w; x += 2) {
      alternate.push_back(x);
      alternate.push_back(x + 1);
    }
    alternate.push_back(-1);
    alternate.push_back(-1);
    Row inverse;  // black where alternate is white
    for (int32_t x = 1; x < w; x += 2) {
      inverse.push_back(x);
      inverse.push_back(std::min(x + 1, w));
    }
    inverse.push_back(-1);
    inverse.push_back(-1);
    Encoder e;
    e.put(emptyRow(), alternate, w);
    // Each row is the negative of its reference, so the reference list is as dense as the one
    // being written.
    e.put(alternate, inverse, w);
    e.put(inverse, alternate, w);
    std::vector<uint8_t> data = e.finish();
    Decoder d(data, 5);
    ListBuffer a(rowValues(w)), b(rowValues(w));
    ASSERT_EQ(d.row(a, b, w), 0) << w;  // a is empty, the first reference
    EXPECT_EQ(b.row(), alternate) << w;
    ASSERT_EQ(d.row(b, a, w), 0) << w;
    EXPECT_EQ(a.row(), inverse) << w;
    ASSERT_EQ(d.row(a, b, w), 0) << w;
    EXPECT_EQ(b.row(), alternate) << w;
    EXPECT_EQ(d.row(b, a, w), -1) << w;
  }
}

TEST(Ccitt2DDecode, TooSmallBufferFailsInsteadOfOverrunning) {
  Row many = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1};
  Encoder e;
  e.put(emptyRow(), many, 10);
  std::vector<uint8_t> data = e.finish();
  Decoder d(data, 8);
  // Six values hold two runs and the closing pair, while the row has five runs.
  ListBuffer ref(rowValues(10)), out(6);
  EXPECT_EQ(d.row(ref, out, 10), -12);
  Row row = out.row();
  // An even count shows that the list was closed after a whole run and not between a start and its
  // end.
  EXPECT_EQ(row.size() % 2, 0u);
}

struct PageCase {
  int32_t columns;
  // Mean length in pixels of the black runs that randomRow draws; small values give dense rows
  // with many short codes, large ones bring in make-up codes.
  double meanRun;
};

class Ccitt2DPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(Ccitt2DPages, CodedAndDecodedBack) {
  const PageCase c = GetParam();
  // The seed comes from the case's own values, so a failing page is the same on every run.
  std::mt19937 rng(uint32_t(c.columns * 31 + int(c.meanRun)));
  std::vector<Row> page;
  for (int i = 0; i < 24; ++i) {
    // Some rows repeat or shift the previous one, as drawings do.
    if (i > 0 && i % 3 == 0) {
      Row r = page.back();
      // Moves each change one pixel right but not past the width: with 10 columns, 4 to 10 becomes
      // 5 to 10, and 9 to 10 becomes 10 to 10.
      for (size_t k = 0; r[k] != -1; ++k) r[k] = std::min(r[k] + 1, c.columns);
      Row fixed;
      // Leaves out runs the clamp made empty, since a row list must rise strictly; 10 to 10 from
      // the step above goes here.
      for (size_t k = 0; r[k] != -1; k += 2)
        if (r[k] < r[k + 1] && (fixed.empty() || r[k] > fixed.back())) {
          fixed.push_back(r[k]);
          fixed.push_back(r[k + 1]);
        }
      fixed.push_back(-1);
      fixed.push_back(-1);
      page.push_back(fixed);
    } else {
      page.push_back(randomRow(rng, c.columns, c.meanRun));
    }
  }
  for (bool reverse : {false, true}) {
    Encoder e(reverse);
    Row ref = emptyRow();
    for (const Row& r : page) {
      e.put(ref, r, c.columns);
      ref = r;
    }
    std::vector<uint8_t> data = e.finish();
    // One byte at a time puts a window edge inside nearly every code, 7 bytes puts the edges out
    // of step with 4-byte words, and the last size passes the whole page in one window.
    for (size_t chunk : {size_t(1), size_t(7), size_t(1) << 20}) {
      Decoder d(data, chunk, reverse);
      ListBuffer a(rowValues(c.columns)), b(rowValues(c.columns));
      ListBuffer* ref2 = &a;
      ListBuffer* cur = &b;
      for (size_t i = 0; i < page.size(); ++i) {
        ASSERT_EQ(d.row(*ref2, *cur, c.columns), 0) << i;
        ASSERT_EQ(cur->row(), page[i]) << "row " << i << " chunk " << chunk;
        // Only the pointers change places, so the row just decoded becomes the reference, as ref =
        // r did when coding. The old reference is overwritten by the next row.
        std::swap(ref2, cur);
      }
      EXPECT_EQ(d.row(*ref2, *cur, c.columns), -1);
    }
  }
}

// The widths include 31, 32 and 33 on both sides of a word, and 2561, just above 2560, the longest
// run a single make-up code can carry.
INSTANTIATE_TEST_SUITE_P(Widths, Ccitt2DPages,
                         ::testing::Values(PageCase{1, 1}, PageCase{2, 1}, PageCase{3, 2},
                                           PageCase{31, 2}, PageCase{32, 4}, PageCase{33, 1.5},
                                           PageCase{1728, 3}, PageCase{1728, 60},
                                           PageCase{2561, 400}, PageCase{6001, 3000},
                                           PageCase{13244, 2}, PageCase{13244, 5000}));

TEST(Ccitt2DDecode, ArbitraryBytesStayInsideTheRow) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 400; ++trial) {
    int32_t w = 1 + int32_t(rng() % 70);
    std::vector<uint8_t> data(1 + rng() % 64);
    // Even trials clear two bits of every byte, which makes zeros more frequent and so favours the
    // longer codes.
    for (uint8_t& b : data) b = uint8_t(rng() & (trial % 2 ? 0xFF : 0xE7));
    Decoder d(data, 1 + rng() % 9, trial % 3 == 0);
    ListBuffer a(rowValues(w)), b(rowValues(w));
    ListBuffer* ref = &a;
    ListBuffer* cur = &b;
    // A row takes at least one bit, so 64 bytes can give no more than 512 rows and the limit is
    // only a guard against a loop without end.
    for (int rowIndex = 0; rowIndex < 1000; ++rowIndex) {
      int32_t s = d.row(*ref, *cur, w);
      ASSERT_TRUE(std::set<int32_t>({0, -1, -10, -12, -13}).count(s)) << s;
      Row r = cur->row();
      // The bound leaves out the closing pair. The changes must lie from 0 to w and rise strictly,
      // which rules out empty and overlapping runs.
      for (size_t k = 0; k + 2 < r.size(); ++k) {
        ASSERT_LE(0, r[k]);
        ASSERT_LE(r[k], w);
        if (k > 0) {
          ASSERT_LT(r[k - 1], r[k]);
        }
      }
      ASSERT_EQ(r.size() % 2, 0u);
      // The list is checked before the status ends the loop, so rows that failed must obey the
      // same rules.
      if (s != 0) break;
      std::swap(ref, cur);
    }
  }
}
