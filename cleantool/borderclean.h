// Border object cleaning: for each edge object the page-edge step took out of
// the page, what goes back. An object without a crease band goes back whole;
// a border has its bands erased through a mask while what belongs to the page
// (lines touching a band, inner corners between bands, bulges of a band
// toward the page) is cut out of the mask and goes back.
#pragma once

#include <cstdint>

#include "cleantool/pageedges.h"

// Keep rectangle: inclusive pixels.
struct KeepRect {
  int32_t xmin, ymin, xmax, ymax;
};

// Cell statistics of a strip; the cell indexes are of the first such cell
// among the cells of positive width, -1 when there is none.
struct StripCellStats {
  int32_t empty;  // cells of width 0 or below
  int32_t narrowest, widest;
  int32_t largestStart, smallestStart;
  int32_t smallestEnd, largestEnd;
};

// 0 when the page has no EdgeSet, else 1. Every edge object is back in the
// page afterwards but for the border pixels erased.
int resolveEdgeObjects(scPage* page);
// 1 when the object was cleaned, 0 when a picture operation or memory
// request failed: the object is then back in the page whole.
int cleanBorderObject(scPage* page, EdgeObject* edge);

int keepLinkedStrips(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                     TPicture* mask, int32_t* count);
int keepCornerAreas(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                    int32_t minimumSize, TPicture* mask, int32_t* count);
int keepProtrusions(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                    TPicture* mask, int32_t* count);
int keepProtrusionRuns(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index,
                       int32_t minimumCells, int32_t minimumLength, int side, TPicture* mask,
                       int32_t* count);
int protrusionRect(scPage* page, EdgeObject* edge, EdgeStrip* strip, KeepRect* rect,
                   const StripCell* first, const StripCell* last, const StripCell* narrowest,
                   int32_t meanWidth, int horizontal);
int clipAtBand(scPage* page, EdgeObject* edge, EdgeStrip* strip, int32_t index, KeepRect* rect);
int stripCellStats(scPage* page, EdgeObject* edge, EdgeStrip* strip, StripCellStats* stats);
int fillClippedRect(scPage* page, const KeepRect* rect, TPicture* picture);

// A strip's box stretched to the page edge where it lies in an outer third of
// the content box.
KeepRect stretchedStripBox(const scPage* page, const EdgeStrip* strip);
// Fills, in the page's drawing colour, where the band of each candidate strip
// lies: from its outer side to its inner edge, cell by cell. Page content
// touching a band lies outside. 1, or 0 when a fill failed.
int fillBandRegions(scPage* page, EdgeObject* edge, TPicture* picture);
