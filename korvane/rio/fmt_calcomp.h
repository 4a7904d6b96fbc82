// CalComp CCRF plot stream (format 12), write only: a text preamble, a binary
// header and rows of 32-pixel groups coded as (repeat count, group) records.
#pragma once

#include "korvane/rio/riolines.h"

rioStatus rioCrfOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioCrfWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioCrfWriteLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioCrfFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioCrfClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioCrfDriver = {
    rioCrfOpen,   rioDrvRefuse,      rioCrfWriteHeader,    rioInitLine,
    rioDrvRefuse, rioCrfWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioCrfFinishWrite, rioCrfClose,
};
