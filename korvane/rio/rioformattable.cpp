// The format-driver table (one row of eleven operations per format number),
// the shared slot bodies, the empty driver and the formats' display names.
#include "korvane/rio/ccittg3.h"
#include "korvane/rio/ccittg4.h"
#include "korvane/rio/fmt_calcomp.h"
#include "korvane/rio/fmt_cals.h"
#include "korvane/rio/fmt_chunked.h"
#include "korvane/rio/fmt_di.h"
#include "korvane/rio/fmt_filenet.h"
#include "korvane/rio/fmt_fixedpage.h"
#include "korvane/rio/fmt_hpgl.h"
#include "korvane/rio/fmt_intergraph.h"
#include "korvane/rio/fmt_jdl.h"
#include "korvane/rio/fmt_pcl.h"
#include "korvane/rio/fmt_pcx.h"
#include "korvane/rio/fmt_postscript.h"
#include "korvane/rio/fmt_rastergraphics.h"
#include "korvane/rio/fmt_rlc.h"
#include "korvane/rio/fmt_rtl.h"
#include "korvane/rio/fmt_tagged.h"
#include "korvane/rio/fmt_tiledg4.h"
#include "korvane/rio/fmt_versatec.h"
#include "korvane/rio/makerheader.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/riolines.h"
#include "korvane/rio/rnl.h"
#include "korvane/rio/runrecord.h"
#include "korvane/rio/tiff.h"

rioStatus rioDrvNotImplemented(RCB*, const rioFormatDriver*) { return RIO_NOT_IMPLEMENTED; }
rioStatus rioDrvRefuse(RCB* rcb, const rioFormatDriver*) {
  return rioRecordError(rcb, RIO_NOT_IMPLEMENTED);
}
rioStatus rioDrvNothing(RCB*, const rioFormatDriver*) { return RIO_OK; }

constexpr rioFormatDriver rioEmptyDriver = {
    rioDrvNotImplemented, rioDrvNotImplemented, rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNotImplemented, rioDrvNotImplemented, rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNotImplemented, rioDrvNotImplemented, rioDrvNotImplemented,
};

namespace {

// The finishing of a format whose page is coded rows or whose header holds
// fields filled in at the end: a page closed before its first row gets its
// header first, so that the rows its finishing codes (or the fields it fills
// in) land in a file that is a page.
template <rioDriverOp Finish>
rioStatus headerThenFinish(RCB* rcb, const rioFormatDriver* table) {
  if (rioStatus s = rioWriteHeaderOnce(rcb)) return s;
  return Finish(rcb, table);
}

template <const rioFormatDriver& Driver>
constexpr rioFormatDriver pageDriver() {
  rioFormatDriver d = Driver;
  d.drvFinishWrite = headerThenFinish<Driver.drvFinishWrite>;
  return d;
}

// The finishing of a format whose header declares the rows and whose coding
// cannot make up the missing ones: a page closed short says in its header the
// rows it holds; one closed before its first row would be no page, so it gets
// no header and fails.
template <rioDriverOp Finish, rioStatus (*PatchRows)(RCB*)>
rioStatus rowsThenFinish(RCB* rcb, const rioFormatDriver* table) {
  if (rcb->rowsWritten == 0) return rioRecordError(rcb, RIO_BAD_ROWS);
  if (rioStatus s = Finish(rcb, table)) return s;
  if (rcb->rowsWritten >= rcb->rows) return RIO_OK;
  return PatchRows(rcb);
}

template <const rioFormatDriver& Driver, rioStatus (*PatchRows)(RCB*)>
constexpr rioFormatDriver declaredRowsDriver() {
  rioFormatDriver d = Driver;
  d.drvFinishWrite = rowsThenFinish<Driver.drvFinishWrite, PatchRows>;
  return d;
}

constexpr rioFormatDriver kRunRecord = {
    rioDrvNothing,         rioRunRecordReadHeader, rioDrvNothing,        rioInitLine,
    rioRunRecordReadLine,  rioRunRecordWriteLine,  rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,         rioDrvNothing,          rioDrvNothing,
};

constexpr rioFormatDriver kRunLength = {
    rioHeaderOpen,     rioHeaderRead,     rioHeaderWrite,       rioInitLine,
    rioRnlDecodeSline, rioRnlEncodeSline, rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,     rioRnlFinishPage,  rioRnlClose,
};

constexpr rioFormatDriver kG3 = {
    rioG3FormatOpen,  rioHeaderRead,    rioG3FormatWriteHeader, rioG3InitLines,
    rioG3DecodeSline, rioG3EncodeSline, rioDrvNotImplemented,   rioDrvNotImplemented,
    rioDrvNothing,    rioG3FinishPage,  rioG3Close,
};

constexpr rioFormatDriver kG4 = {
    rioG4FormatOpen,  rioHeaderRead,    rioHeaderWrite,       rioG4InitLines,
    rioG4DecodeSline, rioG4EncodeSline, rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,    rioG4FinishPage,  rioG4Close,
};

constexpr rioFormatDriver kTiff = {
    tifOpen,     tifReadHeader, tifWriteHeader,       tifInitLines,
    tifReadLine, tifWriteLine,  rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing, tifFinishWrite, tifClose,
};

}  // namespace

// Formats whose drivers are not built yet refuse through the empty driver.
constexpr rioFormatDriver rioFormatTable[RIO_FORMAT_COUNT + 1] = {
    rioEmptyDriver,  // 0: detect, never dispatched
    kRunRecord,      // 1
    rioEmptyDriver,  // 2
    pageDriver<kRunLength>(),      // 3
    declaredRowsDriver<kG3, rioHeaderPatchRows>(),  // 4 G3
    declaredRowsDriver<kG4, rioHeaderPatchRows>(),  // 5 G4
    declaredRowsDriver<rioCalsDriver, rioCalsPatchRows>(),  // 6 CALS
    pageDriver<rioRlcDriver>(),  // 7 RLC
    rioRtlDriver,  // 8 RTL
    rioPostScriptDriver,  // 9 PostScript
    kTiff,           // 10 TIFF
    rioJdlDriver,  // 11 JDL
    rioCrfDriver,  // 12 CCRF
    declaredRowsDriver<rioDiDriver, rioDiPatchRows>(),  // 13 DI
    rioPclDriver,  // 14 PCL
    kTiff,           // 15 TIFF Optigraphics
    rioVbfDriver,  // 16 VBF
    kTiff,           // 17 TIFF HP AIMS
    pageDriver<rioRlcDriver>(),  // 18 OCE
    rioNovajetDriver,  // 19 NovaJET
    rioPcxDriver,  // 20 PCX
    rioRleDriver,  // 21 RLE
    kTiff,           // 22 TIFF uncompressed
    kTiff,           // 23 TIFF G3
    pageDriver<rioGraphtecDriver>(),  // 24 Graphtec
    pageDriver<rioImgDriver>(),  // 25 FileNET v2
    pageDriver<rioImgDriver>(),  // 26 FileNET v3
    kTiff,           // 27 tiled TIFF
    rioJd4Driver,  // 28 JDL4000E
    rioHpgDriver,  // 29 HP-GL/2
    rioFixedPageDriver,  // 30 fixed page
    pageDriver<rioIntergraphDriver>(),  // 31 Intergraph
    pageDriver<rioTiledG4Driver>(),  // 32 C4
    pageDriver<rioTiledG4Driver>(),  // 33 B4
    declaredRowsDriver<rioTaggedDriver, rioTaggedPatchRows>(),  // 34 tagged
    rioChunkedDriver,  // 35 chunked header
};

const rioFormatName rioFormatShortNames[] = {
    {"RNL", 3},  {"G3 L", 4}, {"G4 L", 5}, {"CG4", 6},  {"RLC", 7},  {"RTL", 8},  {"PS L", 9},
    {"TIF", 10}, {"JDL", 11}, {"CRF", 12}, {"PCL", 14}, {"OPT", 15}, {"VBF", 16}, {"AIM", 17},
    {"OCE", 18}, {"NVJ", 19}, {"PCX", 20}, {"RLE", 21}, {"TIF", 22}, {"TIF", 23}, {"RLC", 24},
    {"TIF", 27}, {"JD4", 28}, {"HPG", 29}, {nullptr, -1},
};

const rioFormatName rioFormatLongNames[] = {
    {"VYR Runlength (RNL) L", 3},
    {"VYR CCITT G3 (G3) L", 4},
    {"VYR CCITT G4 (G4) L", 5},
    {"CALS CCITT G4 (CG4) L", 6},
    {"Image Systems Runlength (RLC) L", 7},
    {"HP RasterTransferLanguage (RTL)", 8},
    {"Postscript (PS) L", 9},
    {"Aldus TIFF 5.0 (TIF) L", 10},
    {"JDL Express Plotter (JDL) L", 11},
    {"CalComp CCRF (CRF) L", 12},
    {"HP PageControlLanguage (PCL) L", 14},
    {"Optigraphics (OPT) L", 15},
    {"Versatec Block Format (VBF) L", 16},
    {"HP AIMS (AIM) L", 17},
    {"OCE Raster Plotter Format L", 18},
    {"NovaJET RTL subset (NVJ) L", 19},
    {"PC Paintbrush PCX L", 20},
    {"Raster Graphics RLE L", 21},
    {"Uncompressed tiff (TIF) L", 22},
    {"G3 tiff (TIF) L", 23},
    {"Graphtec RLC (RLC) L", 24},
    {"Filenet (IMG) L", 26},
    {"Tiled Tiff Version 6.0 (TI6) L", 27},
    {"JDL NEW JDL4000E (JD4) L", 28},
    {"HP GraphicsLanguage (HPG) L", 29},
    {nullptr, -1},
};
