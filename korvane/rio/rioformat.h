// The raster file layer's vocabulary and frame: statuses and their texts,
// format numbers and names, the format-driver row of eleven operations and the
// table that holds one row per format, detection of a file's format by its
// first bytes, and the open / row / close calls through which every raster
// file is read or written.
#pragma once

#include <cstdint>

#include "korvane/rio/riostream.h"

struct RCB;

// 0 success, -1 end of page (success for every caller), other negative codes
// from the list below, positive values are C library error numbers.
typedef int32_t rioStatus;

enum : rioStatus {
  RIO_OK = 0,
  RIO_EOP = -1,                // "EOP in input data"
  RIO_UNKNOWN_FORMAT = -2,     // "unknown raster format type"
  RIO_NO_MEMORY = -3,          // "out of memory"
  RIO_BAD_PARAMETER = -4,      // "parameter out of range or illegal value"
  RIO_WRONG_MODE = -5,         // "wrong mode for this operation"
  RIO_BAD_STREAM = -7,         // "Stream not opened correctly"
  RIO_IO_ERROR = -8,           // "Stream I/O error"
  RIO_BAD_RCB = -9,            // "RCB not open correctly"
  RIO_UNEXPECTED_EOF = -10,    // "unexpected input Stream EOF"
  RIO_BAD_HEADER = -11,        // "bad header data"
  RIO_BAD_DATA = -12,          // "undecipherable or illegal raster data"
  RIO_UNSUPPORTED = -13,       // "raster format extension not supported"
  RIO_BAD_COLUMNS = -14,       // "too many or too few columns"
  RIO_BAD_ROWS = -15,          // "too many or too few rows"
  RIO_NOT_IMPLEMENTED = -16,   // "read or write function not implemented"
  RIO_TIFF_WARNING = -17,      // no text; a TIFF reader warning
  RIO_INTERNAL = -18,          // "internal or debugging error"
};

// Never null: the table text, strerror for a positive code, else "unknown error".
const char* rioStatusText(rioStatus status);
// "label: " to stderr when label is given, then the status text and a newline to stdout.
int rioPrintStatus(const char* label, rioStatus status);

// Format number 1 to 35; 0 asks the reader to detect the format.
typedef int32_t rioFormatId;
constexpr rioFormatId RIO_FORMAT_DETECT = 0;
constexpr rioFormatId RIO_FORMAT_COUNT = 35;

enum : rioFormatId {
  RIO_FMT_RUNRECORD = 1,
  RIO_FMT_EMPTY = 2,
  RIO_FMT_RNL = 3,
  RIO_FMT_G3 = 4,
  RIO_FMT_G4 = 5,
  RIO_FMT_CALS = 6,
  RIO_FMT_RLC = 7,
  RIO_FMT_RTL = 8,
  RIO_FMT_PS = 9,
  RIO_FMT_TIFF = 10,
  RIO_FMT_JDL = 11,
  RIO_FMT_CRF = 12,
  RIO_FMT_DI = 13,
  RIO_FMT_PCL = 14,
  RIO_FMT_OPT = 15,
  RIO_FMT_VBF = 16,
  RIO_FMT_AIM = 17,
  RIO_FMT_OCE = 18,
  RIO_FMT_NVJ = 19,
  RIO_FMT_PCX = 20,
  RIO_FMT_RLE = 21,
  RIO_FMT_TIFF_UNCOMPRESSED = 22,
  RIO_FMT_TIFF_G3 = 23,
  RIO_FMT_GRAPHTEC = 24,
  RIO_FMT_IMG2 = 25,
  RIO_FMT_IMG3 = 26,
  RIO_FMT_TIFF_TILED = 27,
  RIO_FMT_JD4 = 28,
  RIO_FMT_HPGL = 29,
  RIO_FMT_FIXEDPAGE = 30,
  RIO_FMT_INTERGRAPH = 31,
  RIO_FMT_C4 = 32,
  RIO_FMT_B4 = 33,
  RIO_FMT_TAGGED = 34,
  RIO_FMT_CHUNKED = 35,
};

// Display names: (name, id) pairs ended by an entry with id -1 and a null name.
struct rioFormatName {
  const char* name;
  rioFormatId id;
};
extern const rioFormatName rioFormatShortNames[];
extern const rioFormatName rioFormatLongNames[];

struct rioFormatDriver;

// Every driver operation takes the RCB and the whole table (most ignore it)
// and returns a status; a failing operation also records it in the RCB.
typedef rioStatus (*rioDriverOp)(RCB* rcb, const rioFormatDriver* table);

struct rioFormatDriver {
  rioDriverOp drvOpen;         // allocate the format's state, apply its size limits
  rioDriverOp drvReadHeader;   // read and check the header (from detectBytes first)
  rioDriverOp drvWriteHeader;  // write the header; called once before the first row
  rioDriverOp drvInitLines;    // rioInitLine or rioInitTwoLines
  rioDriverOp drvReadLine;     // next row into sline: 0 row, -1 end of page
  rioDriverOp drvWriteLine;    // code sline as the next row
  rioDriverOp drvUnused6;      // never called
  rioDriverOp drvUnused7;      // never called
  rioDriverOp drvUnused8;      // never called
  rioDriverOp drvFinishWrite;  // complete the page
  rioDriverOp drvClose;        // row-count warnings, release the driver's own state
};

// Row i drives format i; row 0 (detect) is never dispatched.
extern const rioFormatDriver rioFormatTable[RIO_FORMAT_COUNT + 1];

// Shared slot bodies. rioDrvNotImplemented answers -16 and records nothing;
// rioDrvRefuse records -16 and answers it; rioDrvNothing answers 0.
rioStatus rioDrvNotImplemented(RCB* rcb, const rioFormatDriver* table);
rioStatus rioDrvRefuse(RCB* rcb, const rioFormatDriver* table);
rioStatus rioDrvNothing(RCB* rcb, const rioFormatDriver* table);

// Format 2, and every format whose driver is not built: all eleven slots -16,
// nothing recorded, so an open fails at drvOpen.
extern const rioFormatDriver rioEmptyDriver;

// Format from the input's first five bytes (kept in the RCB's detectBytes for
// the header reader); 0 with the status stored and recorded when it fails. The
// status is written only on failure.
rioFormatId rioDetectFormat(RCB* rcb, int32_t* status);

// The page callback, in two forms. Read pages: called with 0 to ask for a page
// (positive: page number, 0: count first), then with the page count. Write
// pages: (0, out path) -> page to replace.
template <typename... Arguments>
using rioPageFunc = int32_t (*)(Arguments...);
using rioReadPageFunc = rioPageFunc<int32_t>;
using rioWritePageFunc = rioPageFunc<int32_t, char**>;

// The frame. Streams stay the caller's; close them after rioCloseRaster.
RCB* rioOpenRasterRead(rioStream* input, rioFormatId format, rioStatus* status,
                       rioReadPageFunc pageFunc);
RCB* rioOpenRasterWrite(rioStream* output, int32_t columns, int32_t rows, rioFormatId format,
                        rioStatus* status, rioWritePageFunc pageFunc);
RCB* rioOpenRasterCopy(rioStream* input, rioFormatId inputFormat, rioStream* output,
                       rioFormatId outputFormat, rioStatus* status);
// The sline holding the next row; null at the end of the page or on failure
// (then rioGetRasterError: 0 or -1 is a clean end).
int32_t* rioReadRasterSline(RCB* rcb);
// Writes the row now in sline (runs within the RCB's columns, which a driver
// may have lowered at open); the header goes out before the first row.
rioStatus rioWriteRasterSline(RCB* rcb);
// After every row: exchanges sline and previousSline when there are two.
rioStatus rioSwapRasterSlines(RCB* rcb);
// Finishes the page and closes. A page that got no row gets no header: only
// the formats whose finishing codes rows or fills in header fields write it
// then (their table rows see to it), so that their file is still a page. A
// page closed short of its declared rows is either completed by the format
// (white rows, or a header saying the rows it holds) or fails. The answer is
// the first failure: a row that failed, the finishing, the drivers' close.
rioStatus rioCloseRaster(RCB* rcb);
// The write format's header, unless it went out already (the flag is set
// whatever the header answers); 0 when it had gone out before.
rioStatus rioWriteHeaderOnce(RCB* rcb);
