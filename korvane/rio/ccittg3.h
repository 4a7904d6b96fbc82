// CCITT Group 3 one-dimensional coding (T.4 modified Huffman with EOL codes)
// of rows between an RCB's sline and its streams, and the slots of the maker's
// G3 format (4). The run codes, the bit reader and writer and their state in
// the rioCodecState are those of the G4 codec; only the row framing differs.
// Every entry point has the driver-slot shape.
// Format 4's row: rioG3FormatOpen, rioHeaderRead, rioG3FormatWriteHeader,
// rioG3InitLines, rioG3DecodeSline, rioG3EncodeSline, rioDrvNotImplemented
// twice, rioDrvNothing, rioG3FinishPage, rioG3Close.
#pragma once

#include "korvane/rio/rcb.h"

// drvInitLines: both row buffers through rioInitTwoLines (each row is coded by
// itself; the second buffer keeps the frame's swap meaningful); 0 or -3.
rioStatus rioG3InitLines(RCB* rcb, const rioFormatDriver* table = nullptr);
// Empties the reading position and marks the start of coded data, where one
// EOL (with any fill) is skipped before the first row; the next bits come from
// the stream's cursor. 0; -10 recorded when the input holds no byte at all.
rioStatus rioG3PrimeInput(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadLine: next row into sline (primes itself when rowsRead is 0): 0, -1
// end of page (an EOL where a row should begin after an EOL: RTC), -10 (the
// row needs bits past the end of the input), -12 (bits that start no code, or
// a run of length 0 inside the row), -14 (runs beyond the width); failures
// recorded. A row whose EOL comes early is white to the width; a row that
// fills the width is complete at the end of the input or before bits that are
// no EOL, so pieces that end without RTC lose no row.
rioStatus rioG3DecodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteLine: the row's runs then an EOL that ends on a byte boundary (fill
// bits before it); the first row of the RCB is preceded by a plain EOL; 0.
rioStatus rioG3EncodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvFinishWrite: five EOLs (RTC with the last row's EOL) and the last word
// completed with 0 bits; 0. The writer is left empty.
rioStatus rioG3FinishPage(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvClose: warning -15 when the rows read or written differ from rows; 0.
rioStatus rioG3Close(RCB* rcb, const rioFormatDriver* table = nullptr);

// Restarting at an independent piece of coded data (a TIFF strip): the reader
// as rioG3PrimeInput but without touching the stream; the writer on a fresh
// word, and once rows were written it opens the piece with a plain EOL, as
// the first row does, so that every piece can be decoded by itself. 0, or -5
// recorded when the RCB lacks the state or stream.
rioStatus rioG3RestartInput(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioG3RestartOutput(RCB* rcb, const rioFormatDriver* table = nullptr);

// drvOpen of format 4: rioHeaderOpen, then codePosition 31 on the write side.
rioStatus rioG3FormatOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteHeader of format 4: byte-aligned rows stored least significant bit
// first (codingOptions 1), then the maker's header with subtype 1.
rioStatus rioG3FormatWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
