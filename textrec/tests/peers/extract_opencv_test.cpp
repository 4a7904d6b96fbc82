// Characters extracted from rendered lettering against OpenCV's 8-connected
// components of the same page: the same count, boxes and pixel counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "textrec/extract.h"
#include "textrec/tests/textpages.h"

namespace {

// Turns a page into a picture, extracts its characters and reduces each point list to a box and a
// pixel count, the form in which OpenCV's components are given. The result is sorted because the
// two vectors are compared element by element, so the order of the extracted list must not matter.
std::vector<testsupport::Component> extracted(const testsupport::BitmapModel& m) {
  TPicture* p = testsupport::pictureFromModel(m);
  rastGCRecord gc{1, 1};
  textCharNode* list = extractCharacters(p, &gc);
  std::vector<testsupport::Component> out;
  for (textCharNode* n = list; n; n = n->next) {
    // The box starts inside out, so the first point sets all four sides: a point at (3, 7) makes
    // both x limits 3 and both y limits 7.
    testsupport::Component c{1 << 30, 1 << 30, -1, -1, n->count};
    for (int32_t i = 0; i < n->count; ++i) {
      c.minX = std::min(c.minX, int32_t(n->points[i].x));
      c.maxX = std::max(c.maxX, int32_t(n->points[i].x));
      c.minY = std::min(c.minY, int32_t(n->points[i].y));
      c.maxY = std::max(c.maxY, int32_t(n->points[i].y));
    }
    out.push_back(c);
  }
  freeCharsAndResults(list, nullptr);
  // Extraction takes the ink out of the picture, so what remains must equal a blank page of the
  // same size.
  EXPECT_TRUE(testsupport::modelFromPicture(p) == testsupport::BitmapModel(m.rows, m.columns));
  FreeTPicture(p);
  std::sort(out.begin(), out.end());
  return out;
}

struct Page {
  const char* font;
  int pointSize, width, height;
  std::vector<textpages::Lettering> lines;
  int turn;
};

TEST(ExtractionPeer, SameCharactersAsOpenCV) {
  const textpages::Scratch scratch("textrec_extract_peer");
  const Page pages[] = {
      {textpages::kSans, 8, 200, 40, {{2, 12, "Small print: 8 px (a,b;c)"}, {2, 30, "ij %&"}}, 0},
      {textpages::kSans, 24, 700, 130,
       {{5, 40, "The quick brown fox jumps"}, {5, 100, "over the lazy dog 0123456789"}}, 0},
      {textpages::kMono, 40, 900, 120, {{10, 80, "DRAWING No. 47-B; rev."}}, 90},
      {textpages::kMono, 16, 333, 77, {{3, 30, "x=y+2*z"}, {3, 60, "{[()]}|!?"}}, 270},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(std::string(page.lines[0].text));
    const auto model = textpages::renderPage(scratch, page.font, page.pointSize, page.width,
                                             page.height, page.lines, page.turn);
    ASSERT_TRUE(model.has_value());
    const auto expect = textpages::opencvComponents(scratch, *model);
    // Without this floor a page that rendered blank would pass by matching nothing against
    // nothing.
    ASSERT_GT(expect.size(), 5u);
    EXPECT_EQ(extracted(*model), expect);
  }
}

}  // namespace
