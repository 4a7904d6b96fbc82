// CALS Type I raster files (format 6): sixteen 128-byte text header records,
// then the G4 data of one page, coded by the G4 codec. The reader keeps the
// identifying records as a "Cals" text block in the RCB's user data, and a
// writer given such a block copies those records unchanged.
#pragma once

#include "korvane/rio/ccittg4.h"
#include "korvane/rio/rcb.h"

constexpr int32_t RIO_CALS_RECORD_BYTES = 128;
constexpr int32_t RIO_CALS_RECORDS = 16;

// drvOpen: a zeroed coding state for each direction that is format 6 and has
// none (-3, not recorded, when memory runs out); the writer starts an empty word.
rioStatus rioCalsOpen(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvReadHeader: records 1 to 16, taken by position; fills size, density,
// orientation and texts, and leaves the text block as user data.
rioStatus rioCalsReadHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
// drvWriteHeader: the 16 records from the RCB, records 1 to 6 and 11 from a
// "Cals" text block in the user data when there is one.
rioStatus rioCalsWriteHeader(RCB* rcb, const rioFormatDriver* table = nullptr);
// The rows written into the rpelcnt record, for a page closed short.
rioStatus rioCalsPatchRows(RCB* rcb);

inline constexpr rioFormatDriver rioCalsDriver = {
    rioCalsOpen,      rioCalsReadHeader, rioCalsWriteHeader,   rioG4InitLines,
    rioG4DecodeSline, rioG4EncodeSline,  rioDrvNotImplemented, rioDrvNotImplemented,
    rioDrvNothing,    rioG4FinishPage,   rioG4Close,
};
