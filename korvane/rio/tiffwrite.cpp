// TIFF writer, header side: the layout fixed at open (strips of "VYR_STRIPS"
// rows, one strip, or 512 x 512 tiles), the description taken from the user
// data, and the IFD written before the first row with its larger values and
// the entries that depend on the rows written reserved.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tiffwrite.h"

namespace {

constexpr int32_t kStripTableStep = 1000;
constexpr int32_t kTileSize = 512;

// "VYR_STRIPS" as the C library reads an integer (sign, 0x, leading 0); a
// value of 0, text that does not parse, or a negative count means one strip.
int32_t rowsPerStripFromEnvironment(int32_t rows) {
  const char* text = std::getenv("VYR_STRIPS");
  if (!text) return 200;
  long value = std::strtol(text, nullptr, 0);
  if (value <= 0) return rows;
  return int32_t(std::min<long>(value, INT32_MAX));
}

// The G4 strip writer's own reference row: a row buffer of the image width
// made through the RCB's buffer maker and taken out of the RCB.
rioStatus makeReferenceRow(RCB* rcb, tifState* st) {
  int32_t* sline = rcb->sline;
  int32_t* previous = rcb->previousSline;
  const int32_t count = rcb->slineCount;
  const uint64_t bytes = rcb->slineBytes;
  rcb->slineCount = 0;
  rcb->sline = rcb->previousSline = nullptr;
  rioStatus s = rioInitLine(rcb);
  st->tilePrevious = rcb->sline;
  rcb->sline = sline;
  rcb->previousSline = previous;
  rcb->slineCount = count;
  rcb->slineBytes = bytes;
  return s;
}

}  // namespace

rioStatus tifWriteBytes(RCB* rcb, const void* bytes, int32_t count) {
  if (rioStreamWrite(bytes, count, rcb->output) != count || !rcb->output->ok)
    return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus tifWriteShort(RCB* rcb, const tifState* st, uint16_t v) {
  uint8_t b[2];
  if (st->byteOrder == TIF_BIG_ENDIAN) {
    b[0] = uint8_t(v >> 8);
    b[1] = uint8_t(v);
  } else {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
  }
  return tifWriteBytes(rcb, b, 2);
}

rioStatus tifWriteLong(RCB* rcb, const tifState* st, uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) {
    int shift = st->byteOrder == TIF_BIG_ENDIAN ? 24 - 8 * i : 8 * i;
    b[i] = uint8_t(v >> shift);
  }
  return tifWriteBytes(rcb, b, 4);
}

rioStatus tifWriteRational(RCB* rcb, const tifState* st, double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude <= 2147483647.0)) return rioRecordError(rcb, RIO_INTERNAL);
  uint32_t numerator = 0, denominator = 1;
  if (magnitude >= 2.2250738585072014e-308) {
    // Below 1 the scale would pass 32 bits: the denominator stays at its largest.
    const double c = std::min(std::trunc(2147483647.0 / magnitude), 2147483647.0);
    numerator = uint32_t(std::trunc(c * magnitude));
    denominator = uint32_t(c);
    if (numerator % denominator == 0) {
      numerator /= denominator;
      denominator = 1;
    }
  }
  if (rioStatus s = tifWriteLong(rcb, st, numerator); s != RIO_OK) return s;
  return tifWriteLong(rcb, st, denominator);
}

rioStatus tifWriteEntry(RCB* rcb, const tifState* st, uint16_t tag, uint16_t type, uint32_t count,
                        uint32_t value, uint32_t second, const char* text) {
  if (uint64_t(count) * uint64_t(tifTypeSize(type)) > 4 || type == TIF_RATIONAL ||
      tifTypeSize(type) == 0)
    return rioRecordError(rcb, RIO_INTERNAL);
  if (rioStatus s = tifWriteShort(rcb, st, tag); s != RIO_OK) return s;
  if (rioStatus s = tifWriteShort(rcb, st, type); s != RIO_OK) return s;
  if (rioStatus s = tifWriteLong(rcb, st, count); s != RIO_OK) return s;
  switch (type) {
    case TIF_BYTE:
    case TIF_ASCII: {
      uint8_t field[4] = {};
      if (text) std::memcpy(field, text, count);
      return tifWriteBytes(rcb, field, 4);
    }
    case TIF_SHORT:
      if (rioStatus s = tifWriteShort(rcb, st, uint16_t(value)); s != RIO_OK) return s;
      return tifWriteShort(rcb, st, count == 2 ? uint16_t(second) : 0);
    default:
      return tifWriteLong(rcb, st, value);
  }
}

rioStatus tifReserveEntry(RCB* rcb, const tifState* st, uint16_t tag, uint16_t type,
                          int32_t* position) {
  if (rioStatus s = tifWriteShort(rcb, st, tag); s != RIO_OK) return s;
  if (rioStatus s = tifWriteShort(rcb, st, type); s != RIO_OK) return s;
  *position = rioStreamTell(rcb->output);
  // Count and value stay 0 until the entry is filled.
  return tifWriteBytes(rcb, "\0\0\0\0\0\0\0\0", 8);
}

rioStatus tifSeekOutput(RCB* rcb, int64_t offset) {
  if (rioStatus s = tifSeek(rcb->output, offset); s != RIO_OK) return rioRecordError(rcb, s);
  return RIO_OK;
}

rioStatus tifPatchEntry(RCB* rcb, const tifState* st, int32_t position, uint16_t type,
                        uint32_t count, const uint32_t* longs, const double* doubles,
                        const char* text) {
  const int32_t size = tifTypeSize(type);
  if (size == 0) return rioRecordError(rcb, RIO_INTERNAL);
  const uint64_t bytes = uint64_t(count) * uint64_t(size);
  const int64_t end = rioStreamTell(rcb->output);
  if (end + int64_t(bytes) > INT32_MAX) return rioRecordError(rcb, RIO_IO_ERROR);
  if (rioStatus s = tifSeekOutput(rcb, position); s != RIO_OK) return s;
  if (rioStatus s = tifWriteLong(rcb, st, count); s != RIO_OK) return s;
  if (bytes > 4) {
    if (rioStatus s = tifWriteLong(rcb, st, uint32_t(end)); s != RIO_OK) return s;
    if (rioStatus s = tifSeekOutput(rcb, end); s != RIO_OK) return s;
  }
  rioStatus s = RIO_OK;
  for (uint32_t i = 0; i < count && s == RIO_OK; ++i) {
    switch (type) {
      case TIF_BYTE:
      case TIF_ASCII:
        break;
      case TIF_SHORT:
        s = tifWriteShort(rcb, st, uint16_t(longs[i]));
        break;
      case TIF_LONG:
        s = tifWriteLong(rcb, st, longs[i]);
        break;
      case TIF_RATIONAL:
        s = tifWriteRational(rcb, st, doubles[i]);
        break;
    }
  }
  if (s == RIO_OK && (type == TIF_BYTE || type == TIF_ASCII)) s = tifWriteBytes(rcb, text, int32_t(count));
  if (s == RIO_OK && bytes < 4) s = tifWriteBytes(rcb, "\0\0\0", int32_t(4 - bytes));
  if (s != RIO_OK) return s;
  if (bytes <= 4) return tifSeekOutput(rcb, end);
  return RIO_OK;
}

rioStatus tifOpenWriteSide(RCB* rcb) {
  // Rows of no pixels make no TIFF; rows wider than the layer's buffers are
  // refused before any row-sized memory is taken.
  if (rcb->columns < 1 || rcb->columns > RIO_MAX_COLUMNS) return rioRecordError(rcb, RIO_BAD_COLUMNS);
  if (!rcb->tiffWriteState) {
    rcb->tiffWriteState = heap_alloc_zeroed(1, sizeof(tifState));
    if (!rcb->tiffWriteState) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  if (!rcb->writeState) {
    rcb->writeState = heap_alloc_zeroed(1, sizeof(rioCodecState));
    if (!rcb->writeState) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  tifState* st = tifWriteStateOf(rcb);
  st->byteOrder = TIF_LITTLE_ENDIAN;
  switch (rcb->writeFormat) {
    case RIO_FMT_TIFF_UNCOMPRESSED:
      st->compression = TIF_NONE;
      break;
    case RIO_FMT_TIFF_G3:
      st->compression = TIF_T4;
      break;
    default:
      st->compression = TIF_T6;
  }
  st->rowsPerStrip = rcb->writeFormat == RIO_FMT_TIFF ? rcb->rows : rowsPerStripFromEnvironment(rcb->rows);
  // A page declared without rows still makes one strip of whatever comes.
  if (st->rowsPerStrip <= 0) st->rowsPerStrip = INT32_MAX;
  st->currentStrip = 0;
  st->rowsInStrip = 0;
  if (rcb->writeFormat == RIO_FMT_TIFF_TILED) {
    if (rioStatus s = tifInitTiledWrite(rcb, st); s != RIO_OK) return s;
  } else {
    if (st->compression == TIF_T6)
      if (rioStatus s = makeReferenceRow(rcb, st); s != RIO_OK) return s;
    st->stripCapacity = kStripTableStep;
    st->stripOffsets = static_cast<uint32_t*>(heap_alloc_zeroed(kStripTableStep, 4));
    st->stripByteCounts = static_cast<uint32_t*>(heap_alloc_zeroed(kStripTableStep, 4));
    if (!st->stripOffsets || !st->stripByteCounts) return rioRecordError(rcb, RIO_NO_MEMORY);
  }
  auto* codec = static_cast<rioCodecState*>(rcb->writeState);
  codec->codePosition = 31;
  codec->outBits = 0;
  st->rowWords = BitmapStringWords(rcb->columns);
  st->rowBytes = int32_t((int64_t(rcb->columns) + 7) / 8);
  st->rowBits = AllocBitmapString(st->rowWords);
  if (!st->rowBits) return rioRecordError(rcb, RIO_NO_MEMORY);
  return RIO_OK;
}

rioStatus tifInitTiledWrite(RCB* rcb, tifState* st) {
  st->tileWidth = kTileSize;
  // TIFF wants tile sides in multiples of 16: a short page's tiles are cut
  // to its rows rounded up to the next multiple.
  st->tileLength = int32_t(std::clamp<int64_t>((int64_t(rcb->rows) + 15) / 16 * 16, 16, kTileSize));
  st->rowsPerStrip = st->tileLength;
  st->tilesAcross = int32_t((int64_t(rcb->columns) + kTileSize - 1) / kTileSize);
  // The tile tables grow band by band: only rows that arrive cost memory.
  st->bandPicture = AllocTPicture(uint32_t(st->tileLength), uint32_t(rcb->columns));
  if (!st->bandPicture) return rioRecordError(rcb, RIO_NO_MEMORY);
  const int32_t columns = rcb->columns;
  int32_t* sline = rcb->sline;
  int32_t* previous = rcb->previousSline;
  const int32_t count = rcb->slineCount;
  const uint64_t bytes = rcb->slineBytes;
  rcb->columns = st->tileWidth;
  rcb->slineCount = 0;
  rcb->sline = rcb->previousSline = nullptr;
  rioStatus s = rioG4InitLines(rcb);
  st->tileCurrent = rcb->sline;
  st->tilePrevious = rcb->previousSline;
  rcb->columns = columns;
  rcb->sline = sline;
  rcb->previousSline = previous;
  rcb->slineCount = count;
  rcb->slineBytes = bytes;
  return s;
}

rioStatus tifWriteHeader(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  tifState* st = tifWriteStateOf(rcb);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (st->descriptionTaken) return RIO_OK;
  st->descriptionTaken = 1;
  // A description block: five strings, each looked for within the block's
  // size when the RCB knows it, else within the longest block the reader
  // makes (a bare pointer is taken as the reader made it).
  const auto* block = static_cast<const char*>(rcb->userData);
  if (!block) return RIO_OK;
  const uint64_t size = rcb->userDataSize ? rcb->userDataSize : TIF_DESCRIPTION_MAX_BYTES;
  // Another kind of block is left at its first byte that differs.
  if (size < sizeof TIF_DESCRIPTION_TAG ||
      std::strncmp(block, TIF_DESCRIPTION_TAG, sizeof TIF_DESCRIPTION_TAG) != 0)
    return RIO_OK;
  const char* parts[5] = {};
  uint64_t at = 0;
  for (int i = 0; i < 5; ++i) {
    if (at >= size) return RIO_OK;
    const size_t n = strnlen(block + at, size_t(size - at));
    if (n == size - at) return RIO_OK;
    parts[i] = block + at;
    at += n + 1;
  }
  auto copy = [](const char* text) {
    size_t n = std::strlen(text) + 1;
    auto* out = static_cast<char*>(heap_alloc(n));
    if (out) std::memcpy(out, text, n);
    return out;
  };
  st->documentName = copy(parts[1]);
  st->pageName = copy(parts[2]);
  if (!st->documentName || !st->pageName) return rioRecordError(rcb, RIO_NO_MEMORY);
  st->pageNumber = int16_t(*parts[3] ? std::atoi(parts[3]) : 0);
  st->pageCount = int16_t(*parts[4] ? std::atoi(parts[4]) : 0);
  return RIO_OK;
}

// The header (through tifStartFile) and the IFD, before the first row.
rioStatus tifBeginFile(RCB* rcb, tifState* st) {
  if (rioStatus s = tifStartFile(rcb, st); s != RIO_OK) return s;
  const int32_t ifd = rioStreamTell(rcb->output);
  const bool tiled = st->bandPicture != nullptr;
  const bool described = st->documentName != nullptr;
  int32_t xResolution = 0, yResolution = 0, xPosition = 0, yPosition = 0, documentName = 0,
          pageName = 0;
  rioStatus s = tifWriteShort(rcb, st, 0);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value, uint32_t second = 0) {
    if (s == RIO_OK) s = tifWriteEntry(rcb, st, tag, type, count, value, second);
  };
  auto reserve = [&](uint16_t tag, uint16_t type, int32_t* position) {
    if (s == RIO_OK) s = tifReserveEntry(rcb, st, tag, type, position);
  };
  entry(254, TIF_LONG, 1, 0);
  entry(256, TIF_LONG, 1, uint32_t(rcb->columns));
  reserve(257, TIF_LONG, &st->imageLengthEntry);
  entry(258, TIF_SHORT, 1, 1);
  entry(259, TIF_SHORT, 1, uint32_t(st->compression));
  entry(262, TIF_SHORT, 1, 0);
  if (described) reserve(269, TIF_ASCII, &documentName);
  if (!tiled) {
    reserve(273, TIF_LONG, &st->stripOffsetsEntry);
    reserve(278, TIF_LONG, &st->rowsPerStripEntry);
    reserve(279, TIF_LONG, &st->stripByteCountsEntry);
  }
  reserve(282, TIF_RATIONAL, &xResolution);
  reserve(283, TIF_RATIONAL, &yResolution);
  if (described) reserve(285, TIF_ASCII, &pageName);
  reserve(286, TIF_RATIONAL, &xPosition);
  reserve(287, TIF_RATIONAL, &yPosition);
  if (st->compression == TIF_T6) entry(293, TIF_LONG, 1, 0);
  entry(296, TIF_SHORT, 1, 2);
  if (described && (st->pageNumber || st->pageCount))
    entry(297, TIF_SHORT, 2, uint16_t(st->pageNumber), uint16_t(st->pageCount));
  if (tiled) {
    entry(322, TIF_LONG, 1, uint32_t(st->tileWidth));
    entry(323, TIF_LONG, 1, uint32_t(st->tileLength));
    reserve(324, TIF_LONG, &st->tileOffsetsEntry);
    reserve(325, TIF_LONG, &st->tileByteCountsEntry);
  }
  if (s != RIO_OK) return s;
  st->nextIfdField = rioStreamTell(rcb->output);
  if ((s = tifWriteLong(rcb, st, 0)) != RIO_OK) return s;
  const int32_t end = rioStreamTell(rcb->output);
  if ((s = tifSeekOutput(rcb, ifd)) != RIO_OK) return s;
  if ((s = tifWriteShort(rcb, st, uint16_t((end - ifd - 6) / 12))) != RIO_OK) return s;
  if ((s = tifSeekOutput(rcb, end)) != RIO_OK) return s;

  if (rcb->columnDpi == 0) rcb->columnDpi = 200;
  if (rcb->rowDpi == 0) rcb->rowDpi = 200;
  const double zero = 0;
  if ((s = tifPatchEntry(rcb, st, xResolution, TIF_RATIONAL, 1, nullptr, &rcb->columnDpi)) != RIO_OK ||
      (s = tifPatchEntry(rcb, st, yResolution, TIF_RATIONAL, 1, nullptr, &rcb->rowDpi)) != RIO_OK ||
      (s = tifPatchEntry(rcb, st, xPosition, TIF_RATIONAL, 1, nullptr, &zero)) != RIO_OK ||
      (s = tifPatchEntry(rcb, st, yPosition, TIF_RATIONAL, 1, nullptr, &zero)) != RIO_OK)
    return s;
  if (described) {
    // ASCII values are stored with their NUL, which the count includes.
    if ((s = tifPatchEntry(rcb, st, documentName, TIF_ASCII,
                           uint32_t(std::strlen(st->documentName) + 1), nullptr, nullptr,
                           st->documentName)) != RIO_OK ||
        (s = tifPatchEntry(rcb, st, pageName, TIF_ASCII, uint32_t(std::strlen(st->pageName) + 1),
                           nullptr, nullptr, st->pageName)) != RIO_OK)
      return s;
  }
  return RIO_OK;
}
