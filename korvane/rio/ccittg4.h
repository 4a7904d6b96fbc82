// CCITT Group 4 (T.6) coding of rows between an RCB's sline / previousSline
// and its stream, and the slots of the maker's G4 format (5). Every entry point
// has the driver-slot shape, so drivers that carry G4 data (CALS, TIFF, ...)
// put them straight into their table rows or call them with just the RCB.
// Format 5's row: rioG4FormatOpen, rioHeaderRead, rioHeaderWrite,
// rioG4InitLines, rioG4DecodeSline, rioG4EncodeSline, rioDrvNotImplemented
// twice, rioDrvNothing, rioG4FinishPage, rioG4Close.
#pragma once

#include "korvane/rio/rcb.h"

// drvInitLines: both row buffers through rioInitTwoLines; 0 or -3.
rioStatus rioG4InitLines(RCB* rcb, const rioFormatDriver* table = nullptr);
// Reads currentByte and nextByte, clears eolRun, presets pendingAction; -10.
rioStatus rioG4PrimeInput(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadLine: next row into sline against previousSline (primes itself when
// rowsRead is 0): 0, -1 end of page, -10, -12, -13, -18; failures recorded.
rioStatus rioG4DecodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteLine: codes sline against previousSline; always 0.
rioStatus rioG4EncodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvFinishWrite: EOFB and the last, partly filled word; always 0.
rioStatus rioG4FinishPage(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvClose: warning -15 when the rows read or written differ from rows; 0.
rioStatus rioG4Close(RCB* rcb, const rioFormatDriver* table = nullptr);

// drvOpen of format 5: rioHeaderOpen, then codePosition 31 on the write side
// and pendingAction preset on the read side.
rioStatus rioG4FormatOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
