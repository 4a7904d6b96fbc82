// The tiled G4 formats C4 (format 32) and B4 (format 33): a 128-byte header, an
// index of one 4-byte entry per tile, then the tiles back to back, each 512 x
// 512 pixels coded as a G4 page of its own or stored as 32 768 plain bytes.
// The twins differ in a few header fields and in the index entry; both are
// read and written, writing needs a seekable output (the index comes last).
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/riolines.h"

rioStatus rioTiledG4Open(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTiledG4ReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTiledG4WriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTiledG4ReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTiledG4WriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTiledG4FinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioTiledG4Close(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioTiledG4Driver = {
    rioTiledG4Open,      rioTiledG4ReadHeader,  rioTiledG4WriteHeader, rioInitTwoLines,
    rioTiledG4ReadLine,  rioTiledG4WriteLine,   rioDrvNotImplemented,  rioDrvNotImplemented,
    rioDrvNothing,       rioTiledG4FinishWrite, rioTiledG4Close,
};
