// The maker's raster header shared by its run-length (3), G3 (4) and G4 (5)
// formats: 90 defined bytes written as 128 (length field 128) beginning with
// the creator code "VYR " and a subtype byte 0, 1 or 2. The three drivers use
// these as (or from) their first slots.
#pragma once

#include "korvane/rio/rcb.h"

constexpr int32_t RIO_MAKER_HEADER_FIXED = 90;     // bytes the reader decodes
constexpr int32_t RIO_MAKER_HEADER_WRITTEN = 128;  // bytes the writer puts out
// Longest header accepted on reading: the extra bytes become a malloc block,
// so a length field beyond any header ever written is taken as damage (-11).
constexpr int32_t RIO_MAKER_HEADER_MAX = 65535;

// drvOpen of format 3 and first step of formats 4 and 5: a zero-filled
// rioCodecState for each direction the RCB has; -3 recorded. A format 3
// writer keeps at most 32 767 columns (the records' column fields are 15-bit).
rioStatus rioHeaderOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadHeader of formats 3, 4, 5: checks the subtype against readFormat,
// sets size, resolution (rowDpi from offset 18, columnDpi from 22, as written), headerByte, xe, ye, the read-side codingOptions,
// byteAlignedRows, reverseBitOrder, and keeps the bytes past 90 as userData.
rioStatus rioHeaderRead(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteHeader of formats 3 and 5 (format 4 sets its coding fields first):
// the 128 bytes with the subtype of writeFormat; bytes 50-54 from writeState.
rioStatus rioHeaderWrite(RCB* rcb, const rioFormatDriver* table = nullptr);
// The rows written into the header's row count, for a page closed short.
rioStatus rioHeaderPatchRows(RCB* rcb);
