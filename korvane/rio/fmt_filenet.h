// The FileNET IMG format (formats 25 and 26, one driver): a page cut into a
// grid of tiles, each tile a list of segments of a few rows, each segment a
// coded stream of its own (G4 when written here; G3, plain and white segments
// are read too). Header version 2 (one tile) is read; version 3 (directory,
// image header, tile directory) is read and written. Writing needs a seekable
// output, for the lengths and the tile directory are filled in at the end.
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"

rioStatus rioImgOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioImgReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioImgWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioImgReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioImgWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioImgFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioImgClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioImgDriver = {
    rioImgOpen,     rioImgReadHeader,  rioImgWriteHeader,    rioInitTwoLines,
    rioImgReadLine, rioImgWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,  rioImgFinishWrite, rioImgClose,
};
