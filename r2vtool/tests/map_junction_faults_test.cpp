// The MAP road on small pictures that once left a record pointing at freed
// memory: stripes with white noise whose junction resolution moved a paired
// line end on without cutting the line at the junction it left, and fuzzing
// finds (a bridge collapse whose only owner ran the bridge backwards, a
// nearest-crossing pair that extended a line past the junction it ended at).
// Under ASan each run must end cleanly with a result.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cr2vlib/tests/vrtest.h"
#include "r2vtool/r2vtool.h"
#include "tests/support/bitmap_model.h"

namespace {

int& deliveredCount() {
  static int n = 0;
  return n;
}

void countDelivered(int, void*) { ++deliveredCount(); }

class MapJunctionFaults : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap scratch;

  static int convert(const testsupport::BitmapModel& m) {
    TPicture* p = testsupport::pictureFromModel(m);
    const double widths[8] = {1, 2, 3, 4, 5, 6, 8, 10};
    deliveredCount() = 0;
    const int status = r2vMapImage(p, 64, widths, 2, 0, 0, 0, 0, 'P', countDelivered);
    FreeTPicture(p);
    return status;
  }
};

// The fuzz target's picture: width and height (1 to 64) from the first two
// bytes, then the pixels row by row, least significant bit first.
testsupport::BitmapModel fuzzPicture(const std::vector<uint8_t>& d) {
  const uint32_t columns = 1 + d[0] % 64, rows = 1 + d[1] % 64;
  testsupport::BitmapModel m(rows, columns);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      const size_t bit = size_t(y) * columns + x;
      if (2 + bit / 8 < d.size() && ((d[2 + bit / 8] >> (bit % 8)) & 1)) m.set(x, y, 1);
    }
  return m;
}

std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Horizontal stripes 2 to 4 pixels wide, diagonal ones of one width across
// them or alone, and 10 to 20 % of the pixels turned white.
testsupport::BitmapModel stripedPage(uint32_t seed) {
  std::mt19937 rng(seed);
  auto below = [&](uint32_t n) { return uint32_t(rng() % n); };
  testsupport::BitmapModel m(164, 108);
  const uint32_t kind = below(3);
  const uint32_t whitePermille = 100 + below(101);
  if (kind != 1)
    for (uint32_t y = 0; y < m.rows; y += 3 + below(8))
      for (uint32_t end = y + 2 + below(3); y < end && y < m.rows; ++y)
        for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, 1);
  if (kind != 0) {
    const uint32_t period = 8 + below(8), width = 2 + below(3);
    for (uint32_t y = 0; y < m.rows; ++y)
      for (uint32_t x = 0; x < m.columns; ++x)
        if ((x + y) % period < width) m.set(x, y, 1);
  }
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x)
      if (below(1000) < whitePermille) m.set(x, y, 0);
  return m;
}

TEST_F(MapJunctionFaults, StripesWithNoiseKeepNoLineOnAJunctionItLeft) {
  for (uint32_t seed : {45u, 56u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(convert(stripedPage(seed)), R2V_DONE);
    EXPECT_GT(deliveredCount(), 0);
  }
}

TEST_F(MapJunctionFaults, FuzzFindsEndCleanly) {
  const char* const finds[] = {
      // A bridge (10,1)-(13,1) whose only owner runs it backwards.
      "3f3f00c300c3c3c3c3c3c33dc3c3c3c3c3c3c3c309c3c300c3c3c3c3c3c3c3c3c3c3ffffff",
      // A line extended past its junction to a crossing beyond.
      "54542121ffffffffffff545454545454050d",
  };
  for (const char* hex : finds) {
    SCOPED_TRACE(hex);
    EXPECT_EQ(convert(fuzzPicture(fromHex(hex))), R2V_DONE);
    EXPECT_GT(deliveredCount(), 0);
  }
}

// The fuzz target's stripes page (picture kind 2) with the MAP parameters from
// its header: 19 header bytes, then the stripes, noise and noise seed.
TEST_F(MapJunctionFaults, FuzzStripesFindsEndCleanly) {
  const std::vector<uint8_t> in = fromHex(
      // 259 x 258, salt and pepper noise; a tiny piece between two junctions
      // whose merge reached a joined line already freed.
      "03020201ffff0300001002004004080c10141820280c109a141820280c1418181820280c14181828001e0300"
      "800480fa3c");
  auto at = [&](size_t i) -> uint32_t { return i < in.size() ? in[i] : 0; };
  auto body = [&](size_t i) { return at(19 + i); };
  const uint32_t columns = 1 + (at(2) | (at(4) & 1) << 8), rows = 1 + (at(3) | (at(4) >> 1 & 1) << 8);
  const uint32_t hPeriod = 2 + body(0) % 30, hWidth = body(1) % 8;
  const uint32_t dPeriod = 2 + body(2) % 30, dWidth = body(3) % 8;
  const uint32_t black = body(4) % 101, white = body(5) % 101;
  uint32_t state = 0x9E3779B9u ^ (body(6) << 8 | body(7));
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state % 100;
  };
  testsupport::BitmapModel m(rows, columns);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < columns; ++x) {
      bool b = y % hPeriod < hWidth || (x + y) % dPeriod < dWidth;
      if (b && next() < white) b = false;
      else if (!b && next() < black) b = true;
      if (b) m.set(x, y, 1);
    }
  double widths[8];
  for (int k = 0; k < 8; ++k) widths[k] = at(size_t(10 + k)) / 4.0;
  const uint32_t sw = at(18);
  TPicture* p = testsupport::pictureFromModel(m);
  deliveredCount() = 0;
  const int status = r2vMapImage(p, at(9), widths, double(at(7) | at(8) << 8), (sw >> 3) & 1,
                                 (sw >> 4) & 1, (sw >> 5) & 1, (sw >> 6) / 2.0, 'P', countDelivered);
  FreeTPicture(p);
  EXPECT_EQ(status, R2V_DONE);
  EXPECT_GT(deliveredCount(), 0);
}

}  // namespace
