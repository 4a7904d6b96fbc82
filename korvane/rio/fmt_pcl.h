// HP PCL printer stream (format 14), write only: one uncompressed raster
// graphic, one transfer command per row.
#pragma once

#include <cstdint>

#include "korvane/rio/riolines.h"

rioStatus rioPclOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPclWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPclWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPclFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPclClose(RCB* rcb, const rioFormatDriver* table);

// Writes the template with its first "#" replaced by the number in decimal (a
// template without "#" as it is); a short write records and answers -8.
rioStatus pclWriteNumbered(RCB* rcb, const char* pattern, int64_t number);

inline constexpr rioFormatDriver rioPclDriver = {
    rioPclOpen,   rioDrvRefuse,      rioPclWriteHeader,    rioInitLine,
    rioDrvRefuse, rioPclWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioPclFinishWrite, rioPclClose,
};
