// Row buffers of an RCB and the two run-list routines that readers decoding
// rows piecewise share. Every buffer holds a (0, 0) guard pair just before its
// list (codecs look one pair before the first run) and room for the longest
// list a row of the RCB's columns can have.
#pragma once

#include <cstdint>

#include "korvane/rio/rcb.h"

// Values (int32) of one row buffer for a row of the given width: guard pair,
// ceil(columns / 2) runs, terminator pair.
uint64_t rioSlineValues(int32_t columns);

// Widest row the layer makes buffers for (64 MB a buffer); a file claiming
// more is refused before anything is allocated for it.
constexpr int32_t RIO_MAX_COLUMNS = 1 << 24;

// One row buffer (drvInitLines of one-row codings); 0, -3 recorded, or -14
// recorded for columns below 0 or above RIO_MAX_COLUMNS.
rioStatus rioInitLine(RCB* rcb, const rioFormatDriver* table = nullptr);
// Two row buffers (codings against the previous row); 0 or -3 recorded, and
// then the RCB has no buffer at all.
rioStatus rioInitTwoLines(RCB* rcb, const rioFormatDriver* table = nullptr);
// Releases both buffers; always 0.
rioStatus rioFreeLines(RCB* rcb);

// Rewrites the list in place into a valid sline of the width: runs are cut to
// columns 0 to width - 1, empty ones dropped, a run starting at or before the
// end of the run kept before it merged into that one, and everything from a
// start at or beyond the width on dropped.
void rioNormalizeSline(int32_t* runs, int32_t width);
// Appends source's runs shifted right by shift behind the list whose last end
// value (or first terminator value, when empty) is at position; merges at the
// join; returns the position of the last end value now in the list.
int32_t* rioAppendSline(int32_t* position, const int32_t* source, int32_t shift);
// The same join for rows pieced from tiles that may reach past the image:
// runs are cut at `width` (those starting there or beyond are dropped) and any
// run touching or overlapping the last one is merged into it, so the joined
// row stays a valid list of at most ceil(width / 2) runs whatever the pieces.
int32_t* rioAppendSlineWithin(int32_t* position, const int32_t* source, int32_t shift,
                              int32_t width);
