// Memory running out at every allocation step of writing and reading the
// tiled formats and Intergraph: each attempt either gives the normal file or
// page, or fails with -3, and gives back to the scratch heap all it took.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"
#include "korvane/rio/tests/fmt_tiled_support.h"
#include "platform/heap.h"
#include "tests/support/oom_sweep.h"

using namespace fmttest;

using testsupport::failEachAllocation;

namespace {

// Each test makes one undisturbed attempt as the reference, then has failEachAllocation repeat the
// same write or read while allocations fail, and judges every outcome by its status. An attempt
// that reports success must match the reference in full; any other must report RIO_NO_MEMORY.
// write fills `bytes` and read fills `page`, the other staying empty.
struct Attempt {
  rioStatus status = 0;  // the open's, else the first recorded error
  Bytes bytes;
  BitmapModel page{0, 0};
};

Attempt write(rioFormatId format, const BitmapModel& m) {
  Attempt a;
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  // Opening the stream may be the step that runs out of memory, so a null stream is an expected
  // outcome here.
  if (!out) {
    fclose(f);
    a.status = RIO_NO_MEMORY;
    return a;
  }
  if (RCB* rcb = rioOpenRasterWrite(out, int32_t(m.columns), int32_t(m.rows), format, &a.status,
                                    nullptr)) {
    for (uint32_t y = 0; y < m.rows; ++y) {
      std::vector<int32_t> runs = m.runs(y);
      std::memcpy(rioGetRasterSline(rcb), runs.data(), runs.size() * sizeof(int32_t));
      // The row's status is not looked at: the first error stays recorded in the RCB and is
      // fetched after the loop.
      rioWriteRasterSline(rcb);
      rioSwapRasterSlines(rcb);
    }
    a.status = rioGetRasterError(rcb);
    rioCloseRaster(rcb);
  }
  rioCloseStream(out);
  a.bytes = fileBytes(f);
  fclose(f);
  return a;
}

// The open's status, else the first error recorded while reading, and the page.
Attempt read(rioFormatId format, const Bytes& bytes) {
  const ReadResult r = readBytes(bytes, format);
  Attempt a;
  // A page read to its end gives RIO_EOP, not RIO_OK, so that is the success value for Readers.
  a.status = r.openStatus != RIO_OK ? r.openStatus : r.error;
  a.page = r.model;
  return a;
}


struct TiledOomTest : ::testing::Test {
  testsupport::ScratchHeap heap;
  // Runs even after a failed ASSERT and before `heap` is destroyed, so no failure setting outlasts
  // the test.
  void TearDown() override { heapFailAt(0); }
};

TEST_F(TiledOomTest, Writers) {
  // 1030 columns are two 512-pixel tiles and 6 pixels of a third, so partly filled tiles are
  // covered too.
  const BitmapModel m = randomModel(70, 1030, 1);
  for (rioFormatId format : {RIO_FMT_IMG3, RIO_FMT_INTERGRAPH, RIO_FMT_C4, RIO_FMT_B4}) {
    SCOPED_TRACE(format);
    const Attempt good = write(format, m);
    ASSERT_EQ(good.status, RIO_OK);
    failEachAllocation([&] { return write(format, m); },
                       [&](const Attempt& a) {
                         if (a.status == RIO_OK) {
                           EXPECT_EQ(a.bytes, good.bytes);
                         } else {
                           EXPECT_EQ(a.status, RIO_NO_MEMORY);
                         }
                       });
  }
}

TEST_F(TiledOomTest, Readers) {
  const BitmapModel m = randomModel(70, 1030, 2);
  tiledtest::ChunkedLayout layout;
  // Tiles of 256 x 32 cut the page into 5 across and 3 down, 15 in all.
  layout.tileWidth = 256;
  layout.tileHeight = 32;
  // Built before any allocation is made to fail, so only the reading is put to the test. The
  // version 2 file has G3 segments of 20, 20, 20 and 10 rows; it and the chunked file come from
  // the support builders.
  const std::pair<rioFormatId, Bytes> files[] = {
      {RIO_FMT_IMG3, write(RIO_FMT_IMG3, m).bytes},
      {RIO_FMT_IMG2, tiledtest::version2(m, 0, tiledtest::segmentsOf(2, 20))},
      {RIO_FMT_INTERGRAPH, write(RIO_FMT_INTERGRAPH, m).bytes},
      {RIO_FMT_C4, write(RIO_FMT_C4, m).bytes},
      {RIO_FMT_B4, write(RIO_FMT_B4, m).bytes},
      {RIO_FMT_CHUNKED, tiledtest::chunkedFile(m, layout)},
  };
  for (const auto& [format, file] : files) {
    SCOPED_TRACE(format);
    const Attempt good = read(format, file);
    ASSERT_EQ(good.status, RIO_EOP);
    failEachAllocation([&] { return read(format, file); },
                       [&](const Attempt& a) {
                         // The page is compared only at RIO_EOP, as a failed read may leave it
                         // partly filled.
                         if (a.status == RIO_EOP) {
                           EXPECT_EQ(a.page, good.page);
                         } else {
                           EXPECT_EQ(a.status, RIO_NO_MEMORY);
                         }
                       });
  }
}

}  // namespace
