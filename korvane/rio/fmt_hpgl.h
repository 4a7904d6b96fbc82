// HP-GL/2 plot stream (format 29), write only: the image as vectors, one pen
// stroke per black run, in the 7-bit polyline-encoded form, entered from PCL.
#pragma once

#include <cstdint>

#include "korvane/rio/riolines.h"

// The value in the 7-bit polyline encoding (1 to 7 characters); answers the
// number of characters written, without a terminator.
int32_t hpglEncodeNumber(char* buffer, int32_t value);

rioStatus rioHpgOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioHpgWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioHpgWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioHpgFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioHpgClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioHpgDriver = {
    rioHpgOpen,   rioDrvRefuse,      rioHpgWriteHeader,    rioInitLine,
    rioDrvRefuse, rioHpgWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioHpgFinishWrite, rioHpgClose,
};
