// JDL raster plotter streams, write only: JDL Express (format 11), rows as
// bitmaps between fixed escape sequences, and JDL4000E (format 28), a sized
// header and rows as (repeat, byte) pairs.
#pragma once

#include "korvane/rio/riolines.h"

rioStatus rioJdlOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJdlWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJdlWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJdlFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJdlClose(RCB* rcb, const rioFormatDriver* table);

rioStatus rioJd4Open(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJd4WriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJd4WriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJd4FinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioJd4Close(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioJdlDriver = {
    rioJdlOpen,   rioDrvRefuse,      rioJdlWriteHeader,    rioInitLine,
    rioDrvRefuse, rioJdlWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioJdlFinishWrite, rioJdlClose,
};

inline constexpr rioFormatDriver rioJd4Driver = {
    rioJd4Open,   rioDrvRefuse,      rioJd4WriteHeader,    rioInitLine,
    rioDrvRefuse, rioJd4WriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioJd4FinishWrite, rioJd4Close,
};
