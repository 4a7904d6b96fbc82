// TIFF writer internals shared by its header, row and page-replacement files:
// values in the write state's byte order and the entries of the IFD.
#pragma once

#include "korvane/rio/tiffstate.h"

// A short write (or a stream that lost a write) records and returns -8.
rioStatus tifWriteShort(RCB* rcb, const tifState* st, uint16_t value);
rioStatus tifWriteLong(RCB* rcb, const tifState* st, uint32_t value);
rioStatus tifWriteBytes(RCB* rcb, const void* bytes, int32_t count);
// The rational nearest x with a denominator of at most 2147483647; -18 for a
// magnitude above 2147483647 (or not a number).
rioStatus tifWriteRational(RCB* rcb, const tifState* st, double x);
// A whole entry whose values fit its value field: BYTE or ASCII from `text`,
// SHORT one or two values, LONG one value; -18 otherwise.
rioStatus tifWriteEntry(RCB* rcb, const tifState* st, uint16_t tag, uint16_t type, uint32_t count,
                        uint32_t value, uint32_t second = 0, const char* text = nullptr);
// Tag and type now; the position of the count field, for tifPatchEntry.
rioStatus tifReserveEntry(RCB* rcb, const tifState* st, uint16_t tag, uint16_t type,
                          int32_t* position);
// Fills a reserved entry: values that fit go into its value field, larger
// ones at the end of the output (which then ends after them). `longs` for
// LONG and SHORT, `doubles` for RATIONAL, `text` for ASCII.
rioStatus tifPatchEntry(RCB* rcb, const tifState* st, int32_t position, uint16_t type,
                        uint32_t count, const uint32_t* longs, const double* doubles = nullptr,
                        const char* text = nullptr);
// Begins the file before the first row: the header (or the copied pages
// before a replaced one) and the IFD with its larger values.
rioStatus tifBeginFile(RCB* rcb, tifState* st);
// The output position as a seekable offset; seek failures pass on the
// stream's code.
rioStatus tifSeekOutput(RCB* rcb, int64_t offset);
