// Page uncurving: a curled book page comes out with straight text rows and
// borders, a flat page keeps every pixel, the switch file turns it off, and a
// page it cannot straighten stays as it was.
#include "cleantool/uncurve.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <utility>

#include "cleantool/pageedges.h"
#include "cleantool/tests/curvedpage.h"
#include "tests/support/bookscan.h"
#include "cr2vlib/tests/vrtest.h"

namespace {

using testsupport::BitmapModel;

// Frees the picture at the end of the scope, also when a failed ASSERT returns from the test
// early. It must not be copied, since both copies would free the same picture.
struct PictureGuard {
  TPicture* picture;
  ~PictureGuard() { FreeTPicture(picture); }
};

class UncurveTest : public vrtest::InScratchFolder {
 protected:
  // Only the image and its size are set. Everything else is zero, so edgeSet is null unless the
  // test points it at an EdgeSet, which then has to outlive the calls made with the page.
  scPage pageOf(TPicture* picture) {
    scPage page{};
    page.image = picture;
    page.width = int32_t(picture->columns);
    page.height = int32_t(picture->rows);
    return page;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it; an earlier file is overwritten.
  void writeConfig(const std::string& text) { std::ofstream(folder / kUncurveConfigName) << text; }
};

TEST_F(UncurveTest, SmoothingHalvesJumpsThenAverages) {
  int32_t profile[] = {10, 30, 10, 10, 10};
  int32_t least = -1;
  // The averaging works in place, so each mean uses the left neighbour already smoothed: with 30
  // halved to 20, (10 + 20 + 10) / 3 = 13, then (13 + 10 + 10) / 3 = 11, then (11 + 10 + 10) / 3 =
  // 10. The least value is set by the call itself and does not depend on the -1 passed in.
  smoothProfile(profile, 5, &least);
  // 30 jumps: (30 + 10) / 2 = 20; then 13, 11, 10 from the running means; the
  // ends copy their neighbours.
  EXPECT_EQ(std::vector<int32_t>(profile, profile + 5), (std::vector<int32_t>{13, 13, 11, 10, 10}));
  EXPECT_EQ(least, 10);
}

TEST_F(UncurveTest, SmoothingKeepsAFlatProfileAndCopesWithTinyOnes) {
  std::vector<int32_t> flat(40, 77);
  int32_t least = 0;
  smoothProfile(flat.data(), int32_t(flat.size()), &least);
  EXPECT_EQ(flat, std::vector<int32_t>(40, 77));
  EXPECT_EQ(least, 77);
  int32_t one[] = {5};
  // A single entry has no neighbour to average with or copy from, so it must come through
  // unchanged.
  smoothProfile(one, 1, &least);
  EXPECT_EQ(one[0], 5);
  EXPECT_EQ(least, 5);
  // With no entries nothing lowers the starting minimum, so 1000000 comes back; a caller must not
  // take it for a row.
  smoothProfile(one, 0, &least);
  EXPECT_EQ(least, 1000000);
}

TEST_F(UncurveTest, CurledPageComesOutWithStraightRows) {
  const curvedpage::Page geometry;
  const BitmapModel curled = curvedpage::draw(geometry, true);
  PictureGuard picture{testsupport::pictureFromModel(curled)};
  scPage page = pageOf(picture.picture);
  ASSERT_TRUE(uncurveImageUsingBorders(&page));
  const BitmapModel out = testsupport::modelFromPicture(picture.picture);

  // Every text bar sits at its flat row across the page, slab by slab.
  int32_t slabs = 0;
  for (int32_t x = geometry.textLeft; x + 8 <= geometry.textRight; x += 8) {
    // Of each 32 columns the windows at offsets 0, 8 and 16 are measured and the one at 24 is
    // skipped. The later tests step by 32 and so stay on offset 0.
    if ((x - geometry.textLeft) % 32 >= 24) continue;
    for (int32_t bar : geometry.bars()) {
      // The search window reaches 17 rows to either side of the expected centre, bar + 2, so it
      // does not favour a shift up or down.
      const double centre = curvedpage::inkCentre(out, x, x + 8, bar - 15, bar + 19);
      EXPECT_NEAR(centre, bar + 2, 2.0) << "bar " << bar << " columns " << x;
    }
    ++slabs;
  }
  // Guards against a loop that measured next to nothing and passed for that reason; the count is
  // of windows, not of bars.
  EXPECT_GT(slabs, 40);
  // Both borders end on one straight line.
  for (int32_t x = 0; x < int32_t(geometry.columns); x += 10) {
    // Walks down to the last black row before the first white one, taking row 0 as black without
    // looking. With rows 0 to 60 black, top ends at 60, so it is a row index and not a thickness.
    // The bottom walk mirrors this from the last row.
    int32_t top = 0;
    while (out.get(uint32_t(x), uint32_t(top + 1)) != 0) ++top;
    EXPECT_NEAR(top, geometry.topBorder, 2) << "column " << x;
    int32_t bottom = int32_t(geometry.rows) - 1;
    while (out.get(uint32_t(x), uint32_t(bottom - 1)) != 0) --bottom;
    EXPECT_NEAR(int32_t(geometry.rows) - 1 - bottom, geometry.bottomBorder, 2) << "column " << x;
  }
}

TEST_F(UncurveTest, ACurledTopAloneStraightensBothHalves) {
  curvedpage::Page geometry;
  geometry.bottomBorder = 0;  // no border below: the top one serves for both
  geometry.bottomDip = 0;
  BitmapModel curled = curvedpage::draw(geometry, true);
  // Border sizes are counted to the innermost black row, as the walk in the test above shows, so a
  // size of 0 can still leave the last row black. Clearing it makes sure that there is no lower
  // border at all.
  for (uint32_t x = 0; x < geometry.columns; ++x) curled.set(x, geometry.rows - 1, 0);
  PictureGuard picture{testsupport::pictureFromModel(curled)};
  scPage page = pageOf(picture.picture);
  ASSERT_TRUE(uncurveImageUsingBorders(&page));
  const BitmapModel out = testsupport::modelFromPicture(picture.picture);
  const int32_t bar = geometry.firstBar;
  for (int32_t x = geometry.textLeft; x + 8 <= geometry.textRight; x += 32)
    EXPECT_NEAR(curvedpage::inkCentre(out, x, x + 8, bar - 15, bar + 19), bar + 2, 2.0) << x;
}

TEST_F(UncurveTest, FlatPageKeepsEveryPixel) {
  const curvedpage::Page geometry;
  const BitmapModel flat = curvedpage::draw(geometry, false);
  PictureGuard picture{testsupport::pictureFromModel(flat)};
  scPage page = pageOf(picture.picture);
  // The result is true although no pixel moves: it tells that borders were found and the method
  // ran, not that the picture changed.
  EXPECT_TRUE(uncurveImageUsingBorders(&page));
  EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == flat);
}

// Flat scans with straight borders: two facing pages with the binding's dark
// band between them (specks of white in it), and a single page, both with
// noise in the margins. Every column's border is straight, so every pixel
// stays.
TEST_F(UncurveTest, FlatScansWithAGutterKeepEveryPixel) {
  for (size_t pages : {2u, 1u}) {
    SCOPED_TRACE(pages);
    bookscan::Spec spec;
    spec.angle = 0;
    spec.rows = 1500;
    spec.columns = pages == 2 ? 2000 : 1100;
    // Rectangles are left, top, right, bottom. With 1500 rows the pages leave 200 rows of border
    // above and below, and the two-page case leaves a binding band between columns 950 and 1040.
    spec.pages = pages == 2 ? std::vector<bookscan::Rect>{{100, 200, 950, 1300}, {1040, 200, 1900, 1300}}
                            : std::vector<bookscan::Rect>{{100, 200, 1000, 1300}};
    const bookscan::Scan scan = bookscan::drawScan(spec);
    BitmapModel m = scan.image;
    std::mt19937 rng(38);
    std::uniform_int_distribution<uint32_t> x(0, spec.columns - 1), y(150, 400);
    // The specks fall in rows 150 to 400, so they straddle the border's edge at row 200 and some
    // land on paper that is white already. The black ones are shifted by 60, to rows 210 to 460.
    for (int k = 0; k < 3000; ++k) m.set(x(rng), y(rng), 0);  // white specks in the top border
    for (int k = 0; k < 600; ++k) m.set(x(rng), y(rng) + 60, 1);  // black specks below it
    PictureGuard picture{testsupport::pictureFromModel(m)};
    scPage page = pageOf(picture.picture);
    // The result is deliberately not checked: the method may run or decline, as long as the pixels
    // stay. The comparison is with m, specks included, so their exact places do not matter.
    uncurveImageUsingBorders(&page);
    const BitmapModel out = testsupport::modelFromPicture(picture.picture);
    size_t changed = 0;
    for (uint32_t yy = 0; yy < m.rows; ++yy)
      for (uint32_t xx = 0; xx < m.columns; ++xx) changed += out.get(xx, yy) != m.get(xx, yy) ? 1 : 0;
    EXPECT_EQ(changed, 0u);
  }
}

TEST_F(UncurveTest, PagesWithoutABorderStayAsTheyWere) {
  struct Case {
    const char* name;
    int32_t border;
  };
  // A band reaching less than 40 rows below its first black pixel is no border.
  for (const Case& c : {Case{"none", -1}, Case{"shallow", 30}}) {
    curvedpage::Page geometry;
    BitmapModel m = curvedpage::draw(geometry, false);
    // Repaints the top 62 and bottom 52 rows, where the drawn borders lie. With border -1 no row
    // qualifies and both bands turn white; with 30, rows 0 to 30 are black, a band of 31 rows, and
    // the bottom is still white.
    for (uint32_t y = 0; y < geometry.rows; ++y)
      for (uint32_t x = 0; x < geometry.columns; ++x)
        if (y < 62 || y >= geometry.rows - 52) m.set(x, y, int32_t(y) <= c.border ? 1 : 0);
    PictureGuard picture{testsupport::pictureFromModel(m)};
    scPage page = pageOf(picture.picture);
    EXPECT_FALSE(uncurveImageUsingBorders(&page)) << c.name;
    EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == m) << c.name;
  }
}

TEST_F(UncurveTest, TinyPicturesHaveNoThirdsToScan) {
  // Thirds and sixths of a few rows are 0, the middle row can be the border.
  const uint32_t sizes[][2] = {{1, 1}, {2, 2}, {1, 900}, {900, 1}, {3, 300}, {300, 3}, {5, 5}};
  EdgeSet edges{};
  for (const auto& size : sizes)
    for (int32_t kind : {0, 1}) {
      // Sizes are rows by columns. Only row 0 is black, which in a one-row picture is the whole
      // picture.
      BitmapModel m(size[0], size[1]);
      for (uint32_t x = 0; x < size[1]; ++x) m.set(x, 0, 1);
      PictureGuard picture{testsupport::pictureFromModel(m)};
      scPage page = pageOf(picture.picture);
      // The kind is matched to the method called below, so a refusal comes from the size and not
      // from the gutter kind.
      edges.gutterKind = kind;
      page.edgeSet = &edges;
      EXPECT_FALSE(kind == 1 ? uncurveImageUsingBordersTurned(&page) : uncurveImageUsingBorders(&page))
          << size[0] << "x" << size[1];
      EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == m);
    }
}

// Swaps rows and columns. Applied twice it gives the model back, so a turned result can be
// transposed again and measured with the same upright geometry.
BitmapModel transposed(const BitmapModel& m) {
  BitmapModel t(m.columns, m.rows);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) t.set(y, x, m.get(x, y));
  return t;
}

TEST_F(UncurveTest, EachMethodTakesItsOwnGutterKind) {
  const BitmapModel curled = curvedpage::draw(curvedpage::Page{}, true);
  EdgeSet edges{};
  // The turned method declines kinds 0 and 2, and the upright one declines kind 1 below. The page
  // has borders that the upright method can straighten, so in that last case the kind alone stops
  // it.
  for (int32_t kind : {0, 2}) {
    PictureGuard picture{testsupport::pictureFromModel(curled)};
    scPage page = pageOf(picture.picture);
    edges.gutterKind = kind;
    page.edgeSet = &edges;
    EXPECT_FALSE(uncurveImageUsingBordersTurned(&page)) << kind;
    EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == curled) << kind;
  }
  PictureGuard picture{testsupport::pictureFromModel(curled)};
  scPage page = pageOf(picture.picture);
  edges.gutterKind = 1;
  page.edgeSet = &edges;
  EXPECT_FALSE(uncurveImageUsingBorders(&page));
  EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == curled);
}

TEST_F(UncurveTest, ATurnedPageComesOutWithStraightColumns) {
  // The curled page turned a quarter: its borders are left and right.
  const curvedpage::Page geometry;
  const BitmapModel curled = transposed(curvedpage::draw(geometry, true));
  PictureGuard picture{testsupport::pictureFromModel(curled)};
  scPage page = pageOf(picture.picture);
  EdgeSet edges{};
  edges.gutterKind = 1;
  page.edgeSet = &edges;
  // The upright method refuses gutter kind 1, so a result of 1 together with bordersUncurved shows
  // that the entry point went on to the turned method.
  ASSERT_EQ(uncurveImage(&page, picture.picture, 1, 0, 1), 1);
  EXPECT_EQ(bordersUncurved, 1);
  const BitmapModel out = transposed(testsupport::modelFromPicture(picture.picture));
  for (int32_t x = geometry.textLeft; x + 8 <= geometry.textRight; x += 32)
    for (int32_t bar : geometry.bars())
      EXPECT_NEAR(curvedpage::inkCentre(out, x, x + 8, bar - 15, bar + 19), bar + 2, 2.0) << bar << " " << x;
}

TEST_F(UncurveTest, EntryRunsTheBorderMethodUnlessSwitchedOff) {
  const BitmapModel curled = curvedpage::draw(curvedpage::Page{}, true);
  struct Case {
    const char* config;  // null: no file
    int result;
    bool changed;
  };
  // A missing file means on, and so does a nonzero integer, negative ones included. Leading blanks
  // are skipped and whatever follows after a blank is ignored, which is why "0" with a 1 on the
  // next line still switches off.
  const Case cases[] = {{nullptr, 1, true}, {"1\n", 1, true}, {"  -7 trailing words", 1, true},
                        {"0", 0, false},    {"0\n1\n", 0, false}};
  for (const Case& c : cases) {
    // Removes the file of the case before, otherwise a case without a config would read it.
    std::filesystem::remove(folder / kUncurveConfigName);
    if (c.config != nullptr) writeConfig(c.config);
    PictureGuard picture{testsupport::pictureFromModel(curled)};
    scPage page = pageOf(picture.picture);
    // Starts at a value the success check does not accept, so the 1 expected below has to be
    // written by this call and cannot be left over from an earlier one.
    bordersUncurved = -1;
    EXPECT_EQ(uncurveImage(&page, picture.picture, 1, 2, 1), c.result) << (c.config ? c.config : "none");
    EXPECT_EQ(!(testsupport::modelFromPicture(picture.picture) == curled), c.changed)
        << (c.config ? c.config : "none");
    if (c.result == 1) {
      EXPECT_EQ(bordersUncurved, 1);
    }
  }
}

TEST_F(UncurveTest, BadSwitchFilesTurnUncurvingOffWithAReport) {
  const BitmapModel curled = curvedpage::draw(curvedpage::Page{}, true);
  const std::string noInteger = "holds no integer", notAnInteger = "does not start with an integer",
                    tooLarge = "holds an integer beyond 32 bits",
                    trailing = "has other characters right after its integer";
  // The limits lie one step outside the 32-bit range on either side. The NUL bytes need the
  // explicit length: built from the bare literal the string would be empty and fall under another
  // message. "0x10" is read as 0 followed by a stray x, not as hexadecimal.
  const std::pair<std::string, std::string> cases[] = {
      {"", noInteger},         {"   \n\t", noInteger},  {"abc", notAnInteger},   {"12abc", trailing},
      {"1x", trailing},        {"-", notAnInteger},    {"+", notAnInteger},     {"99999999999", tooLarge},
      {"2147483648", tooLarge}, {"-2147483649", tooLarge}, {std::string("\0\0\0", 3), notAnInteger},
      {"1.5", trailing},       {"0x10", trailing}};
  for (const auto& [text, problem] : cases) {
    writeConfig(text);
    // The log starts afresh for each case, so a report from an earlier one cannot satisfy the
    // search.
    std::filesystem::remove(folder / "qel.err");
    PictureGuard picture{testsupport::pictureFromModel(curled)};
    scPage page = pageOf(picture.picture);
    EXPECT_EQ(uncurveImage(&page, picture.picture, 1, 2, 1), 0) << text;
    EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == curled) << text;
    const size_t at = log().find("~ucfg.txt " + problem);
    EXPECT_NE(at, std::string::npos) << text;
    // Searching from the position of the problem text ties the two halves of the report together;
    // if the first was not found, this search fails as well.
    EXPECT_NE(log().find(": uncurving is off", at), std::string::npos) << text;
  }
}

TEST_F(UncurveTest, SwitchReaderTakesTheFirstIntegerOnly) {
  struct Case {
    std::string text;
    int status;
    int32_t value;
  };
  // "2147483647" and "-2147483648" are the outermost values accepted, so the limit depends on the
  // sign. "7,8" is bad because the comma touches the digits, while a blank or the end of the text
  // may follow them.
  const Case cases[] = {{"42", SC_CONFIG_READ, 42},          {"\n -2147483648 x", SC_CONFIG_READ, INT32_MIN},
                        {"2147483647", SC_CONFIG_READ, INT32_MAX}, {"+0\n", SC_CONFIG_READ, 0},
                        {"7,8", SC_CONFIG_BAD, 0},           {"", SC_CONFIG_BAD, 0}};
  for (const Case& c : cases) {
    // A buffer of size 0 may be refused by fmemopen, so the empty text is opened with one byte,
    // its terminating NUL; the reader then meets a NUL and not an immediate end of file. The cast
    // only satisfies the signature, since the stream is opened for reading.
    std::FILE* f = fmemopen(const_cast<char*>(c.text.data()), c.text.size() + (c.text.empty() ? 1 : 0), "rb");
    ASSERT_NE(f, nullptr);
    int32_t value = 0;
    EXPECT_EQ(readUncurveConfig(f, &value), c.status) << c.text;
    // The value is compared only after a successful read; for a bad text the test promises nothing
    // about it.
    if (c.status == SC_CONFIG_READ) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    std::fclose(f);
  }
}

TEST_F(UncurveTest, TextMethodNeedsBothCornerBoxesOfItsSide) {
  const BitmapModel curled = curvedpage::draw(curvedpage::Page{}, true);
  PictureGuard picture{testsupport::pictureFromModel(curled)};
  scPage page = pageOf(picture.picture);
  // The corner boxes are shared state outside the page, so they are cleared first in case another
  // test left some set.
  for (int corner = SC_CORNER_NE; corner <= SC_CORNER_SW; ++corner) setCornerTextBox(corner, nullptr);
  // Box fields run left, right, top, bottom. This one is well formed and stays set through the
  // calls below, so each refusal is due to the partner box or the side asked for.
  const scCornerBox ne{300, 560, 100, 250};
  setCornerTextBox(SC_CORNER_NE, &ne);
  EXPECT_FALSE(uncurveImageUsingText(&page, picture.picture, 1));  // no south-east box
  EXPECT_FALSE(uncurveImageUsingText(&page, picture.picture, 2));
  EXPECT_FALSE(uncurveImageUsingText(&page, picture.picture, 3));
  // Boxes beyond the picture, or too narrow for a sample, give no edge.
  const scCornerBox outside{5000, 6000, 100, 250}, narrow{300, 315, 600, 700};
  // The narrow box spans only columns 300 to 315, and the outside one starts at column 5000.
  for (const scCornerBox& se : {outside, narrow}) {
    setCornerTextBox(SC_CORNER_SE, &se);
    EXPECT_FALSE(uncurveImageUsingText(&page, picture.picture, 1));
  }
  // All five calls worked on the same picture, so one comparison at the end shows that none of
  // them changed it.
  EXPECT_TRUE(testsupport::modelFromPicture(picture.picture) == curled);
  // The settings outlive the test, so they are taken back before it ends.
  setCornerTextBox(SC_CORNER_NE, nullptr);
  setCornerTextBox(SC_CORNER_SE, nullptr);
}

TEST_F(UncurveTest, TextMethodStraightensTheTopLine) {
  // One solid line whose top rises as a parabola toward the right, its flat
  // bottom twin further down. The method sees the curve only through samples
  // ten columns apart, so the top line comes out within three rows.
  BitmapModel m(600, 500);
  const int32_t vertexX = 460, vertexY = 120, startX = 60;
  for (int32_t x = 20; x < 480; ++x) {
    // The curve is 30 rows deep: at column 60 t is 1 and the top lies at row 150, at column 260 t
    // is 0.5 and 7.5 rounds to 8, giving row 128, and from column 460 on it stays at 120. Left of
    // column 60 t exceeds 1 and the line sinks a little further.
    const double t = x >= vertexX ? 0.0 : double(vertexX - x) / (vertexX - startX);
    const int32_t top = vertexY + int32_t(std::lround(30 * t * t));
    for (int32_t y = top; y < top + 6; ++y) m.set(uint32_t(x), uint32_t(y), 1);
    for (int32_t y = 480; y < 486; ++y) m.set(uint32_t(x), uint32_t(y), 1);
  }
  PictureGuard picture{testsupport::pictureFromModel(m)};
  scPage page = pageOf(picture.picture);
  // Both boxes span columns 40 to 475. The upper one covers rows 90 to 200, room for the whole
  // curve including its 6 rows of thickness, and the lower one holds the flat line at rows 480 to
  // 485.
  const scCornerBox ne{startX - 20, vertexX + 15, 90, 200}, se{startX - 20, vertexX + 15, 400, 520};
  setCornerTextBox(SC_CORNER_NE, &ne);
  setCornerTextBox(SC_CORNER_SE, &se);
  EXPECT_TRUE(uncurveImageUsingText(&page, picture.picture, 1));
  setCornerTextBox(SC_CORNER_NE, nullptr);
  setCornerTextBox(SC_CORNER_SE, nullptr);
  const BitmapModel out = testsupport::modelFromPicture(picture.picture);
  for (int32_t x = startX; x + 8 <= vertexX; x += 20) {
    EXPECT_NEAR(curvedpage::inkCentre(out, x, x + 8, 90, 200), vertexY + 2.5, 3.0) << x;
    EXPECT_NEAR(curvedpage::inkCentre(out, x, x + 8, 400, 520), 482.5, 1.0) << x;
  }
}

}  // namespace
