// PC Paintbrush PCX (format 20), monochrome: one plane of one bit per pixel,
// run-length coded, read and written.
#pragma once

#include "korvane/rio/riolines.h"

rioStatus rioPcxOpen(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPcxReadHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPcxWriteHeader(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPcxReadLine(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPcxWriteLine(RCB* rcb, const rioFormatDriver* table);
// drvFinishWrite: a page closed short gets the rows it holds in its window;
// one closed before its first row fails (-15), with no header.
rioStatus rioPcxFinishWrite(RCB* rcb, const rioFormatDriver* table);
rioStatus rioPcxClose(RCB* rcb, const rioFormatDriver* table);

inline constexpr rioFormatDriver rioPcxDriver = {
    rioPcxOpen,     rioPcxReadHeader, rioPcxWriteHeader,    rioInitLine,
    rioPcxReadLine, rioPcxWriteLine,  rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse,   rioPcxFinishWrite, rioPcxClose,
};
