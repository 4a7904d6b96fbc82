// Every failure is reported once: a function whose callee already reported
// does not report again, and the pool record's failure is left to the
// pool's caller. The report hook is counted by wrapping it at link time.
#include <gtest/gtest.h>

#include <vector>

#include "korvane/pixaddr.h"
#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/tests/picture_helpers.h"
#include "platform/heap.h"
#include "tests/support/bitmap_model.h"

namespace {

std::vector<rastErrorCode> gReports;

}  // namespace

// The linker sends every call of the hook from the toolkit here.
extern "C" void __real__Z15rastReportErroriPKc(rastErrorCode code, const char* name);
extern "C" void __wrap__Z15rastReportErroriPKc(rastErrorCode code, const char* name) {
  gReports.push_back(code);
  __real__Z15rastReportErroriPKc(code, name);
}

namespace {

using testsupport::Picture;

struct Reports : ::testing::Test {
  void SetUp() override {
    gReports.clear();
    rastLastError = RAST_OK;
  }
  void TearDown() override { heapFailAt(0); }
  testsupport::ScratchHeap heap;
};

TEST_F(Reports, PoolRecordFailureReportsNothing) {
  heapFailAt(2);  // the heap is made, its first block (the record) fails
  EXPECT_EQ(AllocPool(64, "pool"), nullptr);
  heapFailAt(0);
  EXPECT_TRUE(gReports.empty());
  EXPECT_EQ(rastLastError, RAST_OK);

  heapFailAt(1);  // no heap: reported once by the heap's maker
  EXPECT_EQ(AllocPool(64, "pool"), nullptr);
  heapFailAt(0);
  EXPECT_EQ(gReports, std::vector<rastErrorCode>{RAST_ERR_NOMEM});
  EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
}

TEST_F(Reports, PixelSettersLeaveTheTileFailureToTheTileAllocator) {
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    Picture p(AllocTPicture(40, 40));
    gReports.clear();
    rastLastError = RAST_OK;
    heapFailAt(1);
    const G_POINT point{33, 5};
    const TPixelAddress address{1, 0, 5, 0x40000000u};
    const int32_t result =
        form == 0 ? SetPixelTPicture(p.get(), &point, 1) : SetPixelAtAddress(p.get(), address, 1);
    heapFailAt(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gReports, std::vector<rastErrorCode>{RAST_ERR_NOMEM});
    EXPECT_EQ(rastLastError, RAST_ERR_NOMEM);
    EXPECT_EQ(*tpictureWord(p.get(), 0, 1), TILE_WHITE);
  }
}

}  // namespace
