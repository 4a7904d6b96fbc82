// HP PCL rows against netpbm's pbmtolj: for the same page both streams carry
// the same row bitmaps. pbmtolj leaves out the white bytes at a row's end, so
// its rows are compared after filling them up with white to our length.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/peers/peer_support.h"

using namespace fmttest;

namespace {

struct PclPeerTest : ::testing::Test {
  testsupport::ScratchHeap heap;
};

// The data of every "ESC * b <n> W" command, in order.
std::vector<Bytes> transferRows(const Bytes& s) {
  std::vector<Bytes> rows;
  for (size_t i = 0; i + 3 < s.size();) {
    if (s[i] == 0x1B && s[i + 1] == '*' && s[i + 2] == 'b') {
      size_t j = i + 3;
      size_t n = 0;
      while (j < s.size() && isdigit(s[j])) n = n * 10 + size_t(s[j++] - '0');
      if (j < s.size() && s[j] == 'W') {
        rows.emplace_back(s.begin() + std::ptrdiff_t(j + 1), s.begin() + std::ptrdiff_t(j + 1 + n));
        i = j + 1 + n;
        continue;
      }
    }
    ++i;
  }
  return rows;
}

TEST_F(PclPeerTest, RowBitmapsEqualThoseOfPbmtolj) {
  REQUIRE_TOOL("pbmtolj");
  for (uint32_t columns : {7u, 64u, 1001u}) {
    BitmapModel m = randomModel(70, columns, columns);
    for (uint32_t x = 0; x < columns; ++x) m.set(x, 5, 0);
    Bytes ours = writeModel(RIO_FMT_PCL, m, 300, 300).bytes;
    auto pbm = tmpPath("page.pbm");
    auto lj = tmpPath("page.lj");
    writeFile(pbm, pbmBytes(m));
    ASSERT_EQ(run("pbmtolj -resolution 300 '" + pbm.string() + "' > '" + lj.string() + "'"), 0);
    std::vector<Bytes> theirs = transferRows(readFile(lj)), mine = transferRows(ours);
    ASSERT_EQ(mine.size(), m.rows);
    ASSERT_EQ(theirs.size(), m.rows);
    size_t per = (columns + 7) / 8;
    for (uint32_t y = 0; y < m.rows; ++y) {
      ASSERT_EQ(mine[y].size(), per);
      Bytes filled = theirs[y];
      filled.resize(per, 0);
      EXPECT_EQ(mine[y], filled) << columns << " row " << y;
    }
    std::filesystem::remove(pbm);
    std::filesystem::remove(lj);
  }
}

}  // namespace
