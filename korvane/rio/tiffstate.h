// Internal record of the TIFF driver, one per direction (the RCB's
// tiffReadState and tiffWriteState), and the routines its reader, writer and
// page replacement share: values in the file's byte order, type sizes, the
// state's life.
#pragma once

#include <cstdio>

#include "korvane/bitstring.h"
#include "korvane/rio/rcb.h"
#include "korvane/tpicture.h"

constexpr int32_t TIF_BIG_ENDIAN = 0x4D4D;     // "MM"
constexpr int32_t TIF_LITTLE_ENDIAN = 0x4949;  // "II"
constexpr int32_t TIF_MAGIC = 42;

enum : int32_t {
  TIF_NONE = 1,
  TIF_MODIFIED_HUFFMAN = 2,
  TIF_T4 = 3,
  TIF_T6 = 4,
  TIF_LZW = 5,
  TIF_PACKBITS = 32773,
};

enum : int32_t {
  TIF_BYTE = 1,
  TIF_ASCII = 2,
  TIF_SHORT = 3,
  TIF_LONG = 4,
  TIF_RATIONAL = 5,
  TIF_SBYTE = 6,
  TIF_SSHORT = 8,
  TIF_SLONG = 9,
};

// Reader: one per tile column, so that a row crossing every tile of a band is
// read with each tile's data flowing through its own stream strip.
struct tifTileColumn {
  int32_t* sline;          // the column's current row (tile width)
  int32_t* previousSline;  // its reference row for 2-D coding
  rioCodecState* codec;
};

// Where the values of a table entry (StripOffsets and the like) are: the
// reader notes the entry while it walks the IFD and reads the values once the
// page's geometry says how many are wanted.
struct tifTableEntry {
  int32_t type;
  uint32_t count;
  uint32_t valueField;  // the entry's 4 value bytes as a 32-bit value
  uint8_t valueBytes[4];
};

struct tifState {
  int32_t compression;
  int32_t byteOrder;        // TIF_BIG_ENDIAN: big-endian; anything else little-endian
  int32_t bitsReversed;     // reader: FillOrder 2
  int32_t stripCount;
  int32_t stripCapacity;    // writer: room in the two strip tables
  uint32_t* stripOffsets;
  uint32_t* stripByteCounts;
  int32_t rowsPerStrip;     // reader: -1 when absent; TileLength on a tiled page
  int32_t resolutionUnit;   // reader: 2 inch, 3 centimetre
  int32_t photometric;      // reader: 0 WhiteIsZero, 1 BlackIsZero
  int32_t currentStrip;
  int32_t rowsInStrip;
  int32_t haveCompression, haveImageLength, haveImageWidth, haveStripOffsets, haveStripByteCounts;
  // Writer: file positions of the reserved entries and of the next-IFD field.
  int32_t rowsPerStripEntry, imageLengthEntry, stripOffsetsEntry, stripByteCountsEntry,
      tileOffsetsEntry, tileByteCountsEntry, nextIfdField;
  BitmapString rowBits;
  int32_t rowWords;  // 32-bit words of the widest row decoded or written
  int32_t rowBytes;  // writer: bytes of a row of the image width
  int32_t tileWidth, tileLength;
  int32_t tilesAcross;
  int32_t tileCount;  // 0: stripped page
  int32_t currentTileRow;
  uint32_t* tileOffsets;
  uint32_t* tileByteCounts;
  tifTileColumn* tileColumns;  // reader
  TPicture* bandPicture;       // writer: one band of the image width
  int64_t tileSlineBytes;      // reader: row buffers of tile width
  int32_t tileSlineCount;
  int32_t* tileCurrent;        // writer: the tile-width row pair of the encoder; the G4
                               // strip writer keeps its reference row in tilePrevious
  int32_t* tilePrevious;
  char* documentName;
  char* pageName;
  int16_t pageNumber, pageCount;

  // Reader: option tags, checked once the whole IFD is read (tags may come in
  // any order).
  int32_t fillOrder;           // 0 when absent
  int64_t t4Options, t6Options;  // -1 when absent
  tifTableEntry stripOffsetsTable, stripByteCountsTable, tileOffsetsTable, tileByteCountsTable;
  int32_t haveTileWidth, haveTileLength, haveTileOffsets, haveTileByteCounts;
  // Reader: the ColorMap entry of a palette page (count 0 when absent).
  uint32_t colorMapCount;
  uint32_t colorMapField;

  // Writer: the file is begun with the first row (tifStartFile); a page that
  // got no row writes nothing.
  int32_t descriptionTaken;
  int32_t fileBegun;
  rioStatus beginStatus;  // the failure that ended the header, given for every later row
  int32_t rowsStored;     // rows in strips or bands (tiles take at most the declared rows)
  // Page replacement: the old file (opened by the writer, closed by it) and
  // the page of it being replaced; 0 for a fresh file.
  FILE* oldFile;
  rioStream* oldStream;
  int32_t replacedPage;
  uint32_t* oldIfds;  // the old file's IFD offsets, page after page
  int32_t oldIfdCount;
  int32_t tileCapacity;  // writer: room in the two tile tables
};

inline tifState* tifReadStateOf(const RCB* rcb) { return static_cast<tifState*>(rcb->tiffReadState); }
inline tifState* tifWriteStateOf(const RCB* rcb) { return static_cast<tifState*>(rcb->tiffWriteState); }

inline bool tifIsFormat(rioFormatId id) {
  return id == RIO_FMT_TIFF || id == RIO_FMT_OPT || id == RIO_FMT_AIM ||
         id == RIO_FMT_TIFF_UNCOMPRESSED || id == RIO_FMT_TIFF_G3 || id == RIO_FMT_TIFF_TILED;
}

// Bytes a value of the type takes: the five baseline types the reader and
// writer know; 0 for any other.
int32_t tifTypeSize(int32_t type);
// The TIFF 6.0 types 1 to 12 (page replacement copies any of them); 0 outside.
int32_t tifFullTypeSize(int32_t type);

// Values in the byte order of a state. A short read records and returns -8.
uint16_t tifShortFrom(const tifState* st, const uint8_t* bytes);
uint32_t tifLongFrom(const tifState* st, const uint8_t* bytes);
rioStatus tifReadShort(RCB* rcb, const tifState* st, uint16_t* value);
rioStatus tifReadLong(RCB* rcb, const tifState* st, uint32_t* value);

// Reading side of drvOpen: the read tifState and the read-side rioCodecState
// when absent; -3 recorded.
rioStatus tifOpenReadSide(RCB* rcb);
// Writing side of drvOpen.
rioStatus tifOpenWriteSide(RCB* rcb);
// Frees one state with everything it holds (an RCB pointer that still refers
// to one of its row buffers or codec states is cleared, not freed twice).
void tifFreeState(RCB* rcb, tifState* st);
// Frees both states and clears the RCB's pointers.
void tifFreeStates(RCB* rcb);
// Stream seek codes (5, 6, 7) pass on as statuses; a seek beyond 2 GB fails.
rioStatus tifSeek(rioStream* stream, int64_t offset);

// Reader internals used by the row reader.
rioStatus tifSetUpTiles(RCB* rcb, tifState* st);
// Writer internals: the tiled layout of format 27 and the page replacement.
rioStatus tifInitTiledWrite(RCB* rcb, tifState* st);
rioStatus tifStartFile(RCB* rcb, tifState* st);
rioStatus tifCopyTail(RCB* rcb, tifState* st);
// Closes the old file of a page replacement when it is open.
void tifCloseOldFile(RCB* rcb, tifState* st);
