// The DI raster format (format 13): a 164-byte little-endian header beginning
// "DI", then the image as one CCITT Group 4 page. Read and written; writing
// needs a seekable output, for the data length is filled in at the end.
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/fmt_g4common.h"

rioStatus rioDiOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioDiReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioDiWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioDiFinishWrite(RCB* rcb, const rioFormatDriver* table);
// The rows written into the header's row count, for a page closed short.
rioStatus rioDiPatchRows(RCB* rcb);

inline constexpr rioFormatDriver rioDiDriver = {
    rioDiOpen,        rioDiReadHeader,  rioDiWriteHeader,     rioG4InitLines,
    rioG4DecodeSline, rio_g4_write_row, rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,    rioDiFinishWrite, rioG4Close,
};
