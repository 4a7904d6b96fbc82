// The warp mesh: a Delaunay triangulation of the unit square whose vertices
// are the image corners and the warp's source points, built by insertion with
// edge flips. Each triangle carries its source vertices and the matching
// destination vertices, so one mesh describes both planes. All its memory
// comes from the engine heap (rastHeap) of the RasterEdit call.
#pragma once

#include <cstdint>

#include "engine/reditrecords.h"

// A point of the mesh in normalised coordinates: the caller's G_POINTs,
// normalised in place, and the four corners.
using WarpPoint = G_POINT;

struct WarpTriangle {
  // Affine map from source to destination, x' = a x + b y + c,
  // y' = d x + e y + f, and its determinants; filled by the warp.
  double a, b, c, d, e, f;
  double det, invdet;
  WarpPoint* src[3];
  WarpPoint* dst[3];  // dst[i] is where src[i] goes
  // Neighbours across edge i, from src[i] to src[(i + 1) % 3]; null on the border.
  WarpTriangle* nbr[3];
  WarpTriangle* next;
  int32_t removed;  // out of the mesh, waiting to be freed
};

struct WarpMesh {
  WarpTriangle* head;
  WarpTriangle* tail;
  WarpPoint* corners;  // C00, C01, C11, C10
  // Triangles taken out during an insertion: stack entries may still name
  // them, so they are freed only once the flips are done.
  WarpTriangle* retired;
  int32_t count;
};

enum : int32_t {
  WARP_MESH_NO_MEMORY = -1,
  WARP_MESH_EMPTY = 0,  // no usable source point
  WARP_MESH_BUILT = 1,
};

// Normalises every source and destination point of the record in place by
// the image's width and height, then triangulates. Pairs that cannot take
// part are skipped: a source point outside the unit square or not finite, a
// destination not finite, a source point equal to a vertex already in the
// mesh. The first usable pair seeds the initial fan. On failure the mesh is
// left empty.
int32_t BuildWarpMesh(reditWarp* record, double width, double height, WarpMesh* mesh);
void FreeWarpMesh(WarpMesh* mesh);

// The first triangle in list order whose source triangle holds p (edges and
// vertices count as inside), or null.
WarpTriangle* FindWarpTriangle(const WarpPoint& p, const WarpMesh& mesh);
