// The pair layer: line endings, BOM, padding, and every kind of bad value
// refused with the line it stands on; reals written so they read back exactly.
#include "host/dxf/error.h"
#include "host/dxf/pairreader.h"
#include "host/dxf/pairwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using host::dxf::DxfError;
using host::dxf::Pair;
using host::dxf::PairReader;

std::vector<Pair> readAll(std::string_view data) {
  PairReader r(data);
  std::vector<Pair> out;
  Pair p;
  while (r.next(&p)) out.push_back(p);
  return out;
}

// The line a bad input is refused on, or 0 when it is taken.
int refusedAt(std::string_view data) {
  try {
    readAll(data);
  } catch (const DxfError &e) {
    return e.line();
  }
  return 0;
}

TEST(DxfPairs, LineEndingsBomAndPaddingReadAlike) {
  for (const std::string &data : {std::string("  0\nSECTION\n  2\nHEADER\n 70\n   -12\n 40\n1.5\n"),
                                 std::string("  0\r\nSECTION\r\n  2\r\nHEADER\r\n 70\r\n   -12\r\n 40\r\n1.5\r\n"),
                                 std::string("\xEF\xBB\xBF  0\nSECTION\n2\nHEADER\n70  \n-12  \n 40 \n 1.5\t"),
                                 std::string("0\nSECTION\n2\nHEADER\n70\n-12\n40\n+1.5\n\n\n")}) {
    SCOPED_TRACE(data);
    const auto pairs = readAll(data);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].code, 0);
    EXPECT_EQ(pairs[0].text, "SECTION");
    EXPECT_EQ(pairs[1].text, "HEADER");
    EXPECT_EQ(pairs[2].integer, -12);
    EXPECT_EQ(pairs[2].line, 5);
    EXPECT_EQ(pairs[3].real, 1.5);
    EXPECT_EQ(pairs[3].line, 7);
  }
}

TEST(DxfPairs, BadValuesAreRefusedOnTheirLine) {
  const struct {
    const char *data;
    int line;
  } cases[] = {
      {"  0\nLINE\n 10\n1e400\n", 4},                   // overflow
      {"  0\nLINE\n 10\nnan\n", 4},                     // not a number
      {"  0\nLINE\n 10\ninf\n", 4},                     // infinite
      {"  0\nLINE\n 10\n-Infinity\n", 4},               // infinite
      {"  0\nLINE\n 10\n1.5x\n", 4},                    // trailing junk
      {"  0\nLINE\n 10\n\n", 4},                        // empty real
      {"  0\nLINE\n 70\n40000\n", 4},                   // beyond 16 bits
      {"  0\nLINE\n 70\n1.0\n", 4},                     // a real for an integer
      {"  0\nLINE\n 90\n99999999999\n", 4},             // beyond 32 bits
      {"  0\nLINE\n160\n99999999999999999999\n", 4},    // beyond 64 bits
      {"  0\nLINE\n290\n2\n", 4},                       // not a flag
      {"  0\nLINE\n  5\nG1\n", 4},                      // not hexadecimal
      {"  0\nLINE\n330\n12345678901234567\n", 4},       // handle beyond 64 bits
      {"  0\nLINE\n310\nABC\n", 4},                     // odd hex bytes
      {"  0\nLINE\n 85\nx\n", 3},                       // no such group code
      {"  0\nLINE\n-7\nx\n", 3},                        // negative codes are not in files
      {"  0\nLINE\nabc\nx\n", 3},                       // not a group code
      {"  0\nLINE\n 10\n", 3},                          // value missing at the end
      {"  0\nLINE\n\n 10\n1\n", 3},                    // blank group code line
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(refusedAt(c.data), c.line);
  }
}

TEST(DxfPairs, OverlongLinesAndNulBytesAreRefused) {
  std::string data = "  1\n" + std::string(host::dxf::MAX_VALUE_BYTES + 1, 'a') + "\n";
  EXPECT_EQ(refusedAt(data), 2);
  EXPECT_EQ(refusedAt(std::string("  1\nab\0c\n", 9)), 2);
  EXPECT_EQ(refusedAt("  1\n" + std::string(host::dxf::MAX_VALUE_BYTES, 'a') + "\n"), 0);
}

TEST(DxfPairs, BinaryDxfIsRefusedWithAReason) {
  try {
    PairReader r(std::string_view("AutoCAD Binary DXF\r\n\x1a\0", 22));
    FAIL();
  } catch (const DxfError &e) {
    EXPECT_EQ(e.line(), 1);
    EXPECT_NE(std::string(e.what()).find("binary"), std::string::npos);
  }
}

TEST(DxfPairs, TinyRealsReadAsZeroAndHugeOnesAreRefused) {
  EXPECT_EQ(readAll(" 40\n1e-400\n")[0].real, 0.0);
  EXPECT_EQ(refusedAt(" 40\n-1e400\n"), 2);
}

TEST(DxfPairs, WriterAlignsCodesAndRealsRoundTrip) {
  std::string out;
  host::dxf::PairWriter w(&out);
  w.text(0, "LINE");
  w.handle(5, 0x2AF);
  w.integer(70, 1);
  w.real(40, 2.0);
  w.text(1001, "APP");
  EXPECT_EQ(out, "  0\nLINE\n  5\n2AF\n 70\n     1\n 40\n2.0\n1001\nAPP\n");

  std::mt19937_64 random(7);
  std::string many;
  host::dxf::PairWriter m(&many);
  std::vector<double> values{0.1, -0.0, 1e300, 5e-324, std::numeric_limits<double>::max(), 1.0 / 3};
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  for (double v : values) m.real(40, v);
  const auto pairs = readAll(many);
  ASSERT_EQ(pairs.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    if (std::fpclassify(values[i]) != FP_SUBNORMAL) {
      EXPECT_EQ(pairs[i].real, values[i]) << i;
    }
  }
}

TEST(DxfPairs, WriterRefusesNonFiniteReals) {
  std::string out;
  host::dxf::PairWriter w(&out);
  EXPECT_THROW(w.real(10, std::nan("")), DxfError);
  EXPECT_THROW(w.real(10, HUGE_VAL), DxfError);
}

} // namespace
