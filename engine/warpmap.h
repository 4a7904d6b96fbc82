// The warp's piecewise affine map: each mesh triangle's map from source to
// destination, finding the triangle that holds a point in either plane, and
// mapping a point forward or back into pixel coordinates clamped to the image.
// Triangles whose map does not exist (a flat source or destination triangle)
// are passed over when a point is located, so every map used is finite.
#pragma once

#include <cstdint>

#include "engine/warpmesh.h"

// Fills a to f, det and invdet from the source and destination vertices.
void ComputeWarpAffine(WarpTriangle* t);

// 1 when p lies on the line of the edge (within 1e-8), 2 on one side, 3 on the other.
int32_t WarpSideOfEdge(double x1, double y1, double x2, double y2, const WarpPoint& p);

// The triangle that holds the normalised point among the source (destination)
// triangles; failing that the last one whose box holds it, with *fallback set
// (when fallback is not null); else null.
WarpTriangle* FindSourceWarpTriangle(const WarpPoint& p, const WarpMesh& mesh,
                                     bool* fallback = nullptr);
WarpTriangle* FindDestWarpTriangle(const WarpPoint& p, const WarpMesh& mesh,
                                   bool* fallback = nullptr);

// Whether the triangle's usable source (destination) triangle holds the
// normalised point, edges included: the test the finders make.
bool WarpSourceTriangleHolds(const WarpTriangle& t, const WarpPoint& p);
bool WarpDestTriangleHolds(const WarpTriangle& t, const WarpPoint& p);

// The triangle that holds the whole 32 x 32 tile at pixel (x, y) of a
// width x height image (the part of it inside the image), else null.
WarpTriangle* FindSourceTileTriangle(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                     const WarpMesh& mesh);
WarpTriangle* FindDestTileTriangle(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                   const WarpMesh& mesh);

// The pixel position of the normalised source (destination) point mapped
// through the triangle, clamped into the image: below 0 gives 0, width or
// more gives width - 1 (likewise for height). false when the position is not
// finite, and nothing is written.
bool WarpMapForward(const WarpPoint& p, const WarpTriangle& t, double width, double height,
                    WarpPoint* out);
bool WarpMapInverse(const WarpPoint& p, const WarpTriangle& t, double width, double height,
                    WarpPoint* out);
