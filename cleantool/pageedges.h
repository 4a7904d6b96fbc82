// Border objects and gutter detection: the large objects touching the page's
// content box are moved out of the page into pictures of their own, described
// by strips of non-white tiles, sampled across each strip, and the strips that
// carry a dark band (scan border, binding shadow) become crease candidates from
// which the page outlines and the gutter of a two-page scan are set.
//
// Every record comes zero-filled from rastHeap and dies with it; only the
// pictures are freed explicitly (freeEdgeSet).
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"
#include "korvane/geometry.h"

// Strip classes.
enum : int32_t {
  kStripNone = 0,
  kStripCrease = 1,
  kStripDemoted = 2,
  kStripSolid = 3,
  kStripRejected = 16,
};
inline bool stripIsCandidate(int32_t stripClass) { return (stripClass & 1) != 0; }

// Object classes this step and the border cleaning give.
enum : uint8_t {
  kObjectBorder = 4,
  kObjectEdge = 7,
  kObjectNotBorder = 16,
  kObjectSolidBand = 32,
};

// One sample across a strip. Widths and gaps are 32-bit: a band can be wider
// than 16 bits hold on large pages.
struct StripCell {
  int32_t position;  // row (vertical strip) or column (horizontal strip)
  int32_t start;     // first black pixel across, -1 when none
  int32_t end;       // one past the last black pixel, -1 when none
  int32_t width;     // end - start + 1, negated where a crossing strip covers the cell
  int32_t gaps;      // white pixels between start and end
};

struct StripPoint {
  int32_t x, y;
};

struct EdgeStrip {
  EdgeStrip* next;
  int32_t xmin, ymin, xmax, ymax;  // inclusive pixels
  StripPoint firstStart, firstEnd, lastStart, lastEnd;
  int32_t side;    // 0 top, 1 middle, 2 bottom; 3 left, 4 middle, 5 right
  int32_t offset;  // band distance from the strip's outer side or middle
  int32_t length;
  int32_t dominantWidth;
  int32_t stripClass;
  int32_t visited;
  int32_t vertical;  // 1 for a strip of the transposed picture
  int32_t cellCount;
  StripCell* cells;  // cellLimit entries
  int32_t peaks[3][2];  // (width, strength) of the three strongest widths
};

// A horizontal strip meeting a vertical strip of the same edge object. Indexes
// are 32-bit: an object may well have more than 256 strips.
struct StripLink {
  StripLink* next;
  int32_t sum;  // horizontalEnd + verticalEnd
  int32_t horizontal, vertical;
  int32_t horizontalEnd;  // 8 left end, 16 right end, 12 passes through
  int32_t verticalEnd;    // 1 top, 3 bottom, 2 middle
};

struct EdgeObject {
  EdgeObject* next;
  scObject* object;
  TPicture* picture;     // only this object's pixels, page-sized
  TPicture* transposed;  // its transpose
  int32_t stripCount, horizontalCount, verticalCount, linkCount;
  int32_t cellSpacing;
  int32_t cellLimit;
  EdgeStrip* strips;  // horizontal strips first, then vertical ones
  EdgeStrip* firstVertical;
  EdgeStrip** stripIndex;  // strips by index, made once they are all found
  StripLink* links;
  int32_t failed;  // a strip or link could not be made: the object is not judged
};

struct EdgeSet {
  EdgeObject* objects;  // newest first
  int32_t* runs;
  G_PGON* outlines;  // two polygons of four vertices
  int32_t gutterKind;  // 0 one page, 1 horizontal gutter, 2 vertical gutter
};

// 1 when the page has a content box (stored in the page), 0 when its content
// is too small (no EdgeSet is made and nothing changes). mode 1 is the
// driver's. An edge object memory did not suffice for goes back into the page
// unjudged, and the page's edgeFailure is set.
int findPageEdges(scPage* page, int mode);
// The box of the objects of the list at least minWidth wide or minHeight
// high; the number of objects counted.
int contentBoxOfObjects(scObject* objects, int32_t width, int32_t height, int32_t minWidth,
                        int32_t minHeight, double* box);
// Puts back into the page any edge object not yet resolved, then frees the
// edge objects' pictures.
void freeEdgeSet(scPage* page);

// The steps, on the page record (the last four on the newest edge object).
int grabEdgeObjects(scPage* page, int mode);
EdgeObject* newEdgeObject(scPage* page);
int analyseEdgeObject(scPage* page);
// Strips of one direction; tiles under the bands of the list `across` (strips
// of the other direction, may be null) do not count toward a run's length.
int findTileStrips(EdgeObject* edge, const TPicture* picture, int32_t minRun, int transposed,
                   const EdgeStrip* across = nullptr);
int newEdgeStrip(EdgeObject* edge, int32_t startColumn, int32_t startRow, int32_t endColumn,
                 int32_t lastRow, int transposed);
int classifyEdgeStrips(scPage* page);
int profileEdgeStrip(scPage* page, EdgeObject* edge, int32_t index);
int classifyCreaseStrip(scPage* page, EdgeStrip* strip, int vertical);
int resolveCornerLinks(scPage* page);
EdgeStrip* keepBestCreasePerSide(scPage* page);
EdgeStrip* chooseGutterStrip(scPage* page);
EdgeStrip* findTJunctionGutter(scPage* page, int* inMiddle);
int setPageOutlines(scPage* page, EdgeStrip* gutter);

// The band width above which a strip is a crease, as the last classification
// computed it for its page.
int32_t creaseWidth();
int32_t computeCreaseWidth(const scPage* page);
// Whether a box lies farther than half an inch from every side of the page's
// content box.
bool farFromContentSides(const scPage* page, double xmin, double ymin, double xmax, double ymax);
// The strip of an index, or null.
EdgeStrip* edgeStripAt(const EdgeObject* edge, int32_t index);
// Puts the object's pixels back from its picture into the page (moving its
// tiles); 1, or 0 with what was not put back still in the edge picture.
int putEdgeObjectBack(scPage* page, EdgeObject* edge);
