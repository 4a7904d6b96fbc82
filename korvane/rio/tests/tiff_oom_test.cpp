// Memory running out at every allocation step of the TIFF reader, writer and
// page replacement, and of the G3, G4, run-length and run-record writers.
// Each attempt goes on writing its rows after a failure, as a careless caller
// would; it either gives the normal file or page, or fails with -3 and a
// file that does not pass as written, and gives back all it took.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "korvane/rio/tests/fmt_support.h"
#include "korvane/rio/tests/tiffbuild_support.h"
#include "platform/heap.h"
#include "tests/support/oom_sweep.h"

using namespace fmttest;

using testsupport::failEachAllocation;

namespace {

struct Attempt {
  rioStatus openStatus = 0;
  rioStatus error = 0;  // first error recorded before the close
  bool streamOk = true;
  Bytes bytes;
};

// A drawing-like page: mostly white (so the band picture takes few tiles),
// two bands of tiles deep for format 27.
BitmapModel sparsePage() {
  BitmapModel m(530, 600);
  for (uint32_t x = 0; x < 600; ++x) m.set(x, 100, 1);
  for (uint32_t y = 0; y < 530; ++y) m.set(y, y, 1);
  for (uint32_t y = 505; y < 525; ++y)
    for (uint32_t x = 500; x < 560; ++x) m.set(x, y, 1);
  return m;
}

int32_t& replacedPage() {
  static int32_t page = 0;
  return page;
}

std::string& replacedPath() {
  static std::string path;
  return path;
}

int32_t replacePage(int32_t, char** path) {
  *path = replacedPath().data();
  return replacedPage();
}

Attempt write(rioFormatId format, const BitmapModel& m, rioWritePageFunc pageFunc = nullptr) {
  Attempt a;
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  if (!out) {
    fclose(f);
    a.openStatus = RIO_NO_MEMORY;
    return a;
  }
  if (RCB* rcb = rioOpenRasterWrite(out, int32_t(m.columns), int32_t(m.rows), format,
                                    &a.openStatus, pageFunc)) {
    for (uint32_t y = 0; y < m.rows; ++y) {
      std::vector<int32_t> runs = m.runs(y);
      std::memcpy(rioGetRasterSline(rcb), runs.data(), runs.size() * sizeof(int32_t));
      rioWriteRasterSline(rcb);
      rioSwapRasterSlines(rcb);
    }
    a.error = rioGetRasterError(rcb);
    rioCloseRaster(rcb);
  }
  a.streamOk = rioCloseStream(out) == 1;
  a.bytes = fileBytes(f);
  fclose(f);
  return a;
}


// A write either made the normal file or failed with -3 in a way the caller
// sees: at the open, at a row with a close that does not pass the file, or
// at the close.
void expectWrittenOrRefused(const Attempt& a, const Attempt& good) {
  if (a.openStatus != RIO_OK) {
    EXPECT_EQ(a.openStatus, RIO_NO_MEMORY);
  } else if (a.error != RIO_OK) {
    EXPECT_EQ(a.error, RIO_NO_MEMORY);
    EXPECT_FALSE(a.streamOk);
  } else if (a.streamOk) {
    EXPECT_EQ(a.bytes, good.bytes);
  }  // else the close failed (the pages after a replaced one) and said so
}

struct TiffOomTest : ::testing::Test {
  testsupport::ScratchHeap heap;
  void TearDown() override { heapFailAt(0); }
};

}  // namespace

TEST_F(TiffOomTest, Writers) {
  const BitmapModel m = sparsePage();
  for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_OPT, RIO_FMT_TIFF_UNCOMPRESSED, RIO_FMT_TIFF_G3,
                             RIO_FMT_TIFF_TILED, RIO_FMT_G3, RIO_FMT_G4, RIO_FMT_RNL,
                             RIO_FMT_RUNRECORD}) {
    SCOPED_TRACE(format);
    const Attempt good = write(format, m);
    ASSERT_EQ(good.error, RIO_OK);
    ASSERT_TRUE(good.streamOk);
    failEachAllocation([&] { return write(format, m); },
                       [&](const Attempt& a) { expectWrittenOrRefused(a, good); });
  }
}

TEST_F(TiffOomTest, Reader) {
  const BitmapModel m = sparsePage();
  for (rioFormatId format : {RIO_FMT_TIFF, RIO_FMT_OPT, RIO_FMT_TIFF_UNCOMPRESSED, RIO_FMT_TIFF_G3,
                             RIO_FMT_TIFF_TILED}) {
    SCOPED_TRACE(format);
    const Bytes file = write(format, m).bytes;
    ASSERT_TRUE(readBytes(file, RIO_FMT_TIFF).model == m);
    failEachAllocation([&] { return readBytes(file, RIO_FMT_TIFF); },
                       [&](const ReadResult& a) {
                         if (a.openStatus != RIO_OK) {
                           EXPECT_EQ(a.openStatus, RIO_NO_MEMORY);
                         } else if (a.error != RIO_EOP) {
                           EXPECT_EQ(a.error, RIO_NO_MEMORY);
                         } else {
                           EXPECT_TRUE(a.model == m);
                         }
                       });
  }
}

TEST_F(TiffOomTest, PageReplacement) {
  BitmapModel replacement(40, 70);
  for (uint32_t x = 3; x < 60; ++x) replacement.set(x, 7, 1);
  // Three small pages: one is copied before the new page, one after it.
  tiffbuild::TiffBuilder t;
  for (int page = 0; page < 3; ++page) {
    tiffbuild::stripPage(t, 16, 2, 0, {{0xF0, 0x0F, uint8_t(page), 0x0F}});
    t.text(269, "old document");
    t.page();
  }
  const Bytes old = t.bytes();
  ::mkdir(KORVANE_TEST_TMP, 0755);
  replacedPath() = std::string(KORVANE_TEST_TMP) + "/oom_old_" + std::to_string(getpid()) + ".tif";
  FILE* f = std::fopen(replacedPath().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(old.data(), 1, old.size(), f);
  std::fclose(f);
  replacedPage() = 2;
  const Attempt good = write(RIO_FMT_OPT, replacement, replacePage);
  ASSERT_EQ(good.error, RIO_OK);
  failEachAllocation([&] { return write(RIO_FMT_OPT, replacement, replacePage); },
                     [&](const Attempt& a) { expectWrittenOrRefused(a, good); });
  std::remove(replacedPath().c_str());
}
