// Our PostScript drawn by ghostscript: at 600 dots per inch every pixel of the
// picture (300 per inch on the page) is a 2 x 2 block, and the page must hold
// exactly the picture's blocks, moved by the fixed translation: 75 pixels to
// the right less the one column the segments start to the left of their run,
// and 75 pixels up plus the half pixel by which a row's line, centred on its
// whole-numbered height, reaches below it.
#include "korvane/rio/tests/plotter_support.h"
#include "tests/support/pbm.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

namespace {

// Columns of the picture's left edge on the page, in 300-per-inch pixels.
constexpr uint32_t kLeft = 75 - 1;
constexpr uint32_t kBottom = 75;

BitmapModel lines(uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  for (uint32_t x = 0; x < columns; ++x) m.set(x, 0, 1), m.set(x, rows - 1, 1);
  for (uint32_t y = 0; y < rows; ++y) m.set(0, y, 1), m.set(columns - 1, y, 1);
  for (uint32_t i = 0; i < std::min(rows, columns); ++i) m.set(i, i, 1);
  return m;
}

struct Case {
  const char* name;
  BitmapModel picture;
};

class PostScriptPeer : public ::testing::Test {
 protected:
  ScratchHeap heap;
  PeerDir dir;
};

}  // namespace

TEST_F(PostScriptPeer, GhostscriptDrawsThePicture) {
  ASSERT_TRUE(dir.ok());
  const Case cases[] = {
      {"one pixel",
       [] {
         BitmapModel m(1, 1);
         m.set(0, 0, 1);
         return m;
       }()},
      {"frame and diagonal", lines(61, 97)},
      {"noise", randomModel(150, 333, 3, 0.5)},
      {"sparse", randomModel(400, 1200, 4, 0.03)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BitmapModel& m = c.picture;
    std::string ps = dir.file("page.ps"), pbm = dir.file("page.pbm");
    spit(ps, writePage(RIO_FMT_PS, pageOf(m, 200)));
    // A page just larger than the picture, a whole number of pixels high.
    const uint32_t margin = 10;
    char media[96];
    std::snprintf(media, sizeof media, "-dDEVICEWIDTHPOINTS=%.2f -dDEVICEHEIGHTPOINTS=%.2f",
                  0.24 * (kBottom + m.columns + margin), 0.24 * (kBottom + m.rows + margin));
    ASSERT_TRUE(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -dFIXEDMEDIA " +
                    std::string(media) + " -sOutputFile='" + pbm + "' '" + ps + "'"));
    auto page = testsupport::readPbm(pbm);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->rows, 2 * (kBottom + m.rows + margin));
    const uint32_t left = 2 * kLeft;
    const uint32_t top = page->rows - 1 - 2 * (kBottom + m.rows);
    ASSERT_LE(left + 2 * m.columns, page->columns);
    uint64_t wrong = 0;
    for (uint32_t y = 0; y < page->rows; ++y)
      for (uint32_t x = 0; x < page->columns; ++x) {
        bool inside = x >= left && x < left + 2 * m.columns && y >= top && y < top + 2 * m.rows;
        uint8_t expected = inside ? m.get((x - left) / 2, (y - top) / 2) : 0;
        if (page->get(x, y) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0u);
  }
}
