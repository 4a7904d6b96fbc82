// Picture import and export through the file layer: round trips in the run
// formats, scaled import, windows, progress and cancellation, the mapping of
// file statuses to toolkit codes, the diagnostic file of failed exports and
// out-of-memory paths.
#include "korvane/rio/tileio.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "korvane/rasterror.h"
#include "korvane/rio/tests/rio_test_support.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace riotest;
using testsupport::BitmapModel;
using testsupport::modelFromPicture;
using testsupport::pictureFromModel;
using testsupport::ScratchHeap;

namespace {

// Each test runs in a folder of its own, since a failed export writes
// debug.out into the current folder.
class TileIoTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body. mkdtemp replaces the X's inside `pattern` itself,
  // so the string holds the real folder name afterwards. The old current folder is saved before
  // the switch for TearDown to return to, and rastLastError is cleared because it is a global that
  // would carry a code over from an earlier test.
  void SetUp() override {
    std::filesystem::create_directories(KORVANE_TEST_TMP);
    std::string pattern = std::string(KORVANE_TEST_TMP) + "/tileioXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    rastLastError = 0;
  }
  // Disarms the failing heap first, in case an assertion ended a test while a failure was still
  // set. The process then leaves the test folder before it is deleted.
  void TearDown() override {
    heapFailAt(0);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  // Gives an empty string when no debug.out exists, so a search for the failure text then fails as
  // an ordinary expectation.
  std::string debugOut() const {
    std::ifstream in(dir_ / "debug.out");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScratchHeap heap;
  std::filesystem::path dir_, previous_;
};

// The fixed seed makes a failing picture the same on each run.
BitmapModel randomModel(uint32_t rows, uint32_t columns, unsigned seed) {
  std::mt19937 rng(seed);
  BitmapModel m(rows, columns);
  m.fillRandom(rng);
  return m;
}

// The outcome goes through `result` rather than being asserted here, so that tests of failed or
// cancelled exports can still look at the bytes written.
Bytes exportBytes(const TPicture* p, rioFormatId format, int32_t* result,
                  rastProgressFunc progress = nullptr) {
  FILE* f = tmpfile();
  *result = ExportTPicture(f, p, format, nullptr, progress, nullptr);
  Bytes b = fileBytes(f);
  fclose(f);
  return b;
}

// Format 0 leaves the format to be recognised from the bytes, and `read` then tells which it was.
// The caller frees the picture, and also the user data if it asked for it.
TPicture* importBytes(const Bytes& b, rioFormatId format, rastProgressFunc progress = nullptr,
                      rioFormatId* read = nullptr, void** userData = nullptr) {
  FILE* f = fileWith(b);
  TPicture* p = ImportTPicture(f, format, progress, read, userData, nullptr);
  fclose(f);
  return p;
}

// The model's top-left corner of the picture's size.
BitmapModel corner(const BitmapModel& m, uint32_t rows, uint32_t columns) {
  // Rows and columns beyond the model stay unset, so a size larger than the model gives an
  // expected picture padded with white.
  BitmapModel c(rows, columns);
  for (uint32_t y = 0; y < rows && y < m.rows; ++y)
    for (uint32_t x = 0; x < columns && x < m.columns; ++x) c.set(x, y, m.get(x, y));
  return c;
}

// Answers 1 for rows 1 and 2 and 0 for row 3, so the third row is still kept and is the last one.
int32_t cancelAfter3(int32_t, int32_t done) { return done < 3; }

int32_t progressCalls = 0;
int32_t progressTotal = 0;
// The callback has no context argument, hence the globals. `done` must run 1, 2, 3 and so on
// without gaps, so progressCalls has to be set to 0 before each import or export that uses this.
int32_t countProgress(int32_t total, int32_t done) {
  ++progressCalls;
  progressTotal = total;
  EXPECT_EQ(done, progressCalls);
  return 1;
}

}  // namespace

TEST_F(TileIoTest, RunLengthRoundTripKeepsPixelsAndBothResolutions) {
  BitmapModel m = randomModel(70, 101, 1);
  TPicture* p = pictureFromModel(m);
  // Two different values, so that exchanging the two directions anywhere on the way would show.
  p->columnDPI = 200;
  p->rowDPI = 400;
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RNL, &ok);
  ASSERT_EQ(ok, 1);
  rioFormatId read = 0;
  void* userData = nullptr;
  TPicture* q = importBytes(file, 0, nullptr, &read, &userData);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(read, RIO_FMT_RNL);
  EXPECT_NE(userData, nullptr);  // the header's 38 extra bytes
  std::free(userData);
  EXPECT_EQ(modelFromPicture(q), m);
  EXPECT_EQ(q->columnDPI, 200.f);
  EXPECT_EQ(q->rowDPI, 400.f);
  EXPECT_EQ(rastLastError, 0);
  FreeTPicture(p);
  FreeTPicture(q);
}

TEST_F(TileIoTest, RunRecordRoundTripFillsTheTopLeftCorner) {
  BitmapModel m = randomModel(40, 77, 2);
  TPicture* p = pictureFromModel(m);
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RUNRECORD, &ok);
  ASSERT_EQ(ok, 1);
  TPicture* q = importBytes(file, RIO_FMT_RUNRECORD);
  ASSERT_NE(q, nullptr);
  // The format has no size: the picture is 32 767 square and the page ends early.
  EXPECT_EQ(q->rows, 32767u);
  EXPECT_EQ(q->columns, 32767u);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  BitmapModel got(40, 77);
  std::vector<int32_t> runs(40000);
  // Goes one row past the 40 exported ones: if row 40 held any run, the ASSERT_LT inside the loop
  // would fail.
  for (uint32_t y = 0; y < 41; ++y) {
    GetSlineTPicture(q, y, runs.data(), 0, 32766, nullptr);
    // The runs are pairs of a start and an exclusive end, closed by -1. The assertions come before
    // the pixels are set, so `got` is never written outside its 40 x 77.
    for (size_t i = 0; runs[i] != -1; i += 2) {
      ASSERT_LT(y, 40u);
      ASSERT_LE(runs[i + 1], 77);
      for (int32_t x = runs[i]; x < runs[i + 1]; ++x) got.set(uint32_t(x), y, 1);
    }
  }
  EXPECT_EQ(got, m);
  FreeTPicture(p);
  FreeTPicture(q);
}

TEST_F(TileIoTest, PageEndingTwoRowsEarlyLeavesThemWhite) {
  BitmapModel m = randomModel(12, 40, 3);
  // A solid last row makes a reader that repeats it into the two missing rows fail the comparison,
  // which expects them white.
  for (uint32_t x = 0; x < 40; ++x) m.set(x, 11, 1);
  TPicture* p = pictureFromModel(m);
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RNL, &ok);
  // Declare 14 rows instead of 12.
  file[29] = 14;
  TPicture* q = importBytes(file, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_SIZE);
  EXPECT_EQ(modelFromPicture(q), corner(m, 14, 40));
  FreeTPicture(p);
  FreeTPicture(q);
}

TEST_F(TileIoTest, OpenFailuresGiveNullWithTheirCodes) {
  EXPECT_EQ(importBytes({'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}, 0), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_RASTER);
  EXPECT_EQ(importBytes({}, 0), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_IO);
  EXPECT_EQ(importBytes({1, 2, 3}, RIO_FMT_EMPTY), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_IMPLEMENTED);
  // The 120 bytes after the first 8 keep the input from simply running out, which could give
  // RAST_ERR_IO, as the empty file does, instead of the refusal meant here.
  Bytes badSubtype = Bytes{'V', 'Y', 'R', ' ', 0, 7, 3, 2} + Bytes(120, 0);
  EXPECT_EQ(importBytes(badSubtype, 0), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_RASTER);
}

TEST_F(TileIoTest, StatusMapping) {
  const struct {
    rioStatus status;
    rastErrorCode code;
  } cases[] = {
      {-16, 10}, {-15, 9}, {-14, 9}, {-12, 13}, {-11, 11}, {-2, 11}, {-10, 17}, {-8, 17},
      {-3, 1},   {-4, 18}, {-5, 18}, {-7, 18},  {-9, 18},  {-13, 18}, {-18, 18}, {5, 18},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a code left by the case before cannot pass for this one.
    rastLastError = 0;
    ReportRioStatus(c.status, "test");
    EXPECT_EQ(rastLastError, c.code) << c.status;
  }
  // 42 stands in for an earlier error: success and the end-of-page status -1 must both leave it
  // alone.
  rastLastError = 42;
  ReportRioStatus(0, "test");
  ReportRioStatus(-1, "test");
  EXPECT_EQ(rastLastError, 42);
}

TEST_F(TileIoTest, ProgressCountsRowsAndZeroCancels) {
  BitmapModel m(9, 50);
  // With every pixel black, a row that was not transferred is plainly visible as white.
  for (uint32_t x = 0; x < 50; ++x)
    for (uint32_t y = 0; y < 9; ++y) m.set(x, y, 1);
  TPicture* p = pictureFromModel(m);
  progressCalls = 0;
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RNL, &ok, countProgress);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(progressCalls, 9);
  EXPECT_EQ(progressTotal, 9);

  progressCalls = 0;
  TPicture* q = importBytes(file, 0, countProgress);
  EXPECT_EQ(progressCalls, 9);
  FreeTPicture(q);

  q = importBytes(file, 0, cancelAfter3);
  // Unlike a failed open, a cancelled import still returns a picture: the three rows read so far,
  // with the other six white, and only rastLastError tells that it is incomplete.
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_CANCELLED);
  BitmapModel threeRows(9, 50);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 50; ++x) threeRows.set(x, y, 1);
  EXPECT_EQ(modelFromPicture(q), threeRows);
  FreeTPicture(q);

  // A cancelled export fails; the file holds the rows so far, finished as a page.
  rastLastError = 0;
  // `ok` is still 1 from the export above, so the 0 expected below must come from this call.
  Bytes partial = exportBytes(p, RIO_FMT_RNL, &ok, cancelAfter3);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(rastLastError, RAST_ERR_CANCELLED);
  EXPECT_NE(debugOut().find("Failed in tileio.cpp line "), std::string::npos);
  ReadResult r = readPage(partial, 0);
  ASSERT_EQ(r.page.runs.size(), 9u);
  // Index 2 is the third and last row exported, black from 0 up to 50; index 3 is the first blank
  // one.
  EXPECT_EQ(r.page.runs[2], (Row{0, 50}));
  EXPECT_EQ(r.page.runs[3], Row{});
  FreeTPicture(p);
}

TEST_F(TileIoTest, WindowWithAndWithoutItsPosition) {
  BitmapModel m = randomModel(40, 90, 5);
  TPicture* p = pictureFromModel(m);
  FILE* f = tmpfile();
  // The bounds are top, left, bottom, right, all inclusive: rows 10 to 19 and columns 30 to 59
  // make 10 x 30. The final 0 moves the window to the origin.
  ASSERT_EQ(ExportTPictureWindow(f, p, RIO_FMT_RNL, nullptr, nullptr, nullptr, 10, 30, 19, 59, 0), 1);
  TPicture* q = importBytes(fileBytes(f), 0);
  fclose(f);
  ASSERT_NE(q, nullptr);
  BitmapModel window(10, 30);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 30; ++x) window.set(x, y, m.get(x + 30, y + 10));
  EXPECT_EQ(modelFromPicture(q), window);
  FreeTPicture(q);

  f = tmpfile();
  progressCalls = 0;
  // The final 1 keeps the window where it was, so the result reaches from the origin to its far
  // corner: 20 rows by 60 columns, white above row 10 and left of column 30.
  ASSERT_EQ(ExportTPictureWindow(f, p, RIO_FMT_RNL, nullptr, countProgress, nullptr, 10, 30, 19, 59, 1), 1);
  EXPECT_EQ(progressCalls, 10);  // the leading empty rows do not count
  EXPECT_EQ(progressTotal, 10);
  q = importBytes(fileBytes(f), 0);
  fclose(f);
  ASSERT_NE(q, nullptr);
  BitmapModel kept(20, 60);
  for (uint32_t y = 10; y < 20; ++y)
    for (uint32_t x = 30; x < 60; ++x) kept.set(x, y, m.get(x, y));
  EXPECT_EQ(modelFromPicture(q), kept);
  FreeTPicture(q);
  FreeTPicture(p);
}

TEST_F(TileIoTest, ExportToAFormatThatCannotBeWritten) {
  TPicture* p = pictureFromModel(randomModel(4, 4, 6));
  // Starts at 1 so that the 0 expected below has to be set by the export.
  int32_t ok = 1;
  exportBytes(p, RIO_FMT_EMPTY, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_IMPLEMENTED);
  EXPECT_NE(debugOut().find("Failed in tileio.cpp line "), std::string::npos);
  FreeTPicture(p);
}

TEST_F(TileIoTest, LostOutputIsReportedAtClose) {
  FILE* full = fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Each write to /dev/full fails for lack of space. Without buffering the failure happens at the
  // write itself, rather than these few bytes waiting in the stream's buffer.
  setvbuf(full, nullptr, _IONBF, 0);
  TPicture* p = pictureFromModel(randomModel(8, 8, 7));
  EXPECT_EQ(ExportTPicture(full, p, RIO_FMT_RNL, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_CLOSE);
  fclose(full);
  std::string log = debugOut();
  // rfind with position 0 can match only at the start, so this checks that the log begins with the
  // text. The count after it asks for one line for the one failure.
  EXPECT_EQ(log.rfind("Failed in tileio.cpp line ", 0), 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  FreeTPicture(p);
}

TEST_F(TileIoTest, WideRunLengthExportIsCutToTheFormatsWidth) {
  BitmapModel m(3, 40000);
  // The black run crosses the limit, so it has to be shortened and not just dropped or kept: 32000
  // to 40000 becomes 32000 to 32767, which leaves 767 pixels.
  for (uint32_t x = 32000; x < 40000; ++x) m.set(x, 1, 1);
  TPicture* p = pictureFromModel(m);
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RNL, &ok);
  ASSERT_EQ(ok, 1);
  TPicture* q = importBytes(file, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->columns, 32767u);
  EXPECT_EQ(modelFromPicture(q), corner(m, 3, 32767));
  FreeTPicture(p);
  FreeTPicture(q);
}

TEST_F(TileIoTest, ScaledImportHalvesAndDoubles) {
  BitmapModel m(21, 33);
  // A checkerboard of 4 x 4 blocks. The odd size of 21 x 33 is there to test the rounding when it
  // is halved.
  for (uint32_t y = 0; y < 21; ++y)
    for (uint32_t x = 0; x < 33; ++x) m.set(x, y, (x / 4 + y / 4) % 2);
  TPicture* p = pictureFromModel(m);
  p->columnDPI = p->rowDPI = 200;
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RNL, &ok);

  FILE* f = fileWith(file);
  // The scale is the wanted resolution over the file's: 100 / 200 gives one half here, and 400 /
  // 200 gives two further down.
  TPicture* half = ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, 100, 100, 0, 0, nullptr);
  fclose(f);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->rows, 11u);  // an odd size gives the larger half
  EXPECT_EQ(half->columns, 17u);
  EXPECT_EQ(half->columnDPI, 100.f);
  BitmapModel h = modelFromPicture(half);
  // Blocks of 4 become blocks of 2 (rows that fall together are OR-ed).
  EXPECT_EQ(h.get(0, 0), m.get(0, 0) | m.get(0, 1));
  // Column 2 of the half-size picture comes from column 4 of the source, the first of the second
  // block: (4 / 4 + 0) % 2 = 1, black. The next line checks the same downwards.
  EXPECT_EQ(h.get(2, 0), m.get(4, 0));
  EXPECT_EQ(h.get(0, 2), m.get(0, 4));
  FreeTPicture(half);

  f = fileWith(file);
  TPicture* twice = ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, 400, 400, 0, 0, nullptr);
  fclose(f);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->rows, 42u);
  EXPECT_EQ(twice->columns, 66u);
  BitmapModel t = modelFromPicture(twice);
  for (uint32_t y = 0; y < 42; ++y)
    for (uint32_t x = 0; x < 66; ++x) ASSERT_EQ(t.get(x, y), m.get(x / 2, y / 2)) << x << "," << y;
  FreeTPicture(twice);
  FreeTPicture(p);
}

TEST_F(TileIoTest, ScaledImportWithoutFileResolutionKeepsTheSize) {
  BitmapModel m = randomModel(10, 20, 8);
  Page page;
  page.columns = 20;
  page.rows = 10;
  for (uint32_t y = 0; y < 10; ++y) {
    Row r = m.runs(y);
    // A Page row holds bare start and end pairs, such as {0, 50}, so the two closing entries of
    // the model's list are dropped.
    r.resize(r.size() - 2);
    page.runs.push_back(r);
  }
  Bytes file = writePage(RIO_FMT_RNL, page);
  // Resolution fields 0 (the writer would have put 200).
  std::fill(file.begin() + 18, file.begin() + 26, 0);
  FILE* f = fileWith(file);
  // With no resolution in the file there is no ratio to scale by, so the pixels stay as they are
  // and the wanted values, rows first and then columns, become the picture's own.
  TPicture* q = ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 0, 300, 150, 0, 0, nullptr);
  fclose(f);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(modelFromPicture(q), m);
  EXPECT_EQ(q->rowDPI, 300.f);
  EXPECT_EQ(q->columnDPI, 150.f);
  FreeTPicture(q);

  f = fileWith(file);
  // The sixth argument, 0 in the other calls, is refused when it is 1: no picture, and a code of
  // its own.
  EXPECT_EQ(ImportScaleTPicture(f, 0, nullptr, nullptr, nullptr, 1, 300, 150, 0, 0, nullptr), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_IMPLEMENTED);
  fclose(f);
  EXPECT_EQ(ImportRotateTPicture(nullptr, 0), nullptr);
}

TEST_F(TileIoTest, EveryImportAllocationCanFail) {
  TPicture* p = pictureFromModel(randomModel(40, 70, 9));
  int32_t ok = 0;
  Bytes file = exportBytes(p, RIO_FMT_RNL, &ok);
  // Starts the count afresh, so that `steps` covers the import and not the export before it. The
  // loop then fails the first allocation, the second, and so on up to the last.
  heapFailAt(0);
  FreeTPicture(importBytes(file, 0));
  long steps = heapAllocationCount();
  ASSERT_GT(steps, 8);
  for (long step = 1; step <= steps; ++step) {
    heapFailAt(step);
    rastLastError = 0;
    // A non-null start value shows that the import sets the pointer even when it fails; if it did
    // not, the std::free below would be given an address that malloc never returned.
    void* userData = reinterpret_cast<void*>(1);
    FILE* f = fileWith(file);
    TPicture* q = ImportTPicture(f, 0, nullptr, nullptr, &userData, nullptr);
    fclose(f);
    // Proves that the chosen allocation was really reached, and is asked before the heap is
    // disarmed for the checks that follow.
    EXPECT_TRUE(heapFailureSeen()) << step;
    heapFailAt(0);
    // Running out of memory gives no partial picture, unlike a cancelled import or a page that
    // ends early.
    EXPECT_EQ(q, nullptr) << step;
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << step;
    std::free(userData);  // null, or the block handed out before a later failure
  }
  FreeTPicture(p);
}

TEST_F(TileIoTest, EveryExportAllocationCanFail) {
  TPicture* p = pictureFromModel(randomModel(40, 70, 10));
  int32_t ok = 0;
  heapFailAt(0);
  // This pass runs without a failure to learn the number of allocations, and must add no line to
  // debug.out for the count at the end to be right.
  exportBytes(p, RIO_FMT_RNL, &ok);
  long steps = heapAllocationCount();
  ASSERT_GE(steps, 4);
  for (long step = 1; step <= steps; ++step) {
    heapFailAt(step);
    rastLastError = 0;
    exportBytes(p, RIO_FMT_RNL, &ok);
    EXPECT_TRUE(heapFailureSeen()) << step;
    heapFailAt(0);
    EXPECT_EQ(ok, 0) << step;
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM) << step;
  }
  std::string log = debugOut();
  // Each failed export adds one line and keeps the earlier ones, so the log grows to one line per
  // step.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), steps);
  FreeTPicture(p);
}
