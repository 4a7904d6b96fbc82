// Picture import of pages whose header claims more than the file holds: the
// picture's memory follows the rows that arrive, so a small file declaring a
// huge page ends in the reader's status without a large allocation, while a
// page of honest size beyond the up-front bound still arrives whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "korvane/rasterror.h"
#include "korvane/rio/tests/fmt_support.h"
#include "korvane/rio/tileio.h"
#include "korvane/rowaccess.h"
#include "platform/heap.h"

using namespace fmttest;
using testsupport::ScratchHeap;

namespace {

// Larger than any block an honest import of these pages takes (the up-front
// directory is 8 MB), smaller than the directory a 65 536-square page needs.
constexpr size_t kHeapLimit = size_t(16) << 20;

struct LimitedHeap {
  LimitedHeap() { heapRefuseAbove(kHeapLimit); }
  ~LimitedHeap() { heapRefuseAbove(SIZE_MAX); }
};

void put16le(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

TPicture* importBytes(const Bytes& b, rastProgressFunc progress = nullptr) {
  FILE* f = fileWith(b);
  void* userData = nullptr;
  TPicture* p = ImportTPicture(f, 0, progress, nullptr, &userData, nullptr);
  std::free(userData);
  fclose(f);
  return p;
}

// A page of ours with its header's size replaced.
struct Case {
  const char* name;
  rioFormatId format;
  size_t columnsAt, rowsAt;  // little-endian 16-bit fields
  uint32_t value;
  size_t rowBytesAt;  // a row length that must agree with the columns, 0 for none
  uint32_t rowBytes;
};

int32_t stopAfter100(int32_t, int32_t done) { return done < 100; }

}  // namespace

TEST(ImportDeclaredSize, SmallFileClaimingTheFormatsLargestPage) {
  ScratchHeap heap;
  const Case cases[] = {
      {"PCX window to 65535", RIO_FMT_PCX, 8, 10, 0xFFFF, 66, 8192},
      {"Intergraph 65535 square", RIO_FMT_INTERGRAPH, 184, 188, 0xFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    WriteResult w = writeModel(c.format, randomModel(12, 40, 7), 200, 200);
    ASSERT_EQ(w.error, 0) << c.name;
    Bytes file = w.bytes;
    put16le(file, c.columnsAt, c.value);
    put16le(file, c.rowsAt, c.value);
    if (c.rowBytesAt != 0) put16le(file, c.rowBytesAt, c.rowBytes);
    LimitedHeap limit;
    rastLastError = 0;
    TPicture* p = importBytes(file);
    EXPECT_NE(rastLastError, RAST_ERR_NOMEM) << c.name;
    EXPECT_NE(rastLastError, 0) << c.name;  // the data ends long before the page
    ASSERT_NE(p, nullptr) << c.name;
    // The picture holds the rows the file delivered, not the page claimed.
    EXPECT_LT(p->rows, 64u) << c.name;
    EXPECT_GE(p->columns, 65535u) << c.name;
    FreeTPicture(p);
  }
}

TEST(ImportDeclaredSize, PageBeyondTheUpFrontBoundArrivesWhole) {
  ScratchHeap heap;
  // 40 000 rows of the format's widest, 32 767 columns, are over 2^20
  // tiles: the picture grows while rows arrive.
  constexpr uint32_t kRows = 40000, kColumns = 32767;
  TPicture* page = AllocTPicture(kRows, kColumns);
  ASSERT_NE(page, nullptr);
  const uint32_t marks[][2] = {{0, 0}, {31, 17}, {16000, 20000}, {32800, 5}, {39999, 32766}};
  for (const auto& m : marks) {
    int32_t runs[] = {int32_t(m[1]), int32_t(m[1]) + 1, -1, -1};
    ASSERT_TRUE(PutSlineTPicture(page, m[0], runs, 1));
  }
  FILE* out = tmpfile();
  ASSERT_EQ(ExportTPicture(out, page, RIO_FMT_RNL, nullptr, nullptr, nullptr), 1);
  const Bytes file = fileBytes(out);
  fclose(out);

  LimitedHeap limit;
  rastLastError = 0;
  TPicture* p = importBytes(file);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(rastLastError, 0);
  EXPECT_EQ(p->rows, kRows);
  EXPECT_EQ(p->columns, kColumns);
  std::vector<int32_t> got(64), want(64);
  for (uint32_t row = 0; row < kRows; ++row) {
    GetSlineTPicture(p, row, got.data(), 0, kColumns - 1, nullptr);
    GetSlineTPicture(page, row, want.data(), 0, kColumns - 1, nullptr);
    ASSERT_EQ(got, want) << row;
  }
  FreeTPicture(p);

  // Cancelled after 100 rows, the picture keeps those rows only.
  rastLastError = 0;
  p = importBytes(file, stopAfter100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(rastLastError, RAST_ERR_CANCELLED);
  EXPECT_EQ(p->rows, 100u);
  EXPECT_EQ(p->columns, kColumns);
  for (uint32_t row = 0; row < 100; ++row) {
    GetSlineTPicture(p, row, got.data(), 0, kColumns - 1, nullptr);
    GetSlineTPicture(page, row, want.data(), 0, kColumns - 1, nullptr);
    ASSERT_EQ(got, want) << row;
  }
  FreeTPicture(p);
  FreeTPicture(page);
}
