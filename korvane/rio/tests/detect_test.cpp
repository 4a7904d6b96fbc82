// Detection of the format by the first five bytes, through the frame's open.
#include "korvane/rio/tests/rio_test_support.h"

using namespace riotest;
using testsupport::ScratchHeap;

namespace {

// Runs format detection on files that hold only a few leading bytes and gathers what it leaves
// behind. The detect helper opens a stream over such a file, attaches it to a fresh RCB and
// returns the format, the status, the error recorded in the RCB and its count of kept bytes. The
// tests compare these for known and unknown headers, short input and a failed allocation, and last
// go through the normal open.
struct Detected {
  rioFormatId id;
  rioStatus status;
  rioStatus recorded;
  uint64_t kept;
};

Detected detect(const Bytes& first) {
  FILE* f = fileWith(first);
  rioStream* in = rioOpenStream(f, "r");
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  rcb->input = in;
  int32_t status = 0;
  Detected d{};
  d.id = rioDetectFormat(rcb, &status);
  d.status = status;
  d.recorded = rcb->firstError;
  d.kept = rcb->detectCount;
  // Released in the reverse order of creation: the RCB refers to the stream, and the stream to the
  // file.
  rioFreeRCB(rcb);
  rioCloseStream(in);
  fclose(f);
  return d;
}

}  // namespace

class DetectTest : public ::testing::Test {
 protected:
  ScratchHeap heap;
};

TEST_F(DetectTest, EveryMagicGivesItsFormat) {
  const struct {
    Bytes first;
    rioFormatId id;
  } cases[] = {
      {{'I', 'I', 42, 0, 8}, 10},
      {{'M', 'M', 0, 42, 0}, 10},
      {{'D', 'I', 1, 2, 3}, 13},
      {{'s', 'r', 'c', 'd', 'o'}, 6},
      {{'V', 'Y', 'R', ' ', 0}, 3},
      {{'V', 'Y', 'R', ' ', 1}, 4},
      {{'V', 'Y', 'R', ' ', 2}, 5},
      {{'N', 'S', 'C', 0, 1}, 4},
      {{'N', 'S', 'C', ' ', 0}, 3},
      {{'V', 'Y', 'R', 0, 2}, 5},
      {{0x9B, 'N', 0, 0, 0}, 34},
      {{0x9B, 'R', 0, 0, 0}, 34},
      {{0x9B, 0x5C, 0, 0, 0}, 34},
      {{0x9B, 0x5F, 0, 0, 0}, 34},
      {{'x', 'H', 'M', '_', 0}, 35},
      {{0, 0, 0, 0, 0x55}, 32},
      {{0x80, 0, 0, 0, 1}, 32},
      {{0x0A, 'I', 'I', 0, 0}, 20},
      {{0x02, 1, 1, 1, 1}, 25},
      {{0x03, 1, 1, 1, 1}, 26},
      {{0x12, 1, 1, 1, 1}, 30},
      {{0x08, 0x00, 1, 1, 1}, 31},
      {{0x08, 0x09, 1, 1, 1}, 31},
  };
  for (const auto& c : cases) {
    // Three more bytes follow the magic, so a kept count of 5 shows that detection holds on to its
    // five bytes and no more.
    Detected d = detect(c.first + Bytes{7, 7, 7});
    EXPECT_EQ(d.id, c.id) << int(c.first[0]) << " " << int(c.first[1]);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.recorded, 0);
    EXPECT_EQ(d.kept, 5u);
  }
}

TEST_F(DetectTest, UnknownHeadersAreRefused) {
  const Bytes cases[] = {
      {'V', 'Y', 'R', ' ', 3},     // maker's header, unknown subtype: no later test
      {'N', 'S', 'C', 0, 9},
      {0x08, 0x05, 1, 1, 1},
      {0x9B, 'A', 1, 1, 1},
      {'H', 'e', 'l', 'l', 'o'},
      {0x01, 0, 0, 0, 0},
  };
  for (const Bytes& c : cases) {
    Detected d = detect(c);
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.status, RIO_UNKNOWN_FORMAT);
    EXPECT_EQ(d.recorded, RIO_UNKNOWN_FORMAT);
  }
  // "VYR" followed by a letter is no maker's header and goes on to later tests.
  EXPECT_EQ(detect({'V', 'Y', 'R', 'X', 0}).status, RIO_UNKNOWN_FORMAT);
  EXPECT_EQ(detect({0, 'Y', 'R', 'X', 0}).id, 0) << "not all zero";
}

TEST_F(DetectTest, ShortInputAndNoMemory) {
  // Four bytes are still one too few, whatever they contain: the result is a read error and not an
  // unknown format.
  for (size_t n = 0; n < 5; ++n) {
    Detected d = detect(Bytes(n, 'I'));
    EXPECT_EQ(d.id, 0);
    EXPECT_EQ(d.status, RIO_IO_ERROR);
    EXPECT_EQ(d.recorded, RIO_IO_ERROR);
  }
  FILE* f = fileWith({'I', 'I', 0, 0, 0});
  rioStream* in = rioOpenStream(f, "r");
  rioStatus st;
  RCB* rcb = rioAllocRCB(&st);
  rcb->input = in;
  int32_t status = 0;
  // Armed only after the stream and the RCB exist, so that the failure hits the first allocation
  // made by detection itself.
  heapFailAt(1);
  EXPECT_EQ(rioDetectFormat(rcb, &status), 0);
  // Turned off again before the clean-up and the checks.
  heapFailAt(0);
  EXPECT_EQ(status, RIO_NO_MEMORY);
  EXPECT_EQ(rcb->firstError, RIO_NO_MEMORY);
  EXPECT_EQ(rioStreamTell(in), 0);  // nothing was read
  rioFreeRCB(rcb);
  rioCloseStream(in);
  fclose(f);
}

TEST_F(DetectTest, OpenWithDetectionReportsItsStatus) {
  // Format 0 asks the open to detect, and its status must be the one detection gave.
  EXPECT_EQ(readPage({}, 0).openStatus, RIO_IO_ERROR);
  EXPECT_EQ(readPage({1, 2, 3, 4}, 0).openStatus, RIO_IO_ERROR);
  EXPECT_EQ(readPage({'Z', 'Z', 'Z', 'Z', 'Z'}, 0).openStatus, RIO_UNKNOWN_FORMAT);
}
