// Geometric extents of entity records: the world-aligned box around what
// the entity draws.
//
// Exact for points, lines, arcs, circles, ellipses (their axis extremes),
// solids, traces, polylines (bulge arcs included), hatch boundaries, leaders
// and images (the clip boundary when clipped). Bounding rather than tight for
// splines (the box of the control points, which contains the curve; fit
// points when there are no control points). Widths of polylines and the
// thickness of extruded kinds are not counted.
//
// Texts are an ESTIMATE until a text renderer gives metrics: each character
// (a %%-code or a UTF-8 sequence counts as one) advances height x width
// factor, the box runs from the baseline to the height, leans by the oblique
// angle, and sits where the alignment puts it (aligned and fit texts span
// their two points). Multiline text: lines split at \P, each line of
// 1.667 x height x spacing factor, as wide as the reference width or else the
// longest line's estimate. Shapes: a size x size box. Tolerance frames: the
// insertion point only (the frame's size comes from its style).
//
// Rays and construction lines have no extents; block references and
// dimensions draw a block, so their extents come from blockReferenceExtents.
#pragma once

#include "host/db/entitydata.h"

namespace host {

struct Extents3d {
  Point3d min{}, max{};
  bool valid = false;

  void add(Point3d p);
  void add(const Extents3d &e);
  friend bool operator==(const Extents3d &, const Extents3d &) = default;
};

// False (and *out untouched) for kinds without extents of their own.
bool entityExtents(const EntityData &data, Extents3d *out);

// The extents of a block reference (every cell of an array) from the extents
// of its block's entities and the block's base point.
bool blockReferenceExtents(const BlockReferenceData &ref, Point3d blockBase,
                           const Extents3d &blockExtents, Extents3d *out);

// The map from block coordinates to world coordinates for one cell of a
// block reference: OCS of the normal, position, rotation, scale, base point.
Matrix3d blockTransform(const BlockReferenceData &ref, Point3d blockBase, int column = 0,
                        int row = 0);

// The estimated number of characters a text draws (see above).
int estimatedCharacterCount(const std::string &text);

} // namespace host
