// Text rows on text that ImageMagick renders in a real font: each row's
// character height, top line and base line against the ink of a row of x's
// rendered on the same base line, for horizontal text and for text turned a
// quarter counter-clockwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cleantool/scrows.h"
#include "cleantool/tests/textpage.h"
#include "tests/support/pbm.h"

namespace {

using testsupport::BitmapModel;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 1500, kHeight = 700;
const int kBases[] = {150, 260, 370, 480, 590};

std::string scratch(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(KORVANE_TEST_TMP) / "cleantool" / "rows_rendered";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

// One text per base line, 8 point at 300 dpi, thresholded to one bit; turned
// a quarter counter-clockwise when asked.
std::optional<BitmapModel> render(const std::string& name, const std::string& text, bool turned) {
  const std::string out = scratch(name);
  std::string command = std::string("/usr/bin/convert -size ") + std::to_string(kWidth) + "x" +
                        std::to_string(kHeight) + " xc:white -font " + kFont +
                        " -pointsize 8 -density 300 -fill black";
  for (int base : kBases) command += " -annotate +60+" + std::to_string(base) + " '" + text + "'";
  if (turned) command += " -rotate -90";
  command += " -threshold 50% '" + out + "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return testsupport::readPbm(out);
}

struct Lines {
  int top, base;
};

// The rows of ink of the x's about one base line (columns for turned text).
Lines inkOfXs(const BitmapModel& m, int base, bool turned) {
  Lines l{-1, -1};
  for (int v = base - 40; v <= base + 5; ++v) {
    bool ink = false;
    for (int u = 0; u < kWidth && !ink; ++u)
      ink = turned ? m.get(uint32_t(v), uint32_t(kWidth - 1 - u)) : m.get(uint32_t(u), uint32_t(v));
    if (!ink) continue;
    if (l.top < 0) l.top = v;
    l.base = v;
  }
  return l;
}

TEST(RowsOfRenderedText, LinesMatchTheInkOfTheFont) {
  testsupport::ScratchHeap heap;
  ASSERT_EQ(VYR_initOGMMPool(), 1);
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "upright");
    const auto xs = render(turned ? "xs_turned.pbm" : "xs.pbm", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", turned);
    const auto text = render(turned ? "text_turned.pbm" : "text.pbm",
                             "Despeckling keeps the text: periods, commas, i-dots and the quick brown fox.", turned);
    ASSERT_TRUE(xs.has_value() && text.has_value());
    TPicture* picture = textpage::picture(*text, 300);
    {
      textpage::Page tp(picture);
      scPage& page = tp.page;
      ASSERT_EQ(detectRows(&page), 1);
      ASSERT_EQ(page.rowCount, 5);
      for (int base : kBases) {
        SCOPED_TRACE(base);
        const Lines ink = inkOfXs(*xs, base, turned);
        ASSERT_GT(ink.top, 0);
        ASSERT_NEAR(ink.base - ink.top + 1, 18, 3);  // the x-height of 8 points at 300 dpi
        const scRow* row = nullptr;
        for (int32_t i = 0; i < page.rowCount; ++i)
          if (page.rowArray[i]->ymin <= ink.top && ink.base <= page.rowArray[i]->ymax) row = page.rowArray[i];
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->horizontal, turned ? 0 : 1);
        EXPECT_NEAR(row->charHeight, ink.base - ink.top + 1, 1);
        EXPECT_NEAR(row->topLine, ink.top, 1);
        EXPECT_NEAR(row->baseLine, ink.base, 1);
      }
    }
    FreeTPicture(picture);
    freePickPool();
  }
  ogmmDestroy();
}

}  // namespace
