// Row buffers of an RCB and the two run-list routines that readers decoding
// rows piecewise share. Every buffer holds a (0, 0) guard pair just before its
// list (codecs look one pair before the first run) and room for the longest
// list a row of the RCB's columns can have.
#pragma once

#include <cstdint>

#include "korvane/rio/rcb.h"

// Values (int32) of one row buffer for a row of the given width: guard pair,
// ceil(columns / 2) runs, terminator pair. 0 for a negative width.
uint64_t rioSlineValues(int32_t columns);

// One row buffer (drvInitLines of one-row codings); 0 or -3 recorded.
rioStatus rioInitLine(RCB* rcb, const rioFormatDriver* table = nullptr);
// Two row buffers (codings against the previous row); 0 or -3 recorded, and
// then the RCB has no buffer at all.
rioStatus rioInitTwoLines(RCB* rcb, const rioFormatDriver* table = nullptr);
// Releases both buffers; always 0.
rioStatus rioFreeLines(RCB* rcb);

// Rewrites the list in place into a valid sline of the width: runs sorted as
// given are clipped, empty ones dropped, touching or overlapping ones merged,
// everything from a start at or beyond the width on dropped.
void rioNormalizeSline(int32_t* runs, int32_t width);
// Appends source's runs shifted right by shift behind the list whose last end
// value (or first terminator value, when empty) is at position; merges at the
// join; returns the position of the last end value now in the list.
int32_t* rioAppendSline(int32_t* position, const int32_t* source, int32_t shift);
