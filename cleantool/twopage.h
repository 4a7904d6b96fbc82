// Two-page handling of the despeckle driver: a straightened scan's borders
// and gutter are found; a single page takes its outline as the active area, a
// two-page scan is cut at the gutter and each page is straightened and
// cleaned on its own picture before both are put together again.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"
#include "korvane/tpicture.h"

// Whether the page model of a straightened scan is looked at for borders and
// a gutter (small enough pages only).
bool twoPageCandidate(const scPage* page);

// Cleans the scan whose page model *page is (made by createPage on work).
// A two-page scan releases the model (*page becomes null) and is rebuilt on
// new pictures: work receives the cleaned pages only when both went through,
// and *before (when asked for) the straightened pages as they stood before
// cleaning, in work's orientation. 1, or 0 when a step failed; work is then
// to be thrown away.
int cleanBookScan(scPage** page, TPicture* work, int32_t flags, TPicture** before);

// Copies the window (inclusive) of the picture into a new picture of its size;
// null without memory.
TPicture* cutWindow(const TPicture* picture, int32_t left, int32_t top, int32_t right,
                    int32_t bottom);
// ORs the picture into the destination with its top-left pixel at (left, top);
// what falls outside is dropped. 1, or 0 when a row could not be written.
int placePicture(TPicture* destination, const TPicture* picture, int32_t left, int32_t top);
