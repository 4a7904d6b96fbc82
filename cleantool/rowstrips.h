// The sorted rows filed by vertical strips of the page, for gathering regions:
// a region's band walk then visits only the rows beside it. Places are the
// rows' positions in the list as sorted when the index was made.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

struct scRowStrips;

// The index of the page's row list as it stands (sorted); null when memory ran
// out or there is no row.
scRowStrips* newRowStrips(const scPage* page);
void freeRowStrips(scRowStrips* strips);
// The place of the list's first row, given the place of an earlier first row.
int32_t rowStripsHead(const scRowStrips* strips, int32_t from);
// The row at a place leaves the list.
void rowStripsTake(scRowStrips* strips, int32_t place);
scRow* rowStripsRow(const scRowStrips* strips, int32_t place);
// The place of the next row after `after`, in list order, reaching across
// into xmin..xmax, or -1 once the walk from the head would have stopped: at a
// row starting at or below `limit`, or, in a walk over rows running across,
// at the first row running the other way.
int32_t rowStripsNext(scRowStrips* strips, int32_t after, int32_t head, int32_t xmin, int32_t xmax,
                      int64_t limit, bool across);
