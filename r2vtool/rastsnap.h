// Raster snaps: a point near a pick that the picture suggests (a line's end,
// a junction, the nearest point on a line, arc or circle, the edge of the
// black area). The vector modes vectorize the small picture on the spot and
// search its records; the pixel mode reads the pixels.
#pragma once

#include "cr2vlib/vrdbase.h"
#include "korvane/geometry.h"
#include "korvane/tpicture.h"

// Mode bits, which are also the result codes (0: nothing found).
enum : int {
  R2V_SNAP_END = 1,
  R2V_SNAP_JUNCTION = 2,
  R2V_SNAP_NEAREST = 4,
  R2V_SNAP_PIXEL = 8,
};

// What the handlers share: every candidate competes with the best distance
// so far, whichever mode found it. Coordinates in pixels of the picture.
struct r2vSnapRecord {
  G_POINT pick;
  G_POINT found;
  int mode;
  int result;
  double bestDistance;
  double aperture;  // whole pixels
};

using r2vSnapHandler = void (*)(vrDatabase* db, r2vSnapRecord* snap);

// The snap point near the pick for the mode bits (1 end point, 2 junction, 4
// nearest point on a line, arc or circle, 8 edge of the black area), in the
// picture's pixels, within the aperture. resultCode gets the mode that found
// it, 0 for nothing (found is then left alone). 1, or 0 when the pixel search
// ran out of memory (or an argument is missing). The picture is never changed.
int r2vRasterSnap(const TPicture* picture, const G_POINT* pick, double aperture, int mode,
                  G_POINT* found, int* resultCode);

// Vectorizes the picture as the CAD road does up to junction processing and
// hands the database to the handler: 1, or 0 when no database was built (an
// empty picture, or a fatal report; everything the run held is released).
int r2vSnapVectorize(const TPicture* picture, r2vSnapHandler handler, r2vSnapRecord* snap);

// The handlers of the three vector modes, on a database in 1/1024 pixel.
void r2vSnapEndPoints(vrDatabase* db, r2vSnapRecord* snap);
void r2vSnapJunctions(vrDatabase* db, r2vSnapRecord* snap);
void r2vSnapNearest(vrDatabase* db, r2vSnapRecord* snap);
