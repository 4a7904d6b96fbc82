// Page layout: pictures and large graphics, regions of similar text rows,
// columns of regions, the text margins that narrow the active area, and the
// verdicts on rows and objects lying outside it. Each step leaves its
// decisions in the objects' class bytes for the final removal.
#pragma once

#include "cleantool/scpage.h"

int findPictures(scPage* page);
// 0 when a region record or a row's query record cannot be had.
int buildRegions(scPage* page);
int buildColumns(scPage* page);
int findMargins(scPage* page);
// 0 when the active area is empty.
int classifyBorderObjects(scPage* page);

scRow* sortRows(scPage* page);
int regionRows(scPage* page, scRegion* region);
int hasAlignedRow(const scPage* page, const scRow* row);
