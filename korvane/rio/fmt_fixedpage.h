// The fixed-page format (format 30), read only: an uncompressed bi-level page
// of one of two fixed sizes behind a fixed-length header.
#pragma once

#include "korvane/rio/riolines.h"

rioStatus rioFixedPageOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioFixedPageReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioFixedPageReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioFixedPageClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioFixedPageDriver = {
    rioFixedPageOpen,     rioFixedPageReadHeader, rioDrvRefuse,         rioInitLine,
    rioFixedPageReadLine, rioDrvRefuse,           rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse,         rioDrvRefuse,           rioFixedPageClose,
};
