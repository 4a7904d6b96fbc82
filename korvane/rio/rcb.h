// The raster control block: one open raster file of the file layer (its
// streams, formats, size and resolution, row buffers, first error and warning,
// the drivers' state blocks and the descriptive fields some formats carry),
// the coding state that the maker's formats and the CCITT codecs keep in it,
// and the accessors through which callers reach it.
#pragma once

#include <cstdint>

#include "korvane/rio/rioformat.h"

// Per-direction coding state (readState / writeState) of the maker's formats,
// CALS and every driver that carries CCITT data; zero-filled when made.
struct rioCodecState {
  // Run-length format 3 only.
  int32_t rnlPending;          // writer: a record waits in rnlPendingRecord
  uint8_t rnlPendingRecord[4];
  int32_t rnlPageEnded;        // reader: the end-of-page bit was seen
  // Header bytes 50-51; not interpreted by either codec.
  int32_t codingOptions;
  int32_t byteAlignedRows;     // G3: each row after the first starts on a byte boundary
  uint32_t outBits;            // writer: code bits not yet written, from the top
  int32_t reverseBitOrder;     // coded bytes stored least significant bit first
  uint16_t codePosition;       // G4 reader: automaton state; writer: highest free bit (31 empty)
  uint32_t pendingAction;      // G4 reader: action of the code at the current position
  int16_t savedByteIsCurrent;  // G4 reader: the position lies in savedByte
  uint8_t savedByte;
  uint8_t currentByte;
  uint8_t nextByte;
  int32_t eolRun;              // G3 reader: EOLs since the last run code
  uint32_t inBits;             // reader bit accumulator, left-aligned
  int32_t inBitsUsed;          // bits of inBits consumed; 32 empty
  int32_t rowsWithoutEol;      // G3 reader: rows end at the width without EOL
  int32_t rowsAfterEol;        // G3 reader: each row follows an EOL (bits before it are
                               // skipped) and a damaged row ends where the damage begins
};

constexpr int32_t RIO_SIZE_UNSET = 2147483647;

struct RCB {
  rioStatus firstError;    // first error recorded; -1 the page ended (no error)
  rioStatus firstWarning;  // first warning recorded
  int32_t writing;
  int32_t reading;
  rioFormatId readFormat;
  rioFormatId writeFormat;
  rioStream* input;        // the caller's
  rioStream* output;       // the caller's
  int32_t columns;         // RIO_SIZE_UNSET until set
  int32_t rows;            // RIO_SIZE_UNSET until set
  int32_t rowsRead;
  int32_t rowsWritten;
  int32_t slineCount;      // row buffers allocated: 0, 1 or 2
  uint64_t slineBytes;     // bytes of each row buffer, guard pair included
  int32_t* sline;          // current row, just past its (0, 0) guard pair
  int32_t* previousSline;  // reference row of codings against the previous row
  int32_t headerWritten;
  uint8_t* detectBytes;    // first input bytes kept by detection
  uint64_t detectCount;
  void* readState;         // rioCodecState for the maker's formats, CALS, codec users
  void* writeState;
  void* extraState;        // third block (HP RTL and NovaJET writers)
  void* tiffReadState;
  void* tiffWriteState;
  void* jdlState;
  void* crfState;
  void* pclState;
  void* vbfState;
  void* pcxState;
  void* rleState;
  void* imgReadState;
  void* imgWriteState;
  void* jd4State;
  void* hpgState;          // HP-GL/2 writer (format 29): the pen position
  void* fixedPageState;    // fixed-page reader (format 30): its row buffer
  void* intergraphState;   // Intergraph reader (format 31): data type and row bitmap
  void* tiledG4ReadState;  // C4 / B4 (formats 32, 33), one block per direction
  void* tiledG4WriteState;
  void* chunkedState;      // chunked-header reader (format 35)
  char creator[4];         // no terminator; "VYR " when made
  double columnDpi;        // along a row (TIFF XResolution)
  double rowDpi;           // TIFF YResolution
  int32_t headerByte;      // byte 41 of the maker's header; 126 when made
  int32_t xe;
  int32_t ye;
  int32_t pelPath;          // CALS rorient, first number
  int32_t lineProgression;  // CALS rorient, second number
  double xPosition;
  double yPosition;
  void* userData;           // malloc block travelling from a reader to its caller or a writer
  uint64_t userDataSize;
  char srcdocid[119];
  char dstdocid[119];
  char txtfilid[119];
  char figid[122];
  char srcgph[121];
  char doccls[121];
  char notes[122];
  rioPageFunc<int32_t> readPageFunc;
  rioPageFunc<int32_t, char**> writePageFunc;
  int32_t copyRcb;          // opened by rioOpenRasterCopy: userData is freed with the RCB
  rioStatus rowFailure;     // status of the first row that failed to be written; later rows get it
  char errorDetail[RIO_ERROR_DETAIL_BYTES];  // the first error in words; empty when none was given
  int32_t orientation;      // TIFF Orientation (1 the normal one); 0 when the file says nothing
};

// Record a status: stored only while no first error (warning) is stored; the
// status is returned so that a driver can write `return rioRecordError(r, s);`.
rioStatus rioRecordError(RCB* rcb, rioStatus status);
rioStatus rioRecordWarning(RCB* rcb, rioStatus status);
// As rioRecordError, with a text that names the cause (printf format); the
// text is kept only with the status it comes with, when that is the first.
rioStatus rioRecordErrorDetail(RCB* rcb, rioStatus status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Life cycle (used by the frame's open and close).
RCB* rioAllocRCB(rioStatus* status);
void rioFreeRCB(RCB* rcb);

// Accessors. Getters on a null RCB answer 0 / 0.0 / null / "NONE" / four
// blanks; setters on a null RCB answer -9, else 0.
rioStatus rioGetRasterError(const RCB* rcb);
rioStatus rioGetRasterWarning(const RCB* rcb);
void rioClearRasterError(RCB* rcb);
int32_t rioGetRasterColumns(const RCB* rcb);
rioStatus rioSetRasterColumns(RCB* rcb, int32_t columns);
int32_t rioGetRasterRows(const RCB* rcb);
rioStatus rioSetRasterRows(RCB* rcb, int32_t rows);
int32_t* rioGetRasterSline(const RCB* rcb);
rioFormatId rioGetRasterReadFormat(const RCB* rcb);
double rioGetRasterColumnDPI(const RCB* rcb);
rioStatus rioSetRasterColumnDPI(RCB* rcb, double dpi);
double rioGetRasterRowDPI(const RCB* rcb);
rioStatus rioSetRasterRowDPI(RCB* rcb, double dpi);
// One static 5-byte buffer shared by all RCBs, overwritten by the next call.
const char* rioGetRasterCreator(const RCB* rcb);
rioStatus rioSetRasterCreator(RCB* rcb, const char* creator);
void* rioGetRasterUserData(const RCB* rcb);
rioStatus rioSetRasterUserData(RCB* rcb, void* data);
rioStatus rioSetRasterUserDataCopy(RCB* rcb, uint64_t size, const void* source);
uint64_t rioGetRasterUserDataSize(const RCB* rcb);
rioStatus rioSetRasterUserDataSize(RCB* rcb, int32_t size);
int32_t rioGetRasterHeaderByte(const RCB* rcb);
rioStatus rioSetRasterHeaderByte(RCB* rcb, int32_t value);
int32_t rioGetRasterXe(const RCB* rcb);
rioStatus rioSetRasterXe(RCB* rcb, int32_t value);
int32_t rioGetRasterYe(const RCB* rcb);
rioStatus rioSetRasterYe(RCB* rcb, int32_t value);
int32_t rioGetRasterPelPath(const RCB* rcb);
rioStatus rioSetRasterPelPath(RCB* rcb, int32_t value);
int32_t rioGetRasterLineProgression(const RCB* rcb);
rioStatus rioSetRasterLineProgression(RCB* rcb, int32_t value);
const char* rioGetRasterSrcdocid(const RCB* rcb);
rioStatus rioSetRasterSrcdocid(RCB* rcb, const char* text);
const char* rioGetRasterDstdocid(const RCB* rcb);
rioStatus rioSetRasterDstdocid(RCB* rcb, const char* text);
const char* rioGetRasterTxtfilid(const RCB* rcb);
rioStatus rioSetRasterTxtfilid(RCB* rcb, const char* text);
const char* rioGetRasterFigid(const RCB* rcb);
rioStatus rioSetRasterFigid(RCB* rcb, const char* text);
const char* rioGetRasterSrcgph(const RCB* rcb);
rioStatus rioSetRasterSrcgph(RCB* rcb, const char* text);
const char* rioGetRasterDoccls(const RCB* rcb);
rioStatus rioSetRasterDoccls(RCB* rcb, const char* text);
const char* rioGetRasterNotes(const RCB* rcb);
rioStatus rioSetRasterNotes(RCB* rcb, const char* text);
// The cause of the first error in words, when the reader gave one; else null.
// After a failed open the same text stays on the input stream.
const char* rioGetRasterErrorDetail(const RCB* rcb);
const char* rioGetStreamErrorDetail(const rioStream* stream);
// The orientation the file declares (TIFF Orientation: 1 rows top to bottom,
// left to right; 2 to 8 the mirrored and turned ones), which the readers do
// not apply; 0 when the file declares none.
int32_t rioGetRasterOrientation(const RCB* rcb);
// Asks a G3, G4 or CALS writer for least-significant-bit-first output; -5
// without a writeState.
rioStatus rioSetRasterReverseBitOrder(RCB* rcb);
