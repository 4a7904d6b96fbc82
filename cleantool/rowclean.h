// Text-row cleaning: specks inside text rows survive the noise step because
// rows are content. Per region the weight of its characters and of its dots
// (periods, commas, i-dots) is learnt, and in rows that are visibly speckled
// around, members lighter than a dot and smaller than a quarter of the
// character height are deleted.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

// Cleans the rows of every region, the page's language and orientation
// decided afresh for it.
void clean_rows(scPage* page);

// Specks per 100000 square pixels in a ring around the row; the count and
// the ring's area go out when computed. Cached in the row; 0 (nothing cached)
// without a query record.
int rowDotDensity(scPage* page, scRow* row, int32_t* specks, int32_t* ringArea);

// One region's rows cleaned, with the page's language and orientation as the
// language test decides them (english 0 uses the character weight alone;
// upsideDown looks for dots under the top line).
void cleanRegionRows(scPage* page, scRegion* region, int32_t english, int32_t upsideDown);
