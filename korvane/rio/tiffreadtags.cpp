// TIFF reader, one IFD entry at a time: the rule of each tag the reader knows.
// Entries that point at tables are only noted here; their values are read
// once the whole IFD has fixed how many the page needs.
#include <algorithm>
#include <climits>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tiffread.h"

namespace {

// Turns one twelve-byte directory entry per call into settings on the RCB and the tifState.
// tifParseEntry splits the raw bytes into an Entry, apply checks and stores the value by tag, and
// the input is then put back at the next entry, because values too long for the four value bytes
// are fetched by seeking elsewhere. Tables are kept as type, count and raw bytes; tifReadTable
// later expands such a note into an array once its caller knows how many values it needs. A status
// other than RIO_OK stops the entry at once, before that repositioning.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint8_t value[4];
};

rioStatus bad(RCB* rcb) { return rioRecordError(rcb, RIO_BAD_HEADER); }

// An entry of one integer, of any of the integer types (writers differ in
// which they use); negative values of the signed types are refused.
rioStatus oneInteger(RCB* rcb, const tifState* st, const Entry& e, uint32_t* v) {
  if (e.count != 1) return bad(rcb);
  // Held in 64 bits so that a LONG of 0xFFFFFFFF stays 4294967295 and is not mistaken for a
  // negative value by the test below.
  int64_t value = 0;
  switch (e.type) {
    case TIF_BYTE: value = e.value[0]; break;
    // Short types sit in the first bytes of the field, so each type is read at its own width: the
    // big-endian bytes 00 01 00 00 are 1 as a SHORT but would be 65536 as a LONG.
    case TIF_SHORT: value = tifShortFrom(st, e.value); break;
    case TIF_LONG: value = tifLongFrom(st, e.value); break;
    case TIF_SBYTE: value = int8_t(e.value[0]); break;
    // The cast brings back the sign: 0xFFFF becomes -1 here and is refused, while the same bytes
    // as a SHORT give 65535.
    case TIF_SSHORT: value = int16_t(tifShortFrom(st, e.value)); break;
    case TIF_SLONG: value = int32_t(tifLongFrom(st, e.value)); break;
    default: return bad(rcb);
  }
  if (value < 0) return bad(rcb);
  *v = uint32_t(value);
  return RIO_OK;
}

// The name of a compression the reader does not decode, for its refusal.
const char* compressionName(uint32_t c) {
  switch (c) {
    case 5: return "LZW";
    case 6:
    case 7: return "JPEG";
    case 8:
    case 32946: return "Deflate";
    case 32771: return "CCITT RLE with word alignment";
    case 34676:
    case 34677: return "SGI Log";
    case 34712: return "JPEG 2000";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    // Null makes the Compression case in apply print the number instead of a name.
    default: return nullptr;
  }
}

// The rational the value field points at, as the truncated quotient.
rioStatus tifReadRational(RCB* rcb, const tifState* st, const Entry& e, double* out) {
  if (e.type != TIF_RATIONAL) return bad(rcb);
  // A rational is two LONGs, eight bytes, so it cannot fit the value field, which is therefore an
  // offset.
  if (tifSeek(rcb->input, tifLongFrom(st, e.value)) != RIO_OK) return bad(rcb);
  uint32_t numerator = 0, denominator = 0;
  if (rioStatus s = tifReadLong(rcb, st, &numerator); s != RIO_OK) return s;
  if (rioStatus s = tifReadLong(rcb, st, &denominator); s != RIO_OK) return s;
  // Must come before the division, which is done in uint32_t and undefined for zero. An example of
  // the result: 1999/10 gives 199.0.
  if (denominator == 0) return bad(rcb);
  *out = double(numerator / denominator);
  return RIO_OK;
}

// An ASCII value as a NUL-terminated string on rastHeap; null when the entry
// is not ASCII, too long or unreadable.
char* tifReadAscii(RCB* rcb, const tifState* st, const Entry& e) {
  if (e.type != TIF_ASCII || e.count > TIF_MAX_NAME) return nullptr;
  // The extra zeroed byte ends the string even when the bytes in the file have no NUL of their
  // own.
  auto* text = static_cast<char*>(heap_alloc_zeroed(uint64_t(e.count) + 1, 1));
  if (!text) return nullptr;
  if (e.count <= 4) {
    std::memcpy(text, e.value, e.count);
  } else if (tifSeek(rcb->input, tifLongFrom(st, e.value)) != RIO_OK ||
             rioStreamRead(text, int32_t(e.count), rcb->input) != int32_t(e.count)) {
    // Nothing is recorded here: apply passes the null to replaceName and still returns RIO_OK, so
    // an unreadable name does not end the header.
    heap_free(text);
    return nullptr;
  }
  return text;
}

// Takes over ownership of text. Null leaves the earlier name in place, and a repeated tag frees
// the name it replaces.
void replaceName(char** slot, char* text) {
  if (!text) return;
  if (*slot) heap_free(*slot);
  *slot = text;
}

// Tables of offsets or byte counts, SHORT or LONG (libtiff writes tile byte
// counts as SHORTs when they fit).
rioStatus noteTable(RCB* rcb, const Entry& e, tifTableEntry* table, int32_t* have) {
  if (e.type != TIF_LONG && e.type != TIF_SHORT) return bad(rcb);
  // With this check a noted table has at least one value.
  if (e.count == 0) return bad(rcb);
  table->type = e.type;
  table->count = e.count;
  // Kept undecoded because the bytes may be the values themselves or an offset to them;
  // tifReadTable decides from type and count. A repeated tag overwrites the note.
  std::memcpy(table->valueBytes, e.value, 4);
  *have = 1;
  return RIO_OK;
}

rioStatus pageNumbers(RCB* rcb, tifState* st, const Entry& e) {
  if (e.type != TIF_SHORT) return bad(rcb);
  uint8_t values[4] = {};
  // Two SHORTs fill the field exactly. With more, the field is an offset, and just the first two
  // values are read from there.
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
    // A lone value is taken as the page count and leaves pageNumber as it was; an entry of count
    // zero changes neither.
    st->pageCount = int16_t(tifShortFrom(st, values));
  }
  return RIO_OK;
}

// Chooses the rule by tag; oneInteger fills v for the integer tags. Cases that follow an offset
// leave the input there and rely on tifParseEntry to return it.
rioStatus apply(RCB* rcb, tifState* st, const Entry& e) {
  uint32_t v = 0;
  rioStatus r = RIO_OK;
  switch (e.tag) {
    case 254:  // NewSubfileType
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      // Any of the three low bits gives a warning, not a refusal: 2 warns, 8 does not.
      if (v & 7) rioRecordWarning(rcb, RIO_TIFF_WARNING);
      return RIO_OK;
    case 255:  // SubfileType
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      // 1 passes silently, 2 and 3 pass with a warning, and anything else, 0 included, is a bad
      // header.
      if (v == 2 || v == 3) rioRecordWarning(rcb, RIO_TIFF_WARNING);
      else if (v != 1) return bad(rcb);
      return RIO_OK;
    case 256:  // ImageWidth
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (v == 0 || v > uint32_t(RIO_MAX_COLUMNS)) return bad(rcb);
      // The tag can only lower the value already in the RCB: with columns at 1728, a width of 2480
      // leaves 1728. The range check above keeps the cast from going negative.
      rcb->columns = std::min(rcb->columns, int32_t(v));
      st->haveImageWidth = 1;
      return RIO_OK;
    case 257:  // ImageLength
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (v == 0) return bad(rcb);
      // Compared unsigned, so a negative rows in the RCB counts as a huge limit and the file's
      // length wins; the INT32_MAX term keeps the result from turning negative.
      rcb->rows = int32_t(std::min<uint32_t>({uint32_t(rcb->rows), v, uint32_t(INT32_MAX)}));
      st->haveImageLength = 1;
      return RIO_OK;
    case 258:  // BitsPerSample
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (v != 1)
        return rioRecordErrorDetail(rcb, RIO_BAD_HEADER,
                                    "%u bits per sample: only 1-bit images are read", v);
      return RIO_OK;
    case 277:  // SamplesPerPixel
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (v != 1)
        return rioRecordErrorDetail(rcb, RIO_BAD_HEADER,
                                    "%u samples per pixel: only 1-bit images are read", v);
      return RIO_OK;
    case 284:  // PlanarConfiguration (one sample: both values say the same)
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      return v == 1 || v == 2 ? RIO_OK : bad(rcb);
    case 280:  // MinSampleValue
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      return v == 0 ? RIO_OK : bad(rcb);
    case 259:  // Compression
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      st->haveCompression = 1;
      // Stored before the checks, so a refused value is still left in st. The checks below test v
      // itself, not this clamped copy.
      st->compression = int32_t(std::min<uint32_t>(v, INT32_MAX));
      if (v == TIF_LZW)
        return rioRecordErrorDetail(rcb, RIO_NOT_IMPLEMENTED, "TIFF compression LZW is not read");
      if (v != TIF_NONE && v != TIF_MODIFIED_HUFFMAN && v != TIF_T4 && v != TIF_T6 &&
          v != TIF_PACKBITS) {
        if (const char* name = compressionName(v))
          return rioRecordErrorDetail(rcb, RIO_BAD_HEADER, "TIFF compression %s is not read", name);
        return rioRecordErrorDetail(rcb, RIO_BAD_HEADER, "TIFF compression %u is not read", v);
      }
      return RIO_OK;
    case 262:  // PhotometricInterpretation
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (v == 0 || v == 1 || v == 3) st->photometric = int32_t(v);
      else if (v == 2)
        return rioRecordErrorDetail(rcb, RIO_NOT_IMPLEMENTED,
                                    "RGB colour image: only 1-bit images are read");
      else if (v == 4)
        return rioRecordErrorDetail(rcb, RIO_NOT_IMPLEMENTED,
                                    "transparency mask: only 1-bit images are read");
      return RIO_OK;
    case 320:  // ColorMap: which index is dark, read once the IFD is known
      if (e.type != TIF_SHORT) return bad(rcb);
      st->colorMapCount = e.count;
      // More than two SHORTs do not fit in four bytes, so for such a map this value is the offset
      // of its data.
      st->colorMapField = tifLongFrom(st, e.value);
      return RIO_OK;
    case 274:  // Orientation: not applied, only handed on
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      // Clamped so that a large value stays positive: 0xFFFFFFFF becomes 2147483647, not -1.
      rcb->orientation = int32_t(std::min<uint32_t>(v, INT32_MAX));
      return RIO_OK;
    case 266:  // FillOrder, checked with the compression once the IFD is read
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      st->fillOrder = int32_t(std::min<uint32_t>(v, INT32_MAX));
      return RIO_OK;
    case 269:  // DocumentName
      replaceName(&st->documentName, tifReadAscii(rcb, st, e));
      return RIO_OK;
    case 285:  // PageName
      replaceName(&st->pageName, tifReadAscii(rcb, st, e));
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
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      // The clamp keeps -1 unique to the all-ones value: 0xFFFFFFFE becomes INT32_MAX.
      st->rowsPerStrip = v == 0xFFFFFFFFu ? -1 : int32_t(std::min<uint32_t>(v, INT32_MAX));
      return RIO_OK;
    case 282:  // XResolution
    case 283:  // YResolution
    case 286:  // XPosition
    case 287: {  // YPosition
      double value = 0;
      if ((r = tifReadRational(rcb, st, e, &value)) != RIO_OK) return r;
      if (st->resolutionUnit == 3) value *= 2.54;
      double* slot = e.tag == 282   ? &rcb->columnDpi
                     : e.tag == 283 ? &rcb->rowDpi
                     : e.tag == 286 ? &rcb->xPosition
                                    : &rcb->yPosition;
      *slot = value;
      return RIO_OK;
    }
    case 292:  // T4Options
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      st->t4Options = v;
      return RIO_OK;
    case 293:  // T6Options
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      st->t6Options = v;
      return RIO_OK;
    case 296:  // ResolutionUnit
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (v == 1 || v == 2) {
        // Both values are stored as 2, which leaves resolutions unscaled.
        st->resolutionUnit = 2;
      } else if (v == 3) {
        // Resolutions read before this entry are converted now, 100 per centimetre becoming 254
        // per inch; those read later are scaled as they are stored. The test stops a repeated
        // entry of 3 from scaling them twice.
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
      if ((r = oneInteger(rcb, st, e, &v)) != RIO_OK) return r;
      if (e.tag == 322) {
        st->tileWidth = int32_t(std::min<uint32_t>(v, INT32_MAX));
        st->haveTileWidth = 1;
      } else {
        st->tileLength = int32_t(std::min<uint32_t>(v, INT32_MAX));
        st->haveTileLength = 1;
      }
      return RIO_OK;
    // Unknown tags pass without touching any state, so they do not stop a page from being read.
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
  // Inline values leave the input in place and need no seek. Otherwise an entry that began at 10
  // resumes at 22; the sum is made in 64 bits so it cannot overflow.
  if (rioStreamTell(rcb->input) != start + 12)
    if (rioStatus k = tifSeek(rcb->input, int64_t(start) + 12); k != RIO_OK)
      return rioRecordError(rcb, k);
  return RIO_OK;
}

// On success the caller owns the array and must release it with heap_free; on failure it is freed
// here and *table is not written. Reading through an offset moves the input and does not restore
// it.
rioStatus tifReadTable(RCB* rcb, tifState* st, const tifTableEntry& entry, uint32_t needed,
                       uint32_t** table) {
  const int32_t size = tifTypeSize(entry.type);
  needed = std::min(needed, entry.count);
  // Also protects the division by size further down.
  if (needed == 0 || size == 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  uint32_t capacity = std::min<uint32_t>(needed, 4096);
  auto* values = static_cast<uint32_t*>(heap_alloc(uint64_t(capacity) * 4));
  if (!values) return rioRecordError(rcb, RIO_NO_MEMORY);
  auto value = [&](const uint8_t* b) {
    return size == 2 ? uint32_t(tifShortFrom(st, b)) : tifLongFrom(st, b);
  };
  // The full count, not needed, tells where the values are: three SHORTs take six bytes and lie at
  // an offset even if one is wanted. The 64-bit product keeps a count of 0x40000001 LONGs from
  // wrapping round to 4.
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
    // Reached only after the file has filled the whole array. For 10000 values the capacity goes
    // 4096, 8192, 10000.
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
    // Capacity never exceeds needed, so no read goes past the wanted values, and after the growth
    // above n is at least 1. For 10000 LONGs the last 1808 come as 1024 and then 784.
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
