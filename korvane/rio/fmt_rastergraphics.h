// Raster Graphics RLE plot stream (format 21), write only: a command header
// with the image size, then rows coded with PackBits.
#pragma once

#include <cstdint>

#include "korvane/rio/riolines.h"

rioStatus rioRleOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioRleWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioRleWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioRleClose(RCB* rcb, const rioFormatDriver* table);

// Codes `count` bytes as PackBits literal packets of at most 128 bytes into
// `out`; answers the end of what was written (count + ceil(count / 128) bytes).
uint8_t* rleWriteLiteral(const uint8_t* bytes, int32_t count, uint8_t* out);
// Codes one row with PackBits into `out` (room for count + count / 128 + 1
// bytes); answers the end of what was written.
uint8_t* rlePackRow(const uint8_t* bytes, int32_t count, uint8_t* out);

inline constexpr rioFormatDriver rioRleDriver = {
    rioRleOpen,   rioDrvRefuse, rioRleWriteHeader, rioInitLine,   rioDrvRefuse, rioRleWriteLine,
    rioDrvRefuse, rioDrvRefuse, rioDrvRefuse,      rioDrvNothing, rioRleClose,
};
