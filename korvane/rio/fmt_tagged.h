// The tagged format (format 34): a header of tags, each the byte 0x9B and a
// code letter, then one CCITT Group 4 page. Read and written; writing needs a
// seekable output, for the data length is filled in at the end.
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/fmt_g4common.h"
#include "korvane/rio/riolines.h"

rioStatus rioTaggedOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTaggedReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTaggedWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTaggedReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTaggedFinishWrite(RCB* rcb, const rioFormatDriver* table);
// The rows written into both row counts of the size tag, for a page closed short.
rioStatus rioTaggedPatchRows(RCB* rcb);

inline constexpr rioFormatDriver rioTaggedDriver = {
    rioTaggedOpen,     rioTaggedReadHeader,  rioTaggedWriteHeader, rioInitTwoLines,
    rioTaggedReadLine, rio_g4_write_row,     rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,     rioTaggedFinishWrite, rioG4Close,
};
