// TIFF reader, one IFD entry at a time: the rule of each tag the reader knows.
// Entries that point at tables are only noted here; their values are read
// once the whole IFD has fixed how many the page needs.
#include <algorithm>
#include <climits>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiffread.h"

namespace {

// Longest DocumentName or PageName taken; longer ones are ignored like
// unreadable ones.
constexpr uint32_t kMaxName = 65535;

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint8_t value[4];
};

rioStatus bad(RCB* rcb) { return rioRecordError(rcb, RIO_BAD_HEADER); }

// A SHORT or LONG entry of one value.
rioStatus oneNumber(RCB* rcb, const tifState* st, const Entry& e, uint32_t* v) {
  if (e.count != 1) return bad(rcb);
  if (e.type == TIF_SHORT) *v = tifShortFrom(st, e.value);
  else if (e.type == TIF_LONG) *v = tifLongFrom(st, e.value);
  else return bad(rcb);
  return RIO_OK;
}

// A SHORT entry of one value that must equal `wanted`.
rioStatus fixedShort(RCB* rcb, const tifState* st, const Entry& e, uint16_t wanted) {
  if (e.type != TIF_SHORT || e.count != 1 || tifShortFrom(st, e.value) != wanted) return bad(rcb);
  return RIO_OK;
}

rioStatus oneShort(RCB* rcb, const tifState* st, const Entry& e, uint16_t* v) {
  if (e.type != TIF_SHORT || e.count != 1) return bad(rcb);
  *v = tifShortFrom(st, e.value);
  return RIO_OK;
}

rioStatus oneLong(RCB* rcb, const tifState* st, const Entry& e, uint32_t* v) {
  if (e.type != TIF_LONG || e.count != 1) return bad(rcb);
  *v = tifLongFrom(st, e.value);
  return RIO_OK;
}

// The rational the value field points at, as the truncated quotient.
rioStatus readRational(RCB* rcb, const tifState* st, const Entry& e, double* out) {
  if (e.type != TIF_RATIONAL) return bad(rcb);
  if (tifSeek(rcb->input, tifLongFrom(st, e.value)) != RIO_OK) return bad(rcb);
  uint32_t numerator = 0, denominator = 0;
  if (rioStatus s = tifReadLong(rcb, st, &numerator); s != RIO_OK) return s;
  if (rioStatus s = tifReadLong(rcb, st, &denominator); s != RIO_OK) return s;
  if (denominator == 0) return bad(rcb);
  *out = double(numerator / denominator);
  return RIO_OK;
}

// An ASCII value as a NUL-terminated string on rastHeap; null when the entry
// is not ASCII, too long or unreadable.
char* readAscii(RCB* rcb, const tifState* st, const Entry& e) {
  if (e.type != TIF_ASCII || e.count > kMaxName) return nullptr;
  auto* text = static_cast<char*>(heap_alloc_zeroed(uint64_t(e.count) + 1, 1));
  if (!text) return nullptr;
  if (e.count <= 4) {
    std::memcpy(text, e.value, e.count);
  } else if (tifSeek(rcb->input, tifLongFrom(st, e.value)) != RIO_OK ||
             rioStreamRead(text, int32_t(e.count), rcb->input) != int32_t(e.count)) {
    heap_free(text);
    return nullptr;
  }
  return text;
}

void replaceName(char** slot, char* text) {
  if (!text) return;
  if (*slot) heap_free(*slot);
  *slot = text;
}

// Tables of offsets or byte counts, SHORT or LONG (libtiff writes tile byte
// counts as SHORTs when they fit).
rioStatus noteTable(RCB* rcb, const Entry& e, tifTableEntry* table, int32_t* have) {
  if (e.type != TIF_LONG && e.type != TIF_SHORT) return bad(rcb);
  if (e.count == 0) return bad(rcb);
  table->type = e.type;
  table->count = e.count;
  std::memcpy(table->valueBytes, e.value, 4);
  *have = 1;
  return RIO_OK;
}

rioStatus pageNumbers(RCB* rcb, tifState* st, const Entry& e) {
  if (e.type != TIF_SHORT) return bad(rcb);
  uint8_t values[4] = {};
  if (e.count <= 2) {
    std::memcpy(values, e.value, 4);
  } else if (tifSeek(rcb->input, tifLongFrom(st, e.value)) != RIO_OK) {
    return bad(rcb);
  } else if (rioStreamRead(values, 4, rcb->input) != 4) {
    return rioRecordError(rcb, RIO_IO_ERROR);
  }
  if (e.count >= 2) {
    st->pageNumber = int16_t(tifShortFrom(st, values));
    st->pageCount = int16_t(tifShortFrom(st, values + 2));
  } else if (e.count == 1) {
    st->pageCount = int16_t(tifShortFrom(st, values));
  }
  return RIO_OK;
}

rioStatus apply(RCB* rcb, tifState* st, const Entry& e) {
  uint32_t v = 0;
  uint16_t s = 0;
  rioStatus r = RIO_OK;
  switch (e.tag) {
    case 254:  // NewSubfileType
      if ((r = oneNumber(rcb, st, e, &v)) != RIO_OK) return r;
      if (v & 7) rioRecordWarning(rcb, RIO_TIFF_WARNING);
      return RIO_OK;
    case 255:  // SubfileType
      if ((r = oneShort(rcb, st, e, &s)) != RIO_OK) return r;
      if (s == 2 || s == 3) rioRecordWarning(rcb, RIO_TIFF_WARNING);
      else if (s != 1) return bad(rcb);
      return RIO_OK;
    case 256:  // ImageWidth
      if ((r = oneNumber(rcb, st, e, &v)) != RIO_OK) return r;
      if (v == 0 || v > uint32_t(RIO_MAX_COLUMNS)) return bad(rcb);
      rcb->columns = std::min(rcb->columns, int32_t(v));
      st->haveImageWidth = 1;
      return RIO_OK;
    case 257:  // ImageLength
      if ((r = oneNumber(rcb, st, e, &v)) != RIO_OK) return r;
      if (v == 0) return bad(rcb);
      rcb->rows = int32_t(std::min<uint32_t>({uint32_t(rcb->rows), v, uint32_t(INT32_MAX)}));
      st->haveImageLength = 1;
      return RIO_OK;
    case 258:  // BitsPerSample
    case 277:  // SamplesPerPixel
      return fixedShort(rcb, st, e, 1);
    case 284:  // PlanarConfiguration
      return fixedShort(rcb, st, e, 1);
    case 280:  // MinSampleValue
      return fixedShort(rcb, st, e, 0);
    case 259:  // Compression
      if ((r = oneShort(rcb, st, e, &s)) != RIO_OK) return r;
      st->haveCompression = 1;
      st->compression = s;
      if (s == TIF_LZW) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
      if (s != TIF_NONE && s != TIF_MODIFIED_HUFFMAN && s != TIF_T4 && s != TIF_T6 &&
          s != TIF_PACKBITS)
        return bad(rcb);
      return RIO_OK;
    case 262:  // PhotometricInterpretation
      if ((r = oneShort(rcb, st, e, &s)) != RIO_OK) return r;
      if (s == 0 || s == 1) st->photometric = s;
      else if (s == 2 || s == 4) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
      return RIO_OK;
    case 264:  // CellWidth
    case 265:  // CellLength
    case 290:  // GrayResponseUnit
    case 291:  // GrayResponseCurve
    case 301:  // TransferFunction
    case 318:  // WhitePoint
    case 319:  // PrimaryChromaticities
      return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
    case 266:  // FillOrder, checked with the compression once the IFD is read
      if ((r = oneShort(rcb, st, e, &s)) != RIO_OK) return r;
      st->fillOrder = s;
      return RIO_OK;
    case 269:  // DocumentName
      replaceName(&st->documentName, readAscii(rcb, st, e));
      return RIO_OK;
    case 285:  // PageName
      replaceName(&st->pageName, readAscii(rcb, st, e));
      return RIO_OK;
    case 273:  // StripOffsets
      return noteTable(rcb, e, &st->stripOffsetsTable, &st->haveStripOffsets);
    case 279:  // StripByteCounts
      return noteTable(rcb, e, &st->stripByteCountsTable, &st->haveStripByteCounts);
    case 324:  // TileOffsets
      return noteTable(rcb, e, &st->tileOffsetsTable, &st->haveTileOffsets);
    case 325:  // TileByteCounts
      return noteTable(rcb, e, &st->tileByteCountsTable, &st->haveTileByteCounts);
    case 278:  // RowsPerStrip; the all-ones value means one strip
      if ((r = oneNumber(rcb, st, e, &v)) != RIO_OK) return r;
      st->rowsPerStrip = v == 0xFFFFFFFFu ? -1 : int32_t(std::min<uint32_t>(v, INT32_MAX));
      return RIO_OK;
    case 282:  // XResolution
    case 283:  // YResolution
    case 286:  // XPosition
    case 287: {  // YPosition
      double value = 0;
      if ((r = readRational(rcb, st, e, &value)) != RIO_OK) return r;
      if (st->resolutionUnit == 3) value *= 2.54;
      double* slot = e.tag == 282   ? &rcb->columnDpi
                     : e.tag == 283 ? &rcb->rowDpi
                     : e.tag == 286 ? &rcb->xPosition
                                    : &rcb->yPosition;
      *slot = value;
      return RIO_OK;
    }
    case 292:  // T4Options
      if ((r = oneLong(rcb, st, e, &v)) != RIO_OK) return r;
      st->t4Options = v;
      return RIO_OK;
    case 293:  // T6Options
      if ((r = oneLong(rcb, st, e, &v)) != RIO_OK) return r;
      st->t6Options = v;
      return RIO_OK;
    case 296:  // ResolutionUnit
      if ((r = oneShort(rcb, st, e, &s)) != RIO_OK) return r;
      if (s == 1 || s == 2) {
        st->resolutionUnit = 2;
      } else if (s == 3) {
        if (st->resolutionUnit != 3) {
          rcb->columnDpi *= 2.54;
          rcb->rowDpi *= 2.54;
        }
        st->resolutionUnit = 3;
      } else {
        return bad(rcb);
      }
      return RIO_OK;
    case 297:  // PageNumber
      return pageNumbers(rcb, st, e);
    case 322:  // TileWidth
    case 323:  // TileLength
      if ((r = oneNumber(rcb, st, e, &v)) != RIO_OK) return r;
      if (e.tag == 322) {
        st->tileWidth = int32_t(std::min<uint32_t>(v, INT32_MAX));
        st->haveTileWidth = 1;
      } else {
        st->tileLength = int32_t(std::min<uint32_t>(v, INT32_MAX));
        st->haveTileLength = 1;
      }
      return RIO_OK;
    default:
      return RIO_OK;
  }
}

}  // namespace

rioStatus tifParseEntry(RCB* rcb, tifState* st) {
  const int32_t start = rioStreamTell(rcb->input);
  uint8_t raw[12];
  if (rioStreamRead(raw, 12, rcb->input) != 12) return rioRecordError(rcb, RIO_IO_ERROR);
  Entry e;
  e.tag = tifShortFrom(st, raw);
  e.type = tifShortFrom(st, raw + 2);
  e.count = tifLongFrom(st, raw + 4);
  std::memcpy(e.value, raw + 8, 4);
  rioStatus s = apply(rcb, st, e);
  if (s != RIO_OK) return s;
  if (rioStreamTell(rcb->input) != start + 12)
    if (rioStatus k = tifSeek(rcb->input, int64_t(start) + 12); k != RIO_OK)
      return rioRecordError(rcb, k);
  return RIO_OK;
}

rioStatus tifReadTable(RCB* rcb, tifState* st, const tifTableEntry& entry, uint32_t needed,
                       uint32_t** table) {
  const int32_t size = tifTypeSize(entry.type);
  needed = std::min(needed, entry.count);
  if (needed == 0 || size == 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  uint32_t capacity = std::min<uint32_t>(needed, 4096);
  auto* values = static_cast<uint32_t*>(heap_alloc(uint64_t(capacity) * 4));
  if (!values) return rioRecordError(rcb, RIO_NO_MEMORY);
  auto value = [&](const uint8_t* b) {
    return size == 2 ? uint32_t(tifShortFrom(st, b)) : tifLongFrom(st, b);
  };
  if (uint64_t(entry.count) * uint64_t(size) <= 4) {
    for (uint32_t i = 0; i < needed; ++i) values[i] = value(entry.valueBytes + i * size);
    *table = values;
    return RIO_OK;
  }
  if (rioStatus s = tifSeek(rcb->input, tifLongFrom(st, entry.valueBytes)); s != RIO_OK) {
    heap_free(values);
    return rioRecordError(rcb, RIO_BAD_HEADER);
  }
  uint8_t chunk[4096];
  for (uint32_t done = 0; done < needed;) {
    if (done == capacity) {
      uint32_t grown = uint32_t(std::min<uint64_t>(uint64_t(capacity) * 2, needed));
      auto* bigger = static_cast<uint32_t*>(heap_alloc(uint64_t(grown) * 4));
      if (!bigger) {
        heap_free(values);
        return rioRecordError(rcb, RIO_NO_MEMORY);
      }
      std::memcpy(bigger, values, uint64_t(done) * 4);
      heap_free(values);
      values = bigger;
      capacity = grown;
    }
    const uint32_t n = std::min<uint32_t>(capacity - done, uint32_t(sizeof chunk) / size);
    if (rioStreamRead(chunk, int32_t(n * size), rcb->input) != int32_t(n * size)) {
      heap_free(values);
      return rioRecordError(rcb, RIO_IO_ERROR);
    }
    for (uint32_t i = 0; i < n; ++i) values[done + i] = value(chunk + i * size);
    done += n;
  }
  *table = values;
  return RIO_OK;
}
