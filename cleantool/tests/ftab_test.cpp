// Line-feature tables: dotted leaders and dashed rules on a drawn page are
// kept (class 8) while lone specks are not; the table's sums do not wrap; the
// language test on rows built by hand; and the network file reader on good and
// malformed files.
#include "cleantool/ftab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "cleantool/pageclean.h"
#include "cr2vlib/tests/vrtest.h"
#include "tests/support/bitmap_model.h"

namespace {

using testsupport::BitmapModel;

void box(BitmapModel& m, int x0, int y0, int x1, int y1) {
  // Both corners are inclusive, so box(m, x, 200, x + 2, 202) sets 3 x 3 pixels, and a box with x1
  // below x0 sets none. Coordinates are cast to unsigned, so callers must keep them at zero or
  // above.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) m.set(uint32_t(x), uint32_t(y), 1);
}

// A 300 dpi page grabbed and filed in its grid as the despeckle driver does.
class FeaturePage : public vrtest::InScratchFolder {
 protected:
  void analyse(const BitmapModel& m) {
    picture = testsupport::pictureFromModel(m);
    ASSERT_NE(picture, nullptr);
    picture->columnDPI = picture->rowDPI = 300;
    levels = newLevelChain(picture, 0, 0);
    ASSERT_NE(levels, nullptr);
    page.image = picture;
    page.width = int32_t(m.columns);
    page.height = int32_t(m.rows);
    page.dpi = 300;
    // The page only borrows the level's object array. The classes the table passes write are
    // therefore read back through the same objects, and the array must not be used once the level
    // chain is freed.
    page.objectArray = levels->array;
    page.objectCount = levels->count;
    // The grid is sized by the longer side: for the 1200 row by 1000 column page below that is
    // 1200.
    ASSERT_EQ(buildGrid(levels, 0, 1, std::max(page.width, page.height), &page.grid), 1);
  }
  void TearDown() override {
    // Grid, objects and picture are released here because the scratch heap is a fixture member. It
    // outlives TearDown and goes only with the fixture itself.
    freeGrid(&page.grid);
    freeLevelChain(levels);
    FreeTPicture(picture);
    InScratchFolder::TearDown();
  }
  // The class of the object whose box holds the pixel.
  int classAt(int x, int y) const {
    // Box edges count as inside, and where boxes overlap the first object in array order answers.
    // No match gives -1, which keeps a missing object apart from an unmarked one of class 0.
    for (int32_t i = 0; i < page.objectCount; ++i) {
      const scObject* o = page.objectArray[i];
      if (o->xmin <= x && x <= o->xmax && o->ymin <= y && y <= o->ymax) return o->objClass;
    }
    return -1;
  }
  testsupport::ScratchHeap heap;
  TPicture* picture = nullptr;
  scLevel* levels = nullptr;
  scPage page{};
};

TEST_F(FeaturePage, DottedLeadersAndDashedRulesAreKept) {
  BitmapModel m(1200, 1000);
  // Dots 3 wide at a pitch of 6 leave 3 blank columns between them, so each dot is an object of
  // its own. The checks further down repeat the same start, end and pitch and must change together
  // with this loop.
  for (int x = 100; x < 900; x += 6) box(m, x, 200, x + 2, 202);  // leader of 3 x 3 dots
  // Rows 203 and 204 stay blank, so this dot does not merge with the leader dot straight above it
  // at x 400.
  box(m, 400, 205, 402, 207);                                     // a dot beside the leader
  // Dashes of 16 columns at a pitch of 24 leave gaps of 8.
  for (int x = 100; x < 900; x += 24) box(m, x, 500, x + 15, 502);  // dashed rule
  for (int y = 700; y < 1150; y += 6) box(m, 300, y, 302, y + 2);  // vertical leader
  for (int y = 700; y < 1150; y += 24) box(m, 600, y, 602, y + 15);  // vertical dashed rule
  // These 2 x 2 dots share the first leader's pitch and extent, so their size is what sets them
  // apart.
  for (int x = 100; x < 900; x += 6) box(m, x, 350, x + 1, 351);  // dots too small to keep
  // The pairs are x, y. The specks are as large as the leader's dots, so it is their isolation,
  // not their size, that must leave them at class 0.
  const int specks[][2] = {{50, 50}, {950, 120}, {120, 800}, {820, 1000}};
  for (const auto& s : specks) box(m, s[0], s[1], s[0] + 2, s[1] + 2);
  analyse(m);
  EXPECT_EQ(run_ftab_h(&page), 1);
  EXPECT_EQ(run_ftab_v(&page), 1);

  for (int x = 100; x < 900; x += 6) EXPECT_EQ(classAt(x, 200), 8) << "dot at " << x;
  EXPECT_EQ(classAt(400, 205), 0) << "the dot off the leader's centre line";
  for (int x = 100; x < 900; x += 24) EXPECT_EQ(classAt(x, 500), 8) << "dash at " << x;
  for (int y = 700; y < 1150; y += 6) EXPECT_EQ(classAt(300, y), 8) << "dot at " << y;
  for (int y = 700; y < 1150; y += 24) EXPECT_EQ(classAt(600, y), 8) << "dash at " << y;
  for (int x = 100; x < 900; x += 6) EXPECT_EQ(classAt(x, 350), 0) << "small dot at " << x;
  for (const auto& s : specks) EXPECT_EQ(classAt(s[0], s[1]), 0) << s[0] << "," << s[1];
}

TEST(FeatureTable, DenseCellsDoNotWrap) {
  testsupport::ScratchHeap heap;
  // 120 boxes of 300 columns piled into the first cell: 36000, past 16 bits.
  std::vector<scObject> objects(120);
  // The pointers lead into the objects vector, which has its full size from the start. Growing it
  // later could move the objects and leave these pointers dangling.
  std::vector<scObject*> array;
  for (scObject& o : objects) {
    o = scObject{};
    // Columns 10 to 309 end before the cell boundary at 320, so each box adds its whole width of
    // 300 to the first cell: 120 * 300 = 36000, above the signed 16-bit limit of 32767.
    o.xmin = 10, o.xmax = 309, o.ymin = 1, o.ymax = 4, o.width = 300, o.height = 4, o.mass = 1200;
    array.push_back(&o);
  }
  scPage page{};
  page.width = 1000, page.height = 100, page.dpi = 300;
  page.objectArray = array.data();
  page.objectCount = int32_t(array.size());
  ASSERT_EQ(make_ftab_h(&page, 320, 8, 80, 3, 0), 1);
  EXPECT_EQ(ftab_cell(0, 0), 36000);
  free_ftab();
  // A lookup after the table is freed must answer 0 rather than the old sum.
  EXPECT_EQ(ftab_cell(0, 0), 0);
}

TEST(FeatureTable, TallAndClassedObjectsDoNotCount) {
  testsupport::ScratchHeap heap;
  scObject tall{}, classed{}, counted{};
  tall.xmin = 0, tall.xmax = 9, tall.ymin = 0, tall.ymax = 8, tall.width = 10, tall.height = 9;
  // Each record starts as a copy of the one before, so the order of these edits matters: classed
  // keeps the ten columns of tall, and counted inherits the height of 4.
  classed = tall;
  classed.ymax = 3, classed.height = 4, classed.objClass = 4;
  counted = classed;
  counted.objClass = 0;
  // Spread over two cells: the part in the first, the part in the second.
  counted.xmin = 315, counted.xmax = 330, counted.width = 16;
  scObject* array[] = {&tall, &classed, &counted};
  scPage page{};
  page.width = 1000, page.height = 100;
  page.objectArray = array;
  page.objectCount = 3;
  ASSERT_EQ(make_ftab_h(&page, 320, 8, 80, 3, 0), 1);
  // With the boundary at 320, counted gives 320 - 315 = 5 to the first cell and 330 - 320 = 10 to
  // the second. Had tall or classed counted, the first cell would hold at least 15.
  EXPECT_EQ(ftab_cell(0, 0), 5);
  EXPECT_EQ(ftab_cell(0, 1), 10);
  free_ftab();
  ASSERT_EQ(make_ftab_h(&page, 320, 8, 80, 3, 1), 1);  // countsave: the classed one counts
  // The 5 of counted plus the 10 of classed. The tall object stays out even with the last argument
  // set; otherwise the sum would be 25.
  EXPECT_EQ(ftab_cell(0, 0), 15);
  free_ftab();
}

// Rows of the language test: members are ascenders, descenders, strokes or
// squares of a row 30 pixels high (top line 8, base line 22).
struct RowBuilder {
  // The builder owns objects and rows through unique_ptr, so their addresses hold while the
  // vectors grow. The rows' member lists and the page's row array are plain pointers into them.
  std::vector<std::unique_ptr<scObject>> objects;
  std::vector<std::unique_ptr<scRow>> rows;
  std::vector<scRow*> array;

  void add(int32_t width, int ascenders, int descenders, int strokes, int squares) {
    auto row = std::make_unique<scRow>();
    *row = scRow{};
    row->xmin = 0, row->xmax = width - 1, row->ymin = 0, row->ymax = 29;
    row->topLine = 8, row->baseLine = 22;
    auto member = [&](int32_t y0, int32_t y1, int32_t w) {
      auto o = std::make_unique<scObject>();
      *o = scObject{};
      o->ymin = y0, o->ymax = y1, o->height = y1 - y0 + 1, o->width = w;
      // Each member goes in at the head of the list, so a row lists its members in reverse order
      // of adding.
      o->next = row->members;
      row->members = o.get();
      ++row->memberCount;
      objects.push_back(std::move(o));
    };
    for (int i = 0; i < ascenders; ++i) member(2, 20, 10);
    for (int i = 0; i < descenders; ++i) member(10, 28, 10);
    for (int i = 0; i < strokes; ++i) member(14, 17, 20);
    for (int i = 0; i < squares; ++i) member(1, 28, 28);
    array.push_back(row.get());
    rows.push_back(std::move(row));
  }
  // The page points at the builder's own array. Add all rows before calling this, since a later
  // add may move the array, and keep the builder alive as long as the page is used.
  scPage page() {
    scPage p{};
    p.rowArray = array.data();
    p.rowCount = int32_t(array.size());
    return p;
  }
};

TEST(Language, CrossingsAndSquareRowsDecide) {
  struct Case {
    const char* name;
    int latinAscenders, latinDescenders;
    int32_t latinWidth, squareWidth;
    int english, upsideDown;
  };
  // The square row's three squares cross both mid lines.
  const Case cases[] = {
      {"more descenders", 9, 12, 900, 100, 1, 1},
      {"more ascenders", 12, 9, 900, 100, 1, 0},
      {"too few ascenders", 6, 12, 900, 100, 0, 0},
      {"square rows", 9, 12, 700, 300, 0, 0},
  };
  // The two widths add up to 1000 in each case, so the square row holds 10% of the width in the
  // first three cases and 30% in the last.
  for (const Case& c : cases) {
    RowBuilder rows;
    rows.add(c.latinWidth, c.latinAscenders, c.latinDescenders, 0, 0);
    // The single stroke brings this row to four members, one more than the row below that is
    // skipped for having three.
    rows.add(c.squareWidth, 0, 0, 1, 3);
    rows.add(5000, 40, 40, 0, 0);  // three members: not counted
    // Only the count is overwritten; the list still holds 80 members. If the row did count, its 40
    // ascenders and width of 5000 would swamp the other two rows.
    rows.rows.back()->memberCount = 3;
    scPage page = rows.page();
    // The answer is global and -1 means undecided. Without this reset every case after the first
    // would keep the earlier answer.
    isEnglish = -1;
    set_isEnglish(&page);
    EXPECT_EQ(isEnglish, c.english) << c.name;
    // A page not taken as English is expected to read 0 here even when descenders lead, as with 6
    // against 12.
    EXPECT_EQ(isUpsidedown, c.upsideDown) << c.name;
  }
}

TEST(Language, DecidedOnceUntilReset) {
  RowBuilder rows;
  rows.add(900, 20, 20, 0, 0);
  scPage page = rows.page();
  // 0 is already a decision, so the call must leave it alone although this row by itself gives 1,
  // as the next call shows.
  isEnglish = 0;
  set_isEnglish(&page);
  EXPECT_EQ(isEnglish, 0);
  isEnglish = -1;
  set_isEnglish(&page);
  EXPECT_EQ(isEnglish, 1);
  scPage empty{};
  isEnglish = -1;
  // A page without rows still gets a decision, 0, and is not left at -1.
  set_isEnglish(&empty);
  EXPECT_EQ(isEnglish, 0);
  EXPECT_EQ(isUpsidedown, 0);
}

// The reader on text the test gives it.
int readText(const std::string& text, LineNet* net, std::string* message) {
  // The copy gives fmemopen a writable buffer. An empty text becomes one zero byte that is read
  // away before the reader starts, because a zero-length buffer cannot be relied on to open.
  std::string buffer = text.empty() ? std::string(1, '\0') : text;
  // The length is passed explicitly, so a text with a zero byte inside reaches the reader whole.
  std::FILE* f = fmemopen(buffer.data(), text.empty() ? 1 : text.size(), "rb");
  if (f != nullptr && text.empty()) std::fgetc(f);  // nothing left to read
  char why[256] = "";
  const int result = read_net_def(f, net, why, sizeof why);
  if (f != nullptr) std::fclose(f);
  *message = why;
  return result;
}

TEST(NetworkFile, ReadsAWholeNetwork) {
  LineNet net{};
  std::string message;
  // 2 inputs, 1 hidden level of 2 nodes, 1 output.
  const std::string text =
      "2 1 1\n2\n"
      "1 0 0.5  0 1.5  1 -2.5\n"
      "1 1 -1   0 0.25 1 4\n"
      "2 0 3e-1 0 7    1 -8\n";
  // The head gives inputs, outputs and hidden levels, then the hidden node counts. Each node
  // follows as level, node, bias and pairs of input index and weight: "1 0 0.5 0 1.5 1 -2.5" sets
  // bias[1][0] to 0.5 and weight[1][0][1] to -2.5.
  ASSERT_EQ(readText(text, &net, &message), 1) << message;
  EXPECT_EQ(net.inputs, 2);
  EXPECT_EQ(net.outputs, 1);
  // The input and output levels are counted too: 1 hidden + 2 = 3. Level 0 is the input, so biases
  // and weights start at level 1.
  EXPECT_EQ(net.levels, 3);
  EXPECT_EQ(net.nodes[1], 2);
  EXPECT_DOUBLE_EQ(net.bias[1][0], 0.5);
  EXPECT_DOUBLE_EQ(net.weight[1][0][1], -2.5);
  EXPECT_DOUBLE_EQ(net.weight[1][1][0], 0.25);
  EXPECT_DOUBLE_EQ(net.bias[2][0], 0.3);
  EXPECT_DOUBLE_EQ(net.weight[2][0][1], -8);
}

TEST(NetworkFile, MalformedFilesTakeTheFailurePath) {
  struct Case {
    std::string text;
    const char* message;
  };
  // The cases keep bare pointers into these strings, so both must outlive the table.
  const std::string eof = "premature EOF encountered in net.def", problem = "problem reading net.def file";
  // The largest accepted head is 30 inputs, 5 outputs, 3 hidden levels and 30 nodes each; one more
  // of any is refused. The nlevels message shows the file's number plus 2, so 4 reads as 6, while
  // the largest 64-bit value, where adding 2 would overflow, is shown unchanged. In the body,
  // nodes and input indices must come in order, and nan or overflowing numbers are refused.
  const Case cases[] = {
      {"", eof.c_str()},
      {"   \n", eof.c_str()},
      {"5", eof.c_str()},
      {"31 2 1 5", "ninputs (31) out of range"},
      {"-1 2 1 5", "ninputs (-1) out of range"},
      {"2147483648 2 1", "ninputs (2147483648) out of range"},
      {"5 6 1 5", "noutputs (6) out of range"},
      {"5 -3 1 5", "noutputs (-3) out of range"},
      {"5 2 4", "nlevels (6) out of range"},
      {"5 2 -1", "nlevels (1) out of range"},
      {"5 2 -9223372036854775807", "nlevels (-9223372036854775805) out of range"},
      {"5 2 9223372036854775807", "nlevels (9223372036854775807) out of range"},
      {"5 2 99999999999999999999", problem.c_str()},
      {"5 2 1 31", "nodecount (31) out of range"},
      {"5 2 1 -4", "nodecount (-4) out of range"},
      {"30 5 3 30 30 30", eof.c_str()},  // a head asking for far more than follows
      {"5 2 1 5\n1 0 0.5", eof.c_str()},
      {"2 1 0\n1 0 0.5\n0 1.5\n    ", eof.c_str()},  // long enough to start, cut in a group
      {"2 1 0\n1 1 0.5 0 1.5 1 2.5", problem.c_str()},
      {"2 1 0\n2 0 0.5 0 1.5 1 2.5", problem.c_str()},
      {"2 1 0\n1 0 0.5 0 1.5 0 2.5", problem.c_str()},
      {"2 1 0\n1 0 nan 0 1.5 1 2.5", problem.c_str()},
      {"2 1 0\n1 0 0.5 0 1e999 1 2.5", problem.c_str()},
      {"2 1 0\n1 0 0.5 0 1.5 1 " + std::string(100, '7'), problem.c_str()},
      {"2.5 1 0", problem.c_str()},
      {"abc", problem.c_str()},
      {std::string("\x01\xff\0\x80", 4), problem.c_str()},
  };
  for (const Case& c : cases) {
    LineNet net{};
    std::string message;
    EXPECT_EQ(readText(c.text, &net, &message), 0) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    // Even after a failure the sizes must stay within the array limits, so code that loops over
    // them cannot run past the tables.
    EXPECT_LE(net.inputs, kLineNetMaxInputs);
    EXPECT_LE(net.levels, kLineNetMaxLevels);
  }
}

class NetworkLoad : public vrtest::InScratchFolder {};

TEST_F(NetworkLoad, WithoutAFileTheBuiltInShapeStands) {
  // A planted value no network here uses: it shows that the load really resets the shape.
  lineNet.inputs = 17;
  EXPECT_EQ(load_net_def(), 1);
  EXPECT_EQ(lineNet.inputs, 5);
  EXPECT_EQ(lineNet.levels, 3);
  EXPECT_EQ(lineNet.nodes[1], 5);
  EXPECT_EQ(lineNet.outputs, 2);
  // A missing file is a normal case, so nothing may be logged.
  EXPECT_FALSE(std::filesystem::exists(folder / "qel.err"));
}

TEST_F(NetworkLoad, ABadFileIsReportedInTheErrorLog) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // load reads it.
  std::ofstream(folder / kNetDefName) << "31 2 1 5\n";
  EXPECT_EQ(load_net_def(), 0);
  // The refused 31 must not remain; the built-in shape is in place after a failed load.
  EXPECT_EQ(lineNet.inputs, 5);
  EXPECT_NE(log().find("ninputs (31) out of range (~net.def)"), std::string::npos) << log();
  EXPECT_NE(log().find("cleantool/source/ftab"), std::string::npos);
}

TEST_F(NetworkLoad, AGoodFileReplacesTheBuiltInValues) {
  // With no hidden level the output is level 1, hence two levels and a single group: bias 0.75 and
  // weight -2 for input 0.
  std::ofstream(folder / kNetDefName) << "1 1 0\n1 0 0.75 0 -2\n";
  EXPECT_EQ(load_net_def(), 1);
  EXPECT_EQ(lineNet.inputs, 1);
  EXPECT_EQ(lineNet.levels, 2);
  EXPECT_DOUBLE_EQ(lineNet.bias[1][0], 0.75);
  EXPECT_DOUBLE_EQ(lineNet.weight[1][0][0], -2);
}

}  // namespace

namespace {

class CleanUp : public vrtest::WithMemory {
 protected:
  testsupport::ScratchHeap heap;
};

// A leader of 3 x 3 dots runs through a patch of impulse noise: the noise
// goes, every dot of the leader stays.
TEST_F(CleanUp, DespeckleKeepsALeaderThroughANoisyPatch) {
  constexpr uint32_t rows = 1000, columns = 1200;
  BitmapModel leader(rows, columns), noise(rows, columns);
  for (int x = 100; x < 1100; x += 6) box(leader, x, 550, x + 2, 552);
  // The fixed seed repeats the same noise on each run. The standard library may still differ in
  // how it draws, so the check below uses the counted noise, not a fixed number.
  std::mt19937 rng(7);
  std::bernoulli_distribution impulse(0.04);
  // Rows 546 to 556 stay free of noise, four blank rows on either side of the leader, so no speck
  // touches a dot. The leader's first dots, left of x 300, lie outside the patch.
  for (int y = 400; y < 700; ++y)
    for (int x = 300; x < 1100; ++x)
      if (impulse(rng) && (y < 546 || y > 556)) noise.set(uint32_t(x), uint32_t(y), 1);
  BitmapModel page(rows, columns);
  int64_t noisePixels = 0;
  for (size_t i = 0; i < page.pixels.size(); ++i) {
    page.pixels[i] = leader.pixels[i] | noise.pixels[i];
    noisePixels += noise.pixels[i];
  }
  TPicture* p = testsupport::pictureFromModel(page);
  p->columnDPI = p->rowDPI = 200;
  // Despeckle hands back the picture even when a run fails, so the pixel counts carry the proof:
  // an untouched page would leave all the noise and fail the last check.
  ASSERT_EQ(Despeckle(p, nullptr, 0), p);
  const BitmapModel after = testsupport::modelFromPicture(p);
  int64_t leaderLost = 0, noiseLeft = 0;
  for (size_t i = 0; i < page.pixels.size(); ++i) {
    leaderLost += leader.pixels[i] != 0 && after.pixels[i] == 0 ? 1 : 0;
    noiseLeft += noise.pixels[i] != 0 && after.pixels[i] != 0 ? 1 : 0;
  }
  EXPECT_EQ(leaderLost, 0);
  // More than half the noise must go: of 9000 pixels, 4499 may stay but 4500 may not.
  EXPECT_LT(noiseLeft * 2, noisePixels) << noiseLeft << " of " << noisePixels;
  FreeTPicture(p);
}

}  // namespace
