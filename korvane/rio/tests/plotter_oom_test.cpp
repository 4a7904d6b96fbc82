// Memory running out at every allocation step of writing (CALS, run-length
// formats, RTL, NovaJET, PostScript) and reading (CALS, run-length formats):
// each attempt either gives the normal file or fails with -3, and gives back
// to the scratch heap all it took.
#include "korvane/rio/tests/plotter_support.h"
#include "tests/support/oom_sweep.h"

using namespace riotest;
using namespace plottertest;
using testsupport::ScratchHeap;

using testsupport::failEachAllocation;

namespace {

// The result of one whole write or read. write() fills bytes and read() fills page, so a check
// looks only at the one its direction sets.
struct Attempt {
  rioStatus status = 0;  // the open's, else the first recorded error
  Bytes bytes;
  Page page;
};

Attempt write(rioFormatId format, const Page& p) {
  Attempt a;
  FILE* f = tmpfile();
  rioStream* out = rioOpenStream(f, "w");
  if (!out) {
    fclose(f);
    // rioOpenStream reports failure only by a null stream, so the status is set here for the
    // checks to see it like a failure further on.
    a.status = RIO_NO_MEMORY;
    return a;
  }
  RCB* rcb = rioOpenRasterWrite(out, p.columns, p.rows, format, &a.status, nullptr);
  if (rcb) {
    rioSetRasterColumnDPI(rcb, p.columnDpi);
    rioSetRasterRowDPI(rcb, p.rowDpi);
    // The loop does not stop at a failed row: the remaining calls run on a raster that already
    // holds an error, and must cope with it.
    for (const Row& r : p.runs) {
      putRow(rcb, r);
      rioWriteRasterSline(rcb);
      rioSwapRasterSlines(rcb);
    }
    a.status = rioGetRasterError(rcb);
    rioCloseRaster(rcb);
  }
  rioCloseStream(out);
  // The bytes are taken after the raster and the stream are closed, when the output is complete; f
  // itself stays open until the fclose below.
  a.bytes = fileBytes(f);
  fclose(f);
  return a;
}

Attempt read(rioFormatId format, const Bytes& bytes) {
  Attempt a;
  FILE* f = fileWith(bytes);
  rioStream* in = rioOpenStream(f, "r");
  if (!in) {
    fclose(f);
    a.status = RIO_NO_MEMORY;
    return a;
  }
  if (RCB* rcb = rioOpenRasterRead(in, format, &a.status, nullptr)) {
    // A null row means either the end of the page or a failure; the status read after the loop
    // tells which.
    while (const int32_t* s = rioReadRasterSline(rcb)) {
      a.page.runs.push_back(rowOf(s));
      rioSwapRasterSlines(rcb);
    }
    a.status = rioGetRasterError(rcb);
    // The user data is the caller's to free, and has to be fetched while rcb is still open.
    // Freeing null does nothing.
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  rioCloseStream(in);
  fclose(f);
  return a;
}


class PlotterOomTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
  // Takes back any failure still set, even when an assertion ended the test early, and runs before
  // the heap member is destroyed.
  void TearDown() override { heapFailAt(0); }
};

}  // namespace

TEST_F(PlotterOomTest, Writers) {
  const Page p = pageOf(randomModel(9, 40, 3), 300);
  for (rioFormatId format : {RIO_FMT_CALS, RIO_FMT_RLC, RIO_FMT_OCE, RIO_FMT_GRAPHTEC, RIO_FMT_RTL,
                             RIO_FMT_NVJ, RIO_FMT_PS}) {
    SCOPED_TRACE(format);
    // The reference is made before any allocation is made to fail. A later attempt that reports
    // RIO_OK must match it byte for byte, so a truncated file cannot pass as a success.
    const Attempt good = write(format, p);
    ASSERT_EQ(good.status, RIO_OK);
    failEachAllocation([&] { return write(format, p); },
                       [&](const Attempt& a) {
                         if (a.status == RIO_OK) {
                           EXPECT_EQ(a.bytes, good.bytes);
                         } else {
                           EXPECT_EQ(a.status, RIO_NO_MEMORY);
                         }
                       });
  }
}

TEST_F(PlotterOomTest, Readers) {
  const Page p = pageOf(randomModel(9, 40, 4), 300);
  for (rioFormatId format : {RIO_FMT_CALS, RIO_FMT_RLC, RIO_FMT_OCE, RIO_FMT_GRAPHTEC}) {
    SCOPED_TRACE(format);
    const Bytes file = writePage(format, p);
    failEachAllocation([&] { return read(format, file); },
                       [&](const Attempt& a) {
                         // A complete read ends with RIO_EOP, not RIO_OK. An attempt that stopped
                         // with RIO_OK would land in the other branch and fail the test.
                         if (a.status == RIO_EOP) {
                           EXPECT_EQ(a.page.runs, p.runs);
                         } else {
                           EXPECT_EQ(a.status, RIO_NO_MEMORY);
                         }
                       });
  }
}
