// Run-length plotter files: Image Systems (format 7), OCE (18) and Graphtec
// (24). Every row is a count of black runs and the runs from right to left,
// each as two big-endian 16-bit distances from the right edge. Formats 7 and
// 18 have a 4-byte header (rows, columns); Graphtec has a 20-byte header
// beginning "GRAPHTEC". None is detected by content: they open by number.
#pragma once

#include "korvane/rio/riolines.h"

// Largest rows and columns the 16-bit fields carry.
constexpr int32_t RIO_RLC_MAX_SIZE = 65534;

// drvOpen: lowers columns and rows to RIO_RLC_MAX_SIZE; 0.
rioStatus rioRlcOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadHeader of formats 7 and 18 (4 bytes) and of format 24 (20 bytes,
// -11 without "GRAPHTEC"); sizes above the RCB's give -15 / -14.
rioStatus rioRlcReadHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioGraphtecReadHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioRlcWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
rioStatus rioGraphtecWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadLine: the next row, damaged rows (runs outside the row, out of order,
// touching, backward, or more than the row can hold) repaired with warning -12.
rioStatus rioRlcDecodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteLine: rows beyond `rows` are dropped with warning -15; runs are cut
// into the row, never dropped.
rioStatus rioRlcEncodeSline(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvFinishWrite: empty rows up to `rows`.
rioStatus rioRlcFinishPage(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvClose: warning -15 when a format 7 page read, or a format 7 or 24 page
// written, has another row count than declared; 0.
rioStatus rioRlcClose(RCB* rcb, const rioFormatDriver* table = nullptr);

inline constexpr rioFormatDriver rioRlcDriver = {
    rioRlcOpen,        rioRlcReadHeader,  rioRlcWriteHeader,    rioInitLine,
    rioRlcDecodeSline, rioRlcEncodeSline, rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,     rioRlcFinishPage,  rioRlcClose,
};

inline constexpr rioFormatDriver rioGraphtecDriver = {
    rioRlcOpen,           rioGraphtecReadHeader, rioGraphtecWriteHeader,
    rioInitLine,          rioRlcDecodeSline,     rioRlcEncodeSline,
    rioDrvNotImplemented, rioDrvNotImplemented,  rioDrvNothing,
    rioRlcFinishPage,     rioRlcClose,
};
