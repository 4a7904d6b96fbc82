// TIFF reader, header side: the page chosen through the read page callback
// (counting the pages first when asked), its IFD interpreted entry by entry,
// the geometry checked as a whole, the tables read, and the page's
// description handed on as the RCB's user data.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "korvane/rastheap.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tiffread.h"

namespace {

// A file with more pages than this is taken as damaged (its IFD chain is
// walked once per open).
constexpr uint32_t kMaxPages = 1u << 20;
// Tile columns each keep a stream strip and a row pair.
constexpr int64_t kMaxTilesAcross = 1 << 16;

// Follows the IFD chain from the header; each IFD visited once, so a chain
// that loops back fails instead of running on.
struct IfdWalk {
  RCB* rcb;
  tifState* st;
  std::unordered_set<uint32_t> seen;
  uint32_t position = 4;  // where the next IFD's offset is stored

  // The offset stored at `position` (0 at the end of the chain); then, when
  // it is not 0, `position` moves to that IFD's next-IFD field.
  rioStatus next(uint32_t* ifd) {
    if (rioStatus s = tifSeek(rcb->input, position); s != RIO_OK)
      return rioRecordError(rcb, s);
    if (rioStatus s = tifReadLong(rcb, st, ifd); s != RIO_OK) return s;
    if (*ifd == 0) return RIO_OK;
    if (*ifd > INT32_MAX || !seen.insert(*ifd).second || seen.size() > kMaxPages)
      return rioRecordError(rcb, RIO_BAD_HEADER);
    if (rioStatus s = tifSeek(rcb->input, *ifd); s != RIO_OK) return rioRecordError(rcb, s);
    uint16_t entries = 0;
    if (rioStatus s = tifReadShort(rcb, st, &entries); s != RIO_OK) return s;
    position = *ifd + 2 + 12u * entries;
    return RIO_OK;
  }
};

rioStatus choosePage(RCB* rcb, tifState* st, uint32_t* page) {
  *page = 1;
  if (!rcb->readPageFunc) return RIO_OK;
  int32_t answer = rcb->readPageFunc(0);
  if (answer < 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  if (answer > 0) {
    *page = uint32_t(answer);
    return RIO_OK;
  }
  IfdWalk walk{rcb, st, {}};
  int32_t count = 0;
  for (;;) {
    uint32_t ifd = 0;
    if (rioStatus s = walk.next(&ifd); s != RIO_OK) return s;
    if (ifd == 0) break;
    ++count;
  }
  answer = rcb->readPageFunc(count);
  if (answer < 1 || answer > count) return rioRecordError(rcb, RIO_BAD_HEADER);
  *page = uint32_t(answer);
  return RIO_OK;
}

// Leaves the input at the first entry of the page's IFD; the entry count.
rioStatus walkToPage(RCB* rcb, tifState* st, uint32_t page, uint16_t* entries) {
  IfdWalk walk{rcb, st, {}};
  uint32_t ifd = 0;
  for (uint32_t i = 0; i < page; ++i) {
    if (rioStatus s = walk.next(&ifd); s != RIO_OK) return s;
    if (ifd == 0) return rioRecordError(rcb, RIO_BAD_HEADER);  // beyond the last page
  }
  if (rioStatus s = tifSeek(rcb->input, ifd); s != RIO_OK) return rioRecordError(rcb, s);
  return tifReadShort(rcb, st, entries);
}

// The user data block: "Tiff", document name, page name, page number, page count.
rioStatus tifDescription(RCB* rcb, const tifState* st) {
  char number[8], count[8];
  std::snprintf(number, sizeof number, "%d", st->pageNumber);
  std::snprintf(count, sizeof count, "%d", st->pageCount);
  const char* parts[5] = {TIF_DESCRIPTION_TAG, st->documentName, st->pageName ? st->pageName : "",
                          number, count};
  size_t size = 0;
  for (const char* p : parts) size += std::strlen(p) + 1;
  auto* block = static_cast<char*>(std::malloc(size));
  if (!block) return rioRecordError(rcb, RIO_NO_MEMORY);
  char* at = block;
  for (const char* p : parts) {
    size_t n = std::strlen(p) + 1;
    std::memcpy(at, p, n);
    at += n;
  }
  rcb->userData = block;
  rcb->userDataSize = size;
  return RIO_OK;
}

// Strips: how many rows each holds, and how many the page needs.
rioStatus checkStrips(RCB* rcb, tifState* st, uint32_t* needed) {
  if (!st->haveStripOffsets || !st->haveStripByteCounts) return rioRecordError(rcb, RIO_BAD_HEADER);
  const uint32_t count = st->stripOffsetsTable.count;
  if (count == 0 || st->stripByteCountsTable.count != count)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  if (st->rowsPerStrip == 0) {
    // 0 rows a strip means all rows in one strip; with more strips it means nothing.
    if (count != 1) return rioRecordError(rcb, RIO_BAD_HEADER);
    st->rowsPerStrip = rcb->rows;
  }
  if (st->rowsPerStrip < 0) {
    // Absent: one strip holds every row; further strips are not used.
    st->rowsPerStrip = rcb->rows;
    *needed = 1;
    return RIO_OK;
  }
  const uint64_t strips = (uint64_t(rcb->rows) + uint64_t(st->rowsPerStrip) - 1) /
                          uint64_t(st->rowsPerStrip);
  if (strips != count) return rioRecordError(rcb, RIO_BAD_HEADER);
  *needed = count;
  return RIO_OK;
}

rioStatus checkTiles(RCB* rcb, tifState* st) {
  if (!st->haveTileWidth || !st->haveTileLength || !st->haveTileByteCounts)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  if (st->tileWidth <= 0 || st->tileLength <= 0 || st->tileWidth > RIO_MAX_COLUMNS)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  const int64_t across = (int64_t(rcb->columns) + st->tileWidth - 1) / st->tileWidth;
  const int64_t down = (int64_t(rcb->rows) + st->tileLength - 1) / st->tileLength;
  const uint32_t count = st->tileOffsetsTable.count;
  if (count == 0 || st->tileByteCountsTable.count != count || across > kMaxTilesAcross ||
      across * down != int64_t(count))
    return rioRecordError(rcb, RIO_BAD_HEADER);
  st->tilesAcross = int32_t(across);
  st->tileCount = int32_t(count);
  return RIO_OK;
}

// The option tags, whatever order they came in.
rioStatus checkOptions(RCB* rcb, tifState* st) {
  auto* codec = static_cast<rioCodecState*>(rcb->readState);
  switch (st->compression) {
    case TIF_MODIFIED_HUFFMAN:
      codec->rowsWithoutEol = 1;
      codec->byteAlignedRows = 1;
      break;
    case TIF_T4:
      codec->rowsAfterEol = 1;
      if (st->t4Options >= 0) {
        if (st->t4Options > 7) return rioRecordError(rcb, RIO_BAD_HEADER);
        if (st->t4Options & 1)
          return rioRecordErrorDetail(rcb, RIO_NOT_IMPLEMENTED,
                                      "TIFF compression G3 2-D is not read");
        if (st->t4Options & 2)
          return rioRecordErrorDetail(rcb, RIO_NOT_IMPLEMENTED,
                                      "TIFF G3 uncompressed mode is not read");
      }
      break;
    case TIF_T6:
      if (st->t6Options > 3) return rioRecordError(rcb, RIO_BAD_HEADER);
      break;
    default:
      break;
  }
  if (st->fillOrder == 2) {
    st->bitsReversed = 1;
    codec->reverseBitOrder = 1;
  } else if (st->fillOrder != 0 && st->fillOrder != 1) {
    return rioRecordError(rcb, RIO_BAD_HEADER);
  }
  return RIO_OK;
}

// Fewest bits the compression codes a row of w pixels in: the bytes
// themselves, one PackBits run per 128 bytes, a byte-aligned modified Huffman
// row, a T.4 row's shortest run code, a T.6 row identical to its reference.
int64_t fewestBitsPerRow(int32_t compression, int32_t w) {
  const int64_t bytes = (int64_t(w) + 7) / 8;
  switch (compression) {
    case TIF_NONE: return 8 * bytes;
    case TIF_PACKBITS: return 16 * ((bytes + 127) / 128);
    case TIF_MODIFIED_HUFFMAN: return 8;
    case TIF_T4: return 4;
    default: return 1;
  }
}

// The declared rows must fit in the data the strips or tiles hold within the
// file, before any memory is taken for them.
rioStatus checkDataHolds(RCB* rcb, const tifState* st) {
  const bool tiled = st->tileCount > 0;
  const int32_t pieces = tiled ? st->tileCount : st->stripCount;
  const uint32_t* offsets = tiled ? st->tileOffsets : st->stripOffsets;
  const uint32_t* counts = tiled ? st->tileByteCounts : st->stripByteCounts;
  const int64_t fileSize = rioStreamSize(rcb->input);
  int64_t data = 0;
  for (int32_t i = 0; i < pieces; ++i) {
    int64_t n = counts[i];
    if (fileSize >= 0) n = std::min(n, std::max<int64_t>(0, fileSize - int64_t(offsets[i])));
    data += n;
  }
  const int64_t perRow =
      tiled ? int64_t(st->tilesAcross) * fewestBitsPerRow(st->compression, st->tileWidth)
            : fewestBitsPerRow(st->compression, rcb->columns);
  const int64_t mostRows = data * 8 / perRow;
  if (rcb->rows > mostRows)
    return rioRecordErrorDetail(rcb, RIO_BAD_HEADER,
                                "%d rows declared, the image data holds at most %lld",
                                rcb->rows, static_cast<long long>(mostRows));
  return RIO_OK;
}

// A palette page: the index whose colour is darker is black. The map holds
// the red, then green, then blue values of the two indexes.
rioStatus resolvePalette(RCB* rcb, tifState* st) {
  if (st->photometric != 3) return RIO_OK;
  if (st->colorMapCount != 6)
    return rioRecordErrorDetail(rcb, RIO_BAD_HEADER, "palette without a 2-entry colour map");
  if (rioStatus s = tifSeek(rcb->input, st->colorMapField); s != RIO_OK)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  uint16_t map[6];
  for (uint16_t& v : map)
    if (rioStatus s = tifReadShort(rcb, st, &v); s != RIO_OK) return s;
  auto luminance = [&](int i) {
    return 299 * int64_t(map[i]) + 587 * int64_t(map[2 + i]) + 114 * int64_t(map[4 + i]);
  };
  st->photometric = luminance(0) < luminance(1) ? 1 : 0;
  return RIO_OK;
}

// A G4 page's strips are read as the tiles of one tile column, so that the
// decoder keeps its rows in buffers of its own: the row handed out may then be
// inverted (BlackIsZero), and a writer sharing the RCB (a copy) may restart
// its own coding at its strips without touching the decoder's reference row.
void readStripsAsTiles(RCB* rcb, tifState* st) {
  st->tileWidth = rcb->columns;
  st->tileLength = st->rowsPerStrip;
  st->tilesAcross = 1;
  st->tileCount = st->stripCount;
  st->tileOffsets = st->stripOffsets;
  st->tileByteCounts = st->stripByteCounts;
  st->stripOffsets = st->stripByteCounts = nullptr;
  st->stripCount = 0;
}

rioStatus readPageHeader(RCB* rcb, tifState* st) {
  heap_free(rcb->detectBytes);
  rcb->detectBytes = nullptr;
  rcb->detectCount = 0;
  if (rioStreamMakeSeekable(rcb->input) != RIO_SEEK_OK || rioStreamSeek(rcb->input, 0) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  uint8_t order[2];
  if (rioStreamRead(order, 2, rcb->input) != 2) return rioRecordError(rcb, RIO_IO_ERROR);
  st->byteOrder = order[0] << 8 | order[1];
  uint16_t magic = 0;
  if (rioStatus s = tifReadShort(rcb, st, &magic); s != RIO_OK) return s;
  if (magic != TIF_MAGIC) return rioRecordError(rcb, RIO_BAD_HEADER);

  uint32_t page = 1;
  if (rioStatus s = choosePage(rcb, st, &page); s != RIO_OK) return s;
  uint16_t entries = 0;
  if (rioStatus s = walkToPage(rcb, st, page, &entries); s != RIO_OK) return s;
  for (uint32_t i = 0; i < entries; ++i)
    if (rioStatus s = tifParseEntry(rcb, st); s != RIO_OK) return s;

  if (!st->haveCompression || !st->haveImageLength || !st->haveImageWidth)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  if (rioStatus s = checkOptions(rcb, st); s != RIO_OK) return s;
  if (rioStatus s = resolvePalette(rcb, st); s != RIO_OK) return s;
  if (st->haveTileOffsets) {
    if (rioStatus s = checkTiles(rcb, st); s != RIO_OK) return s;
    if (rioStatus s = tifReadTable(rcb, st, st->tileOffsetsTable, st->tileCount, &st->tileOffsets);
        s != RIO_OK)
      return s;
    if (rioStatus s =
            tifReadTable(rcb, st, st->tileByteCountsTable, st->tileCount, &st->tileByteCounts);
        s != RIO_OK)
      return s;
  } else {
    uint32_t needed = 0;
    if (rioStatus s = checkStrips(rcb, st, &needed); s != RIO_OK) return s;
    if (rioStatus s = tifReadTable(rcb, st, st->stripOffsetsTable, needed, &st->stripOffsets);
        s != RIO_OK)
      return s;
    if (rioStatus s =
            tifReadTable(rcb, st, st->stripByteCountsTable, needed, &st->stripByteCounts);
        s != RIO_OK)
      return s;
    st->stripCount = int32_t(needed);
    // One strip whose byte count is 0 (a known writer fault): its data run to
    // the end of the file, as libtiff takes them.
    if (needed == 1 && st->stripByteCounts[0] == 0 && st->stripOffsets[0] != 0) {
      const int64_t size = rioStreamSize(rcb->input);
      if (size > int64_t(st->stripOffsets[0]))
        st->stripByteCounts[0] = uint32_t(std::min<int64_t>(size - st->stripOffsets[0], UINT32_MAX));
    }
  }
  if (rioStatus s = checkDataHolds(rcb, st); s != RIO_OK) return s;
  if (!st->tileCount && st->compression == TIF_T6) readStripsAsTiles(rcb, st);

  if (st->documentName)
    if (rioStatus s = tifDescription(rcb, st); s != RIO_OK) return s;
  heap_free(st->documentName);
  heap_free(st->pageName);
  st->documentName = st->pageName = nullptr;

  const int32_t widest = st->tileCount && st->tileWidth > rcb->columns ? st->tileWidth : rcb->columns;
  st->rowWords = BitmapStringWords(widest);
  st->rowBits = AllocBitmapString(st->rowWords);
  if (!st->rowBits) return rioRecordError(rcb, RIO_NO_MEMORY);
  if (st->tileCount) return tifSetUpTiles(rcb, st);
  return RIO_OK;
}

}  // namespace

rioStatus tifOpen(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  if (rcb->reading && tifIsFormat(rcb->readFormat))
    if (rioStatus s = tifOpenReadSide(rcb); s != RIO_OK) return s;
  if (rcb->writing && tifIsFormat(rcb->writeFormat))
    if (rioStatus s = tifOpenWriteSide(rcb); s != RIO_OK) return s;
  return RIO_OK;
}

rioStatus tifReadHeader(RCB* rcb, const rioFormatDriver*) {
  if (!rcb) return RIO_BAD_RCB;
  tifState* st = tifReadStateOf(rcb);
  if (!st || !rcb->readState || !rcb->input) return rioRecordError(rcb, RIO_INTERNAL);
  rioStatus s = readPageHeader(rcb, st);
  if (s != RIO_OK) {
    tifFreeStates(rcb);
    return rioRecordError(rcb, s);
  }
  return RIO_OK;
}
