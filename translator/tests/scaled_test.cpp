// The scaled copy: which input rows are written how often, how run bounds
// scale and merge, clipping at the new width, and the resolutions written.
#include <gtest/gtest.h>

#include "translator/tests/translator_support.h"

namespace {

using namespace translatortest;

class ScaledCopy : public ::testing::Test {
 protected:
  testsupport::ScratchHeap heap_;
  TempDir dir_;
  Messages messages_;

  // Translates the page (written in the format, 3 or 5) with the options into
  // the same format; the page read back.
  riotest::ReadResult run(const Page& page, std::vector<std::string> options,
                          rioFormatId format = 3) {
    const std::string in = dir_ / (format == 3 ? "in.rnl" : "in.g4");
    const std::string out = dir_ / (format == 3 ? "out.rnl" : "out.g4");
    writeFile(in, riotest::writePage(format, page));
    options.push_back(in);
    options.push_back(out);
    EXPECT_EQ(translate(options), 1);
    EXPECT_TRUE(messages_.texts().empty());
    return riotest::readPage(readFile(out), format);
  }
};

// Row i holds one pixel at column i, so every written row names its input row.
Page diagonal(int32_t rows) {
  std::vector<riotest::Row> runs;
  for (int32_t i = 0; i < rows; ++i) runs.push_back({i, i + 1});
  return pageOf(rows, rows, 200, runs);
}

// For each input row, how many times it was written; blank rows counted apart.
std::vector<int> timesWritten(const riotest::Page& out, int32_t inputRows, int* blank) {
  std::vector<int> times(size_t(inputRows), 0);
  *blank = 0;
  for (const riotest::Row& r : out.runs) {
    if (r.empty()) ++*blank;
    else ++times[size_t(r[0])];
  }
  return times;
}

TEST_F(ScaledCopy, TwoHundredToThreeHundredDownRepeatsRowsByTheAccumulator) {
  riotest::ReadResult r = run(diagonal(12), {"-dpi", "200", "-ydpi", "300"});
  EXPECT_EQ(r.page.rows, 18);
  EXPECT_EQ(r.page.columns, 12);
  EXPECT_EQ(r.page.columnDpi, 200);
  EXPECT_EQ(r.page.rowDpi, 300);
  int blank = 0;
  EXPECT_EQ(timesWritten(r.page, 12, &blank), (std::vector<int>{2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 1}));
  EXPECT_EQ(blank, 0);
}

TEST_F(ScaledCopy, HalvingTheRowsKeepsEveryOtherRowFromRowTwo) {
  riotest::ReadResult r = run(diagonal(200), {"-dpi", "200", "-ydpi", "100"});
  ASSERT_EQ(r.page.rows, 100);
  ASSERT_EQ(r.page.runs.size(), 100u);
  for (int32_t k = 0; k < 99; ++k) EXPECT_EQ(r.page.runs[size_t(k)], (riotest::Row{2 * k + 2, 2 * k + 3}));
  EXPECT_TRUE(r.page.runs[99].empty());  // one blank row completes the page
}

TEST_F(ScaledCopy, DoublingTheRowsWritesEachTwice) {
  riotest::ReadResult r = run(diagonal(25), {"-dpi", "100", "-ydpi", "200"});
  ASSERT_EQ(r.page.rows, 50);
  int blank = 0;
  EXPECT_EQ(timesWritten(r.page, 25, &blank), std::vector<int>(25, 2));
  EXPECT_EQ(blank, 0);
}

TEST_F(ScaledCopy, HalvingTheColumnsMergesTouchingRunsAndKeepsThinOnes) {
  Page page = pageOf(100, 2, 200, {{10, 20, 21, 23}, {4, 5, 50, 51, 99, 100}});
  riotest::ReadResult r = run(page, {"-xdpi", "100"});
  EXPECT_EQ(r.page.columns, 50);
  EXPECT_EQ(r.page.rows, 2);  // fy = 1: rows once each
  EXPECT_EQ(r.page.columnDpi, 100);
  EXPECT_EQ(r.page.rowDpi, 200);  // the reader's
  EXPECT_EQ(r.page.runs[0], (riotest::Row{5, 11}));
  EXPECT_EQ(r.page.runs[1], (riotest::Row{2, 3, 25, 26, 49, 50}));
}

TEST_F(ScaledCopy, ScaledRunsBeyondTheNewWidthAreClippedAway) {
  // 5 columns at a quarter: round(1.25) = 1 column; the run at 4 lands on 1.
  Page page = pageOf(5, 3, 200, {{0, 1, 4, 5}, {4, 5}, {}});
  riotest::ReadResult r = run(page, {"-xdpi", "50"});
  EXPECT_EQ(r.page.columns, 1);
  EXPECT_EQ(r.page.runs, (std::vector<riotest::Row>{{0, 1}, {}, {}}));
}

TEST_F(ScaledCopy, UnchangedColumnCountPassesRunsUnscaled) {
  Page page = samplePage(77, 20, 200);
  riotest::ReadResult r = run(page, {"-xdpi", "200.4", "-ydpi", "400"});
  EXPECT_EQ(r.page.columns, 77);  // round(77 x 1.002) = 77
  ASSERT_EQ(r.page.rows, 40);
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(r.page.runs[size_t(y)], page.runs[size_t(y / 2)]) << y;
}

TEST_F(ScaledCopy, EnlargingColumnsMultipliesBoundsWithoutOverflow) {
  // 70 001 x 2 x 32768 passes 2^32: the products are taken in 64 bits.
  Page page = pageOf(70001, 2, 200, {{0, 1, 35000, 35001, 70000, 70001}, {}});
  riotest::ReadResult r = run(page, {"-odpi", "400"}, 5);
  EXPECT_EQ(r.page.columns, 140002);
  ASSERT_EQ(r.page.rows, 4);
  EXPECT_EQ(r.page.runs[0], (riotest::Row{0, 2, 70000, 70002, 140000, 140002}));
  EXPECT_EQ(r.page.runs[1], r.page.runs[0]);
  EXPECT_TRUE(r.page.runs[3].empty());
}

TEST_F(ScaledCopy, LongestRunListsOfOddWidthsFitTheWorkLists) {
  for (int32_t columns : {1, 3, 31, 33, 101}) {
    SCOPED_TRACE(columns);
    std::vector<riotest::Row> runs(3);
    for (int32_t x = 0; x < columns; x += 2) runs[0].insert(runs[0].end(), {x, x + 1});
    runs[2] = runs[0];
    Page page = pageOf(columns, 3, 200, runs);
    riotest::ReadResult up = run(page, {"-xdpi", "300"});
    EXPECT_EQ(up.page.runs[0].size(), runs[0].size());
    riotest::ReadResult down = run(page, {"-xdpi", "100", "-ydpi", "150"});
    EXPECT_EQ(down.page.columns, (columns + 1) / 2);
    // Every output pixel covers a black input pixel.
    for (const riotest::Row& row : down.page.runs) {
      if (row.empty()) continue;
      EXPECT_EQ(row, (riotest::Row{0, (columns + 1) / 2}));
    }
  }
}

TEST_F(ScaledCopy, AFileWithoutResolutionScalesFrom200) {
  Page page = diagonal(10);
  Bytes bytes = riotest::writePage(3, page);
  std::fill(bytes.begin() + 18, bytes.begin() + 26, 0);
  writeFile(dir_ / "in.rnl", bytes);
  ASSERT_EQ(translate({"-odpi", "100", dir_ / "in.rnl", dir_ / "out.rnl"}), 1);
  riotest::ReadResult r = riotest::readPage(readFile(dir_ / "out.rnl"), 3);
  EXPECT_EQ(r.page.columns, 5);
  EXPECT_EQ(r.page.rows, 5);
  EXPECT_EQ(r.page.columnDpi, 100);
}

TEST_F(ScaledCopy, SizesBeyondTheLayerAreRefusedWithTheirTexts) {
  // A column resolution of 0.1 dpi enlarged to 10 000 makes 10^5 times the columns.
  Page page = diagonal(300);
  Bytes bytes = riotest::writePage(5, page);
  const uint8_t tenth[4] = {0, 0, 0, 1};
  std::copy(tenth, tenth + 4, bytes.begin() + 22);
  writeFile(dir_ / "in.g4", bytes);
  EXPECT_EQ(translate({"-xdpi", "10000", dir_ / "in.g4", dir_ / "out.g4"}), 0);
  // The writer's refusal, shown once and naming the output.
  EXPECT_EQ(messages_.texts(),
            (std::vector<std::string>{"Cannot write " + dir_ / "out.g4" + ": too many or too few columns",
                                      "Incomplete translation of " + dir_ / "in.g4"}));
  EXPECT_FALSE(exists(dir_ / "out.g4"));
}

}  // namespace
