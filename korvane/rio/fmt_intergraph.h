// The Intergraph raster format (format 31): a header of 256-byte blocks whose
// length its words-to-follow field gives (the writer's is 1024 bytes), then
// one page: CCITT G4 stored least significant bit first (read and written), or
// a byte-wise run coding (read only). The reader's state lives in the RCB, so
// several Intergraph files may be open at once.
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"

rioStatus rioIntergraphOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioIntergraphReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioIntergraphWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioIntergraphReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioIntergraphWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioIntergraphFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioIntergraphClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioIntergraphDriver = {
    rioIntergraphOpen,     rioIntergraphReadHeader,  rioIntergraphWriteHeader, rioInitTwoLines,
    rioIntergraphReadLine, rioIntergraphWriteLine,   rioDrvRefuse,             rioDrvRefuse,
    rioDrvRefuse,          rioIntergraphFinishWrite, rioIntergraphClose,
};
