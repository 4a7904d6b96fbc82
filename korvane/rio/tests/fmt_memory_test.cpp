// Every driver of the plotter, printer and bi-level formats when the heap runs
// out at each of its allocations in turn: the open or the row reports -3 (or
// the step happens not to need the failed block), and nothing stays on the heap.
#include <gtest/gtest.h>

#include "korvane/rio/rioformat.h"
#include "korvane/rio/tests/fmt_support.h"
#include "platform/heap.h"

using namespace fmttest;

namespace {

struct WriterMemoryTest : ::testing::TestWithParam<rioFormatId> {
  testsupport::ScratchHeap heap;
  void TearDown() override { heapFailAt(0); }
};
struct ReaderMemoryTest : WriterMemoryTest {};

TEST_P(WriterMemoryTest, EveryAllocationFailingInTurn) {
  BitmapModel m = randomModel(20, 70, 1);
  heapFailAt(0);
  WriteResult whole = writeModel(GetParam(), m, 300, 300);
  ASSERT_EQ(whole.openStatus, RIO_OK);
  long steps = heapAllocationCount();
  for (long n = 1; n <= steps; ++n) {
    heapFailAt(n);
    WriteResult w = writeModel(GetParam(), m, 300, 300);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_TRUE(seen) << n;
    if (w.openStatus != RIO_OK)
      EXPECT_TRUE(w.openStatus == RIO_NO_MEMORY || w.openStatus == RIO_BAD_STREAM) << n;
    else
      EXPECT_EQ(w.bytes, whole.bytes) << n;
  }
}

// A small file of the format: written by us, or for the read-only fixed page
// a large page cut short after its first rows.
Bytes sampleFile(rioFormatId f, BitmapModel* m) {
  if (f != RIO_FMT_FIXEDPAGE) {
    *m = randomModel(20, 70, 2);
    return writeModel(f, *m, 300, 300).bytes;
  }
  Bytes file(869, 0);
  file[0] = 0x12;
  file[839] = file[840] = 0xFF;
  file.insert(file.end(), 872 * 2, 0x5A);
  *m = BitmapModel(0, 0);
  return file;
}

TEST_P(ReaderMemoryTest, EveryAllocationFailingInTurn) {
  BitmapModel m(0, 0);
  Bytes file = sampleFile(GetParam(), &m);
  heapFailAt(0);
  ReadResult whole = readBytes(file, RIO_FORMAT_DETECT, int32_t(m.rows));
  ASSERT_EQ(whole.openStatus, RIO_OK);
  if (m.rows) {
    ASSERT_EQ(whole.model, m);
  }
  long steps = heapAllocationCount();
  for (long n = 1; n <= steps; ++n) {
    heapFailAt(n);
    ReadResult r = readBytes(file, RIO_FORMAT_DETECT, int32_t(m.rows));
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_TRUE(seen) << n;
    if (r.openStatus == RIO_OK) {
      EXPECT_EQ(r.rowsDelivered, whole.rowsDelivered) << n;
      EXPECT_EQ(r.model, whole.model) << n;
    } else {
      EXPECT_TRUE(r.openStatus == RIO_NO_MEMORY || r.openStatus == RIO_BAD_STREAM) << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, WriterMemoryTest,
                         ::testing::Values(RIO_FMT_JDL, RIO_FMT_CRF, RIO_FMT_DI, RIO_FMT_PCL,
                                           RIO_FMT_VBF, RIO_FMT_PCX, RIO_FMT_RLE, RIO_FMT_JD4,
                                           RIO_FMT_HPGL, RIO_FMT_TAGGED));
INSTANTIATE_TEST_SUITE_P(Formats, ReaderMemoryTest,
                         ::testing::Values(RIO_FMT_DI, RIO_FMT_PCX, RIO_FMT_FIXEDPAGE,
                                           RIO_FMT_TAGGED));

}  // namespace
