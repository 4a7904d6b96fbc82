// Stroke partition and fitting: a stroke's chain-code vertices cut into
// nearly straight segments by farthest-point partition, one piece per segment
// carrying the moment sums of the pixels it covers, and neighbouring pieces
// merged while a circle or line fit of their union stays close.
#pragma once

#include <cstdint>

#include "cr2vlib/regres.h"

// Vertex lists hold at most this many vertices (longer strokes are cut by the
// vectorizer); every list below is closed by VR_LIST_END.
constexpr int32_t VR_STROKE_MAX_VERTICES = 999;
constexpr uint16_t VR_LIST_END = 65535;
// The smallest tolerance that still cuts a chain into finite pieces.
constexpr int32_t VR_MIN_TOLERANCE = 1;

// One entry of a segment list; an entry whose startX is VR_LIST_END closes it.
struct vrSegment {
  uint16_t startX, startY, endX, endY;
};

enum : int32_t {
  VR_PIECE_LINE = 1,
  VR_PIECE_FLATARC = 2,  // an arc whose pixels also fit a straight line
  VR_PIECE_ARC = 3,
};

struct StrokePiece {
  int32_t kind;
  union {
    vrFitLine line;
    vrFitCircle circle;
  } fit;
  vrRegres acc;
  int32_t multiPiece;  // set by the contour vectorizer only
};

// Closes a piece array; a merged-away piece leaves a null pointer.
inline StrokePiece* const VR_PIECES_END = reinterpret_cast<StrokePiece*>(~uintptr_t(0));

// The partition state a vectorizer keeps for the stroke it is cutting.
struct vrStrokeWork {
  int32_t tolerance;  // pixels; below VR_MIN_TOLERANCE counts as it
  int32_t tiny;       // tiny object: lines only, no arcs
  uint16_t breaks[VR_STROKE_MAX_VERTICES + 1];
};

// Fills breaks (room for n + 1 entries, at least 3) with the increasing vertex indices
// where the chain x, y (n points, at most VR_STROKE_MAX_VERTICES) is cut so
// that every vertex lies closer than the tolerance to its segment's chord;
// the list starts at 0, ends at n - 1 and is closed by VR_LIST_END. Returns
// the number of breaks, or 0 after a report (memory, or too many vertices).
int32_t PRTITION(uint16_t* breaks, const uint16_t* x, const uint16_t* y, int32_t n,
                 int32_t tolerance);

// Runs the partition with the work's tolerance into the work's breaks and
// writes one segment per pair of consecutive breaks (room for n entries, at
// least 2).
// Returns the number of segments, 0 after a report.
int32_t PartitionToSegments(vrStrokeWork* work, vrSegment* segments, const uint16_t* x,
                            const uint16_t* y, int32_t n);

// One line piece per segment of the work's last partition, its accumulator
// holding every pixel of the chain walked from the segment's first vertex to
// its last. Returns the closed piece array, or null when memory ran out (all
// freed again, nothing reported: the vectorizer reports in its own name).
StrokePiece** MakeStrokePieces(const vrStrokeWork* work, const uint16_t* x, const uint16_t* y);
void FreeStrokePieces(StrokePiece** pieces);

// Arc merging, line fits, then line merging; for a tiny work line fits and
// line merging only. Merged-away pieces are freed and their pointers nulled;
// the surviving piece's segment end moves to the end of what it swallowed.
void MergePieces(vrStrokeWork* work, vrSegment* segments, StrokePiece** pieces);
void MergeLinePieces(vrSegment* segments, StrokePiece** pieces);
