// CCITT Group 4 (T.6) coding of rows between an RCB's sline / previousSline
// and its stream, and the slots of the maker's G4 format (5). The row entry
// points have the driver-slot shape, so drivers that carry G4 data (CALS,
// TIFF, ...) put them straight into their table rows or call them with just
// the RCB; strips and tiles restart the coding and may code rows of their own
// width. The codec turns round bytes stored least significant bit first as it
// reads them (readState's reverseBitOrder) and never reverses stream buffers
// in place.
// Format 5's row: rioG4FormatOpen, rioHeaderRead, rioHeaderWrite,
// rioG4InitLines, rioG4DecodeSline, rioG4EncodeSline, rioDrvNotImplemented
// twice, rioDrvNothing, rioG4FinishPage, rioG4Close.
#pragma once

#include "korvane/rio/rcb.h"

// drvInitLines: both row buffers through rioInitTwoLines; 0 or -3.
rioStatus rioG4InitLines(RCB* rcb, const rioFormatDriver* table = nullptr);
// Reads currentByte and nextByte (in coding order), clears eolRun; -10 when
// the input has no byte at all.
rioStatus rioG4PrimeInput(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadLine: next row into sline against previousSline (primes itself when
// rowsRead is 0): 0, -1 end of page, -10 (the row needs bits past the end of
// the input), -12 (bad codes, changing elements out of order or beyond the
// width), -13; failures recorded. Data that simply stops after its last row
// (no EOFB) ends the page with -1.
rioStatus rioG4DecodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteLine: codes sline against previousSline; always 0.
rioStatus rioG4EncodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvFinishWrite: EOFB and the last, partly filled word; always 0. The writer
// is left empty.
rioStatus rioG4FinishPage(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvClose: warning -15 when the rows read or written differ from rows; 0.
rioStatus rioG4Close(RCB* rcb, const rioFormatDriver* table = nullptr);

// The same row coding over buffers of the driver's own, for rows of another
// width than the page's (a tile's): the reference must follow a (0, 0) guard
// pair, rowEnd bounds the decoded row (columns + 3 values always suffice).
// The reader must have been primed or restarted. Statuses as above; -5
// recorded when the RCB lacks the state or stream.
rioStatus rioG4DecodeRow(RCB* rcb, const int32_t* reference, int32_t* row, const int32_t* rowEnd,
                         int32_t columns);
rioStatus rioG4EncodeRow(RCB* rcb, const int32_t* reference, const int32_t* row,
                         int32_t columns);

// Restarting at an independent piece of coded data (a strip, a tile): the
// reference row becomes empty and the reader takes its next bits from the
// input stream's cursor, which the driver has put at a byte boundary; the
// writer starts a fresh word (after rioG4FinishPage ended the piece). 0, or
// -5 recorded when the RCB lacks the state or stream.
rioStatus rioG4RestartInput(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioG4RestartOutput(RCB* rcb, const rioFormatDriver* table = nullptr);

// drvOpen of format 5: rioHeaderOpen, then codePosition 31 on the write side.
rioStatus rioG4FormatOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
