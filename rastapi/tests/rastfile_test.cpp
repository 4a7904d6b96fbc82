// The image API's file calls over the run-record, maker's run-length and G4
// formats: round trips, windows, scaled import, header reads without rows,
// and the codes of bad files, cancelled transfers and failed writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "rastapi/rastapi.h"
#include "korvane/rio/tests/rio_test_support.h"
#include "korvane/tests/picture_helpers.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

using namespace testsupport;
using namespace riotest;

namespace {

// Each test runs in a folder of its own: a failed export appends to debug.out.
class RastFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(KORVANE_TEST_TMP);
    std::string pattern = std::string(KORVANE_TEST_TMP) + "/rastfileXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    rastLastError = RAST_OK;
    std::mt19937 rng(21);
    model.fillRandom(rng);
    picture.reset(pictureFromModel(model));
    rastSetImageDPI(picture.get(), 400, 200);
  }
  void TearDown() override {
    heapFailAt(0);
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  ScratchHeap heap;
  std::filesystem::path dir_, previous_;
  BitmapModel model{75, 130};
  Picture picture;
};

// The maker's formats are detected from their header and carry the size and
// resolution; the run-record format is named, has no header, and reads as the
// largest page it allows, of which the rows written are the top-left corner.
struct FormatCase {
  rioFormatId format;
  rioFormatId readAs;
  uint32_t rows, columns;
};
constexpr FormatCase kFormats[] = {{1, 1, 32767, 32767}, {3, 0, 75, 130}, {5, 0, 75, 130}};

int gRows = 0;
int32_t countRows(int32_t total, int32_t done) {
  gRows = done;
  return total > 0 ? 1 : 0;
}
int32_t cancelAtThird(int32_t, int32_t done) { return done < 3 ? 1 : 0; }

BitmapModel topLeft(const TPicture* p, uint32_t rows, uint32_t columns) {
  BitmapModel m(rows, columns);
  std::vector<int32_t> runs(size_t(p->columns) + 8);
  for (uint32_t y = 0; y < rows; ++y) {
    GetSlineTPicture(p, y, runs.data(), 0, columns - 1, nullptr);
    for (size_t i = 0; runs[i] != -1; i += 2)
      for (int32_t x = runs[i]; x < runs[i + 1]; ++x) m.set(uint32_t(x), y, 1);
  }
  return m;
}

TEST_F(RastFile, RoundTripsAndHeaders) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.format);
    FILE* f = tmpfile();
    ASSERT_EQ(rastExportImage(f, picture.get(), c.format, nullptr, countRows, nullptr), 1);
    EXPECT_EQ(gRows, 75);
    rewind(f);

    rioFormatId read = -1;
    double rows = 0, columns = 0, columnDPI = 0, rowDPI = 0;
    int32_t status = 99;
    rastLastError = RAST_OK;
    ASSERT_EQ(rastReadHeaderFromImageFile(f, c.readAs, &read, &rows, &columns, &columnDPI,
                                          &rowDPI, &status),
              1);
    EXPECT_EQ(rastLastError, RAST_OK);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read, c.format);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(columns, c.columns);
    if (c.format != 1) {
      EXPECT_EQ(columnDPI, 200);
      EXPECT_EQ(rowDPI, 400);
    }
    // The stream stays the caller's, open, and reads again from the start.
    rewind(f);
    read = -1;
    TPicture* back = rastImportImage(f, c.readAs, nullptr, &read, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(read, c.format);
    EXPECT_EQ(back->rows, c.rows);
    EXPECT_EQ(topLeft(back, 75, 130), model);
    if (c.format != 1) {
      EXPECT_EQ(back->rowDPI, 400.f);
    } else {
      EXPECT_EQ(rastLastError, RAST_ERR_SIZE);  // the page ended early
    }
    rastFreeImage(back);
    fclose(f);
  }
}

TEST_F(RastFile, Windows) {
  const G_EXTENTS window{10.9, 5.2, 49.7, 29};
  for (int32_t origin : {0, 1}) {
    SCOPED_TRACE(origin);
    FILE* f = tmpfile();
    ASSERT_EQ(rastExportImageWindow(f, picture.get(), 5, nullptr, nullptr, nullptr, &window, origin), 1);
    rewind(f);
    TPicture* back = rastImportImage(f, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(back, nullptr);
    const uint32_t x0 = origin ? 0 : 10, y0 = origin ? 0 : 5;
    ASSERT_EQ(back->rows, 30 - y0);
    ASSERT_EQ(back->columns, 50 - x0);
    BitmapModel expect(30 - y0, 50 - x0);
    for (uint32_t y = 5; y <= 29; ++y)
      for (uint32_t x = 10; x <= 49; ++x) expect.set(x - x0, y - y0, model.get(x, y));
    EXPECT_EQ(modelFromPicture(back), expect);
    rastFreeImage(back);
    fclose(f);
  }
  // The window may end on the last row and column.
  FILE* f = tmpfile();
  const G_EXTENTS all{0, 0, 129, 74};
  EXPECT_EQ(rastExportImageWindow(f, picture.get(), 3, nullptr, nullptr, nullptr, &all, 0), 1);
  fclose(f);
}

// The picture (400 dpi rows, 200 dpi columns) read at 200 and 100 dpi: half
// in each direction, 38 rows (37.5 taken up) and 65 columns. Rows: with a
// step of one half, target row 0 gathers file rows 0 to 2 and row t the rows
// 2t + 1 and 2t + 2; row 37 stays white. Columns: each run (s, e) becomes
// (s div 2, e div 2), and a run left empty by that keeps its one column.
BitmapModel halvedOnImport(const BitmapModel& m) {
  BitmapModel out(38, 65);
  for (uint32_t y = 0; y < m.rows; ++y) {
    const uint32_t t = y <= 2 ? 0 : (y - 1) / 2;
    for (uint32_t x = 0; x < m.columns;) {
      if (!m.get(x, y)) {
        ++x;
        continue;
      }
      uint32_t e = x;
      while (e < m.columns && m.get(e, y)) ++e;
      for (uint32_t q = x / 2; q < std::max(e / 2, x / 2 + 1); ++q) out.set(q, t, 1);
      x = e;
    }
  }
  return out;
}

TEST_F(RastFile, ScaledImport) {
  FILE* f = tmpfile();
  ASSERT_EQ(rastExportImage(f, picture.get(), 5, nullptr, nullptr, nullptr), 1);
  rewind(f);
  TPicture* half = rastImportScaleImage(f, 0, nullptr, nullptr, nullptr, 200, 100, nullptr);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->rowDPI, 200.f);
  EXPECT_EQ(half->columnDPI, 100.f);
  EXPECT_EQ(modelFromPicture(half), halvedOnImport(model));
  rastFreeImage(half);
  fclose(f);
}

TEST_F(RastFile, BadFilesAndFailedTransfers) {
  // No known format: the header read answers status 11 and leaves the error word.
  FILE* junk = fileWith({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  double rows, columns, columnDPI, rowDPI;
  int32_t status = 0;
  EXPECT_EQ(rastReadHeaderFromImageFile(junk, 0, nullptr, &rows, &columns, &columnDPI, &rowDPI,
                                        &status),
            0);
  EXPECT_EQ(status, 11);
  EXPECT_EQ(rastLastError, RAST_OK);
  rewind(junk);
  EXPECT_EQ(rastImportImage(junk, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_NOT_RASTER);
  fclose(junk);

  // A page cut short: the rows read so far, with the file error's code.
  FILE* f = tmpfile();
  ASSERT_EQ(rastExportImage(f, picture.get(), 5, nullptr, nullptr, nullptr), 1);
  Bytes whole = fileBytes(f);
  fclose(f);
  whole.resize(whole.size() / 2);
  FILE* cut = fileWith(whole);
  rastLastError = RAST_OK;
  TPicture* part = rastImportImage(cut, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_IO);  // the file ended inside the page
  ASSERT_NE(part, nullptr);
  rastFreeImage(part);
  fclose(cut);

  // A stream that cannot be read for the header: memory for the file-layer stream.
  FILE* g = tmpfile();
  ASSERT_EQ(rastExportImage(g, picture.get(), 3, nullptr, nullptr, nullptr), 1);
  rewind(g);
  heapFailAt(1);
  rastLastError = RAST_OK;
  EXPECT_EQ(rastReadHeaderFromImageFile(g, 0, nullptr, &rows, &columns, &columnDPI, &rowDPI,
                                        &status),
            0);
  heapFailAt(0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);

  // Cancelled by the progress callback: code 20 both ways.
  rewind(g);
  rastLastError = RAST_OK;
  TPicture* partial = rastImportImage(g, 0, cancelAtThird, nullptr, nullptr, nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_CANCELLED);
  ASSERT_NE(partial, nullptr);  // the rows read before the answer, the rest white
  BitmapModel firstThree(75, 130);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 130; ++x) firstThree.set(x, y, model.get(x, y));
  EXPECT_EQ(topLeft(partial, 75, 130), firstThree);
  rastFreeImage(partial);
  fclose(g);
  FILE* out = tmpfile();
  rastLastError = RAST_OK;
  EXPECT_EQ(rastExportImage(out, picture.get(), 5, nullptr, cancelAtThird, nullptr), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_CANCELLED);
  fclose(out);

  // A stream that refuses writes.
  const std::string path = (dir_ / "readonly").string();
  FILE* make = fopen(path.c_str(), "w");
  fclose(make);
  FILE* readOnly = fopen(path.c_str(), "r");
  rastLastError = RAST_OK;
  EXPECT_EQ(rastExportImage(readOnly, picture.get(), 3, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(rastLastError, RAST_ERR_CLOSE);
  fclose(readOnly);
}

}  // namespace
