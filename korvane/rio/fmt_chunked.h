// The chunked-header format (format 35, read only): a chain of directory
// blocks leads to an entry chunk and from it to the raster chunk, whose tile
// table places the image's tiles, each a CCITT G4 page of its own (or absent,
// and then white). The reader's state lives in the RCB.
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"

rioStatus rioChunkedOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioChunkedReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioChunkedReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioChunkedClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioChunkedDriver = {
    rioChunkedOpen,     rioChunkedReadHeader, rioDrvRefuse,         rioInitTwoLines,
    rioChunkedReadLine, rioDrvRefuse,         rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,      rioDrvRefuse,         rioChunkedClose,
};
