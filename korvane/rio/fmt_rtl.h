// HP RTL (format 8) and NovaJET (format 19) plotter streams, write only:
// printer commands that set up the page, every row as PCL raster data with
// compression method 1 ((repeat - 1, byte) pairs), and the page end. RTL wraps
// the raster in an HP-GL/2 page set-up sized to the picture.
#pragma once

#include "korvane/rio/riolines.h"

// Resolution taken where the picture has none (a DPI that is not positive).
constexpr double RIO_RTL_DEFAULT_DPI = 200.0;

// Sends the template's text before its "#", the value in decimal and the text
// after it, in one write; -8 recorded on a short write.
rioStatus rtlWriteCommand(RCB* rcb, const char* command, int32_t value);

// drvOpen: -16 recorded for reading; the writer's state (row buffer) from
// rastHeap, -3 recorded when it cannot be had.
rioStatus rioRtlOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRtlWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioNovajetWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteLine: the row command and the row's encoded bytes.
rioStatus rioRtlWriteLine(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRtlFinishWrite(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioNovajetFinishWrite(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvClose: releases the state; 0.
rioStatus rioRtlClose(RCB* rcb, const rioFormatDriver* table = nullptr);

inline constexpr rioFormatDriver rioRtlDriver = {
    rioRtlOpen,   rioDrvRefuse,      rioRtlWriteHeader,    rioInitLine,
    rioDrvRefuse, rioRtlWriteLine,   rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvRefuse, rioRtlFinishWrite, rioRtlClose,
};

inline constexpr rioFormatDriver rioNovajetDriver = {
    rioRtlOpen,   rioDrvRefuse,          rioNovajetWriteHeader, rioInitLine,
    rioDrvRefuse, rioRtlWriteLine,       rioDrvNotImplemented,  rioDrvNotImplemented,
    rioDrvRefuse, rioNovajetFinishWrite, rioRtlClose,
};
