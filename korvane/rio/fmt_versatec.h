// Versatec Block Format plot stream (format 16), write only: blocks of
// big-endian 16-bit words; every row has the scan-line length of the plotter
// model named by the environment variable VYR_VBF.
#pragma once

#include <cstdint>

#include "korvane/rio/riolines.h"

// Model index 0 to 34: 1 when VYR_VBF is not set, 0 for a name not known.
int32_t vbfModelFromEnvironment();
// Bytes per scan line of a model; 0 for index 0 or an index out of range.
uint16_t vbfBytesPerLine(int32_t model);

rioStatus rioVbfOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioVbfWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioVbfWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioVbfFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioVbfClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioVbfDriver = {
    rioVbfOpen,   rioDrvRefuse,      rioVbfWriteHeader,    rioInitLine,
    rioDrvRefuse, rioVbfWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioVbfFinishWrite, rioVbfClose,
};
