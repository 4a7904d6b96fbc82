// Page layout: pictures and large graphics, regions of similar text rows,
// columns of regions, the text margins that narrow the active area, and the
// verdicts on rows and objects lying outside it. Each step leaves its
// decisions in the objects' class bytes for the final removal.
#pragma once

#include "cleantool/scpage.h"

int findPictures(scPage* page);
// 0 when a region record or a row's query record cannot be had.
int buildRegions(scPage* page);
// The regions of the sorted rows: through the strip index when there is one,
// else walking each region's band across the page, with the same regions.
struct scRowStrips;
int groupRegions(scPage* page, scRowStrips* strips);
int buildColumns(scPage* page);
int findMargins(scPage* page);
// 0 when the active area is empty.
int classifyBorderObjects(scPage* page);

// The rows in the order regions gather them (see rowsort.cpp); relinks the
// page's list and returns its head.
scRow* sortRows(scPage* page);
int regionRows(scPage* page, scRegion* region);
// 1 when a row outside the active area lines up with a row inside it.
int hasAlignedRow(const scPage* page, const scRow* row);
// An index of the page's rows inside the active area across, answering
// hasAlignedRow for many rows in the time of the rows sharing each one's
// band; valid while neither the rows nor the active area move. Null when
// memory ran out; hasAlignedRowIn then scans every row, with the same answers.
struct scAlignedRows;
scAlignedRows* newAlignedRows(const scPage* page);
int hasAlignedRowIn(const scAlignedRows* index, const scPage* page, const scRow* row);
void freeAlignedRows(scAlignedRows* index);
