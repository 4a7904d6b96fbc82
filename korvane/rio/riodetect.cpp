// Detection of a raster file's format from its first five bytes, which stay
// in the RCB for the chosen driver's header reader.
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

namespace {

// Matches the start of the input against known signatures. rioDetectFormat reads the bytes into a
// block the RCB owns, and formatOf tests them in a fixed order, from letter codes down to single
// leading bytes. A result of 0 means failure, with the status recorded in the RCB and handed to
// the caller.
constexpr int kDetectBytes = 5;

rioFormatId formatOf(const uint8_t* b, rioStatus* status) {
  auto starts = [b](const char* text) { return std::memcmp(b, text, std::strlen(text)) == 0; };
  if (starts("II") || starts("MM")) return RIO_FMT_TIFF;
  if (starts("DI")) return RIO_FMT_DI;
  if (starts("srcd")) return RIO_FMT_CALS;
  if ((starts("VYR") || starts("NSC")) && (b[3] == ' ' || b[3] == 0)) {
    // The fifth byte picks the coding; another value fails at once and does not fall through to
    // the later tests.
    switch (b[4]) {
      case 0: return RIO_FMT_RNL;
      case 1: return RIO_FMT_G3;
      case 2: return RIO_FMT_G4;
      default: *status = RIO_UNKNOWN_FORMAT; return 0;
    }
  }
  if (b[0] == 0x9B && (b[1] == 'N' || b[1] == 'R' || (b[1] >= 0x5C && b[1] <= 0x5F)))
    return RIO_FMT_TAGGED;
  if (std::memcmp(b + 1, "HM_", 3) == 0) return RIO_FMT_CHUNKED;
  // Assembled low byte first, so the bytes 80 00 00 00 give 128.
  uint32_t le = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  if (le == 0 || le == 128) return RIO_FMT_C4;
  switch (b[0]) {
    case 0x0A: return RIO_FMT_PCX;
    case 0x02: return RIO_FMT_IMG2;
    case 0x03: return RIO_FMT_IMG3;
    case 0x12: return RIO_FMT_FIXEDPAGE;
    case 0x08:
      if (b[1] == 0x00 || b[1] == 0x09) return RIO_FMT_INTERGRAPH;
      break;
  }
  *status = RIO_UNKNOWN_FORMAT;
  return 0;
}

}  // namespace

rioFormatId rioDetectFormat(RCB* rcb, int32_t* status) {
  auto* bytes = static_cast<uint8_t*>(heap_alloc_zeroed(1, kDetectBytes));
  if (!bytes) {
    *status = rioRecordError(rcb, RIO_NO_MEMORY);
    return 0;
  }
  // A block from an earlier detection is released first, and the new one is attached before
  // reading, so a short read does not leak it.
  heap_free(rcb->detectBytes);
  rcb->detectBytes = bytes;
  int32_t got = rioStreamRead(bytes, kDetectBytes, rcb->input);
  rcb->detectCount = uint64_t(got);
  if (got < kDetectBytes) {
    *status = rioRecordError(rcb, RIO_IO_ERROR);
    return 0;
  }
  rioStatus failure = RIO_OK;
  rioFormatId id = formatOf(bytes, &failure);
  if (id == 0) *status = rioRecordError(rcb, failure);
  return id;
}
