// PostScript stream (format 9), write only: a prolog, then every row as one
// text line of horizontal segments, one per black run, at a fixed 300 pixels
// per inch, and "stroke showpage" at the end.
#pragma once

#include "korvane/rio/riolines.h"

// Rows a page holds (16 inches at the fixed scale). A row beyond them is not
// written and fails with -15, recorded in the RCB, so the caller learns that
// its picture did not fit; the page still ends properly at close.
constexpr int32_t RIO_PS_MAX_ROWS = 4800;

// drvOpen: 0 for an RCB writing format 9, else -16 recorded.
rioStatus rioPsOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioPsWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioPsWriteLine(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvFinishWrite: "stroke showpage"; -8 (not recorded) on a short write.
rioStatus rioPsFinishWrite(RCB* rcb, const rioFormatDriver* table = nullptr);

inline constexpr rioFormatDriver rioPostScriptDriver = {
    rioPsOpen,    rioDrvRefuse,     rioPsWriteHeader,     rioInitLine,
    rioDrvRefuse, rioPsWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioPsFinishWrite, rioDrvNothing,
};
