// Chunked-header format (format 35). Beyond the checks the format itself
// makes, every value that steers reading is checked: offsets must lie within
// the 2 GB a stream addresses, tile sizes and the page must be ones the tile
// columns can take, the tile table must be in the file before memory is taken
// for it, and a directory chain that comes back to a block it passed ends the
// walk (Brent's cycle test, so no list of visited blocks is kept).
#include "korvane/rio/fmt_chunked.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "korvane/rastheap.h"
#include "korvane/rio/fmt_driver.h"
#include "korvane/rio/fmt_fields.h"
#include "korvane/rio/fmt_g4common.h"
#include "korvane/rio/fmt_tilecolumns.h"

namespace {

// Decodes a tiled picture row by row. Reading the header follows the directory chain to the raster
// chunk, takes sizes and resolution from it, loads the tile offsets and opens one decoding column
// per tile across. Each line call then takes one row from every present tile of the current tile
// row and joins the pieces from left to right into the RCB's line. The offsets, the columns and
// the place within the tile row live in ChunkedState, so a header must have been read before any
// line.
constexpr int32_t kDirectorySlots = 7;
constexpr int32_t kDirectoryBytes = 4 + 32 * kDirectorySlots;
constexpr int32_t kRasterChunkBytes = 92;
constexpr int32_t kTileEntryBytes = 12;
constexpr rioStatus kStripFailure = RIO_IO_ERROR;

struct ChunkedState {
  int32_t tileWidth;
  int32_t tileHeight;
  int32_t tilesAcross;
  int32_t tilesDown;
  int32_t tileCount;
  int32_t* offsets;  // per tile; -1 for an absent (white) tile
  rioTileColumns columns;
  int32_t tileRow;
  int32_t rowInTileRow;
};

ChunkedState* stateOf(const RCB* rcb) { return static_cast<ChunkedState*>(rcb->chunkedState); }

// The offsets and columns are released before the state that points to them. This runs before a
// header is read, after one fails and at close, so having no state is a normal case.
void freeState(RCB* rcb) {
  ChunkedState* st = stateOf(rcb);
  if (!st) return;
  heap_free(st->offsets);
  rioFreeTileColumns(&st->columns);
  rio_drop_state(rcb->chunkedState);
}

bool tagIs(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

// Reads `count` bytes at `offset`; false when the offset is beyond what a
// stream addresses or the stream cannot be moved there (nothing recorded),
// else *read says whether all the bytes came.
bool readAt(RCB* rcb, int64_t offset, uint8_t* bytes, int32_t count, bool* read) {
  // The range is tested on the 64-bit value before the cast: an offset of 0x80000000 would turn
  // negative as an int32_t.
  if (offset < 0 || offset > INT32_MAX || rioStreamMakeSeekable(rcb->input) != RIO_SEEK_OK ||
      rioStreamSeek(rcb->input, int32_t(offset)) != RIO_SEEK_OK)
    return false;
  *read = rioStreamRead(bytes, count, rcb->input) == count;
  // A short read still returns true, with *read false, so callers can tell an offset they cannot
  // reach from a file that ends too early.
  return true;
}

// The first usable entry chunk of the chain from `block`: its raster-chunk
// offset and resolution unit.
rioStatus walkDirectory(RCB* rcb, int64_t block, int64_t* raster, uint32_t* unit) {
  int64_t saved = -1;
  int64_t power = 1, steps = 0;
  // saved holds one earlier block and moves on after 1, 2, 4 and so on steps, so a loop of any
  // length is caught in the end. For A, B, C, B, C the marker is put on A, then on C, and the
  // second arrival at C ends the walk. A next offset of 0 is the ordinary end.
  while (block != 0 && block != saved) {
    uint8_t d[kDirectoryBytes];
    bool read = false;
    if (!readAt(rcb, block, d, kDirectoryBytes, &read)) break;
    if (!read) return rioRecordError(rcb, RIO_IO_ERROR);
    for (int32_t k = 0; k < kDirectorySlots; ++k) {
      const int64_t entry = get32be(d + 4 + 32 * k + 28);
      uint8_t e[16];
      // An empty slot or an unreachable entry is only passed over, while an entry cut off by the
      // end of the file fails the whole walk.
      if (entry == 0 || !readAt(rcb, entry, e, 16, &read)) continue;
      if (!read) return rioRecordError(rcb, RIO_IO_ERROR);
      if (tagIs(e, "0AR_") || get32be(e + 4) == 0) continue;
      *raster = get32be(e + 4);
      *unit = get32be(e + 12);
      return RIO_OK;
    }
    if (++steps == power) {
      saved = block;
      power *= 2;
      steps = 0;
    }
    block = get32be(d);
  }
  return rioRecordError(rcb, RIO_BAD_HEADER);
}

// Brings a resolution to dots per inch, 25.4 being the millimetres in an inch: 7874 with unit 5
// gives 199.9996. A unit not listed leaves the value as it is.
double dpiOf(double value, uint32_t unit) {
  switch (unit) {
    case 3: return value * 12;
    case 4: return value * 25.4;
    case 5: return value * 25.4 / 1000;
    case 6: return value * 25.4 / 10;
    default: return value;
  }
}

bool isG4(uint32_t compression) {
  return compression == 4 || compression == 7 || compression == 0x200F || compression == 0xA00F;
}

rioStatus readTileTable(RCB* rcb, ChunkedState* st, int64_t table) {
  // The table's last byte must be there before memory is taken for it.
  const int64_t end = table + int64_t(kTileEntryBytes) * st->tileCount;
  uint8_t last = 0;
  bool read = false;
  if (end > INT32_MAX) return rioRecordError(rcb, RIO_BAD_HEADER);
  // Ten tiles take 120 bytes, so the byte probed is table + 119. A tile count the file cannot back
  // is refused here, before the allocation.
  if (!readAt(rcb, end - 1, &last, 1, &read)) return rioRecordError(rcb, RIO_IO_ERROR);
  if (!read) {
    rioRecordError(rcb, RIO_IO_ERROR);
    return RIO_BAD_HEADER;
  }
  st->offsets = static_cast<int32_t*>(heap_alloc(uint64_t(st->tileCount) * sizeof(int32_t)));
  if (!st->offsets) return rioRecordError(rcb, RIO_NO_MEMORY);
  // The probe left the stream at the table's end, so it must go back before the entries are read
  // in sequence.
  if (rioStatus s = rio_seek_to(rcb, rcb->input, int32_t(table))) return s;
  for (int32_t t = 0; t < st->tileCount; ++t) {
    uint8_t e[kTileEntryBytes];
    if (rioStreamRead(e, kTileEntryBytes, rcb->input) != kTileEntryBytes) {
      rioRecordError(rcb, RIO_IO_ERROR);
      return RIO_BAD_HEADER;
    }
    const uint32_t offset = get32be(e);
    const auto bytes = int32_t(get32be(e + 4));
    // Tested while still unsigned, since after the cast a large offset would be negative and pass
    // for an absent tile. An absent tile's offset is not looked at.
    if (bytes > 0 && offset > uint32_t(INT32_MAX)) return rioRecordError(rcb, RIO_BAD_HEADER);
    st->offsets[t] = bytes > 0 ? int32_t(offset) : -1;
  }
  return RIO_OK;
}

rioStatus readHeader(RCB* rcb, ChunkedState* st) {
  uint8_t start[12];
  bool read = false;
  if (!readAt(rcb, 8, start, 12, &read) || !read) return rioRecordError(rcb, RIO_IO_ERROR);
  if (tagIs(start, "0FD_") || get32be(start + 4) == 0) return rioRecordError(rcb, RIO_BAD_HEADER);
  int64_t raster = 0;
  uint32_t unit = 0;
  if (rioStatus s = walkDirectory(rcb, get32be(start + 8), &raster, &unit)) return s;

  uint8_t c[kRasterChunkBytes];
  if (!readAt(rcb, raster, c, 4, &read)) return rioRecordError(rcb, RIO_IO_ERROR);
  if (read && tagIs(c, "6RI_")) return rioRecordError(rcb, RIO_BAD_HEADER);
  // The stream already stands behind the four tag bytes, so the other 88 follow without a seek.
  if (!read || rioStreamRead(c + 4, kRasterChunkBytes - 4, rcb->input) != kRasterChunkBytes - 4) {
    rioRecordError(rcb, RIO_IO_ERROR);
    return RIO_BAD_HEADER;
  }
  const uint32_t compression = get32be(c + 4);
  // Two big-endian words form one IEEE double, high word first: 0x40690000 and 0 make 200.0.
  const double value =
      std::bit_cast<double>(uint64_t(get32be(c + 8)) << 32 | get32be(c + 12));
  const auto columns = int32_t(get32be(c + 64));
  const auto rows = int32_t(get32be(c + 68));
  st->tileWidth = int32_t(get32be(c + 72));
  st->tileHeight = int32_t(get32be(c + 76));
  // A field of 0x80000000 or more became negative in the cast, so the tests against 1 refuse it
  // too. They also keep the divisions below from dividing by zero.
  if (columns < 1 || rows < 1 || columns > RIO_MAX_COLUMNS || st->tileWidth < 1 ||
      st->tileWidth > RIO_MAX_COLUMNS || st->tileHeight < 1)
    return rioRecordError(rcb, RIO_BAD_HEADER);
  // Rounds up so that a partly filled last tile counts: 1000 columns in tiles of 256 give 1255 /
  // 256 = 4. The 64-bit sum cannot overflow.
  const int64_t across = (int64_t(columns) + st->tileWidth - 1) / st->tileWidth;
  const int64_t down = (int64_t(rows) + st->tileHeight - 1) / st->tileHeight;
  if (!rioTileLayoutFits(across, rows)) return rioRecordError(rcb, RIO_BAD_HEADER);
  st->tilesAcross = int32_t(across);
  st->tilesDown = int32_t(down);
  st->tileCount = int32_t(across * down);

  const double dpi = dpiOf(value, unit);
  // A zero, negative, infinite or NaN resolution leaves the RCB's present values alone.
  if (std::isfinite(dpi) && dpi > 0) rcb->columnDpi = rcb->rowDpi = dpi;
  rcb->columns = columns;
  rcb->rows = rows;
  if (!isG4(compression)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  if (rioStatus s = rio_g4_prepare_reader(rcb, 0)) return rioRecordError(rcb, s);
  if (rioStatus s = readTileTable(rcb, st, raster + kRasterChunkBytes)) return s;
  return rioOpenTileColumns(rcb, &st->columns, st->tilesAcross, st->tileWidth, 0, false,
                            kStripFailure);
}

}  // namespace

rioStatus rioChunkedOpen(RCB* rcb, const rioFormatDriver*) {
  if (opensForWriting(rcb, RIO_FMT_CHUNKED)) return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
  return RIO_OK;
}

rioStatus rioChunkedReadHeader(RCB* rcb, const rioFormatDriver*) {
  // Drops the state of an earlier header first, so its tables are not lost when new ones are made.
  freeState(rcb);
  ChunkedState* st = rio_state<ChunkedState>(rcb, rcb->chunkedState);
  if (!st) return RIO_NO_MEMORY;
  rioStatus s = readHeader(rcb, st);
  if (s != RIO_OK) freeState(rcb);
  return s;
}

rioStatus rioChunkedReadLine(RCB* rcb, const rioFormatDriver*) {
  ChunkedState* st = stateOf(rcb);
  if (!st) return rioRecordError(rcb, RIO_INTERNAL);
  if (rcb->rowsRead >= rcb->rows) return rioRecordError(rcb, RIO_EOP);
  // A tile row starts at the top of the page and again once tileHeight rows have been given out.
  // Only then are the present tiles' columns pointed at their data.
  if (rcb->rowsRead == 0 || st->rowInTileRow == st->tileHeight) {
    st->tileRow = rcb->rowsRead == 0 ? 0 : st->tileRow + 1;
    st->rowInTileRow = 0;
    if (st->tileRow >= st->tilesDown) return rioRecordError(rcb, RIO_BAD_HEADER);
    for (int32_t j = 0; j < st->tilesAcross; ++j) {
      // Tiles are stored row by row: with 4 across, column 1 of tile row 2 is entry 2 * 4 + 1 = 9.
      const int32_t offset = st->offsets[st->tileRow * st->tilesAcross + j];
      if (offset >= 0)
        if (rioStatus s = rioStartTileColumn(rcb, &st->columns, j, offset, kStripFailure))
          return s;
    }
  }
  // Counts the present row and stops at the page's end: with 600 rows and tiles 256 high, row 512
  // has min(256, 88) = 88 left.
  const int32_t rowsLeft = std::min(st->tileHeight - st->rowInTileRow, rcb->rows - rcb->rowsRead);
  // Starts the line out empty; if all tiles across are absent, it stays that way and the row is
  // white.
  rcb->sline[0] = rcb->sline[1] = -1;
  int32_t* end = rcb->sline;
  for (int32_t j = 0; j < st->tilesAcross; ++j) {
    if (st->offsets[st->tileRow * st->tilesAcross + j] < 0) continue;  // white
    if (rioStatus s = rioDecodeTileColumnG4(rcb, &st->columns, j, st->rowInTileRow == 0,
                                            rowsLeft, kStripFailure))
      return rioRecordError(rcb, s);
    // end carries the place reached in the line from one column to the next, so the columns must
    // be joined from left to right.
    rioJoinTileColumn(rcb, &st->columns, j, &end);
  }
  ++st->rowInTileRow;
  return RIO_OK;
}

rioStatus rioChunkedClose(RCB* rcb, const rioFormatDriver* table) {
  rioStatus s = rioG4Close(rcb, table);
  freeState(rcb);
  return s;
}
