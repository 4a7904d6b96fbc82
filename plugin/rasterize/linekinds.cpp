// The line, curve and tolerance kinds before they are built: they draw
// nothing and answer done.
#include "plugin/rasterize/entitykinds.h"

int RasterizeLineKind(const KindCall *) { return 0; }
int RasterizeRayKind(const KindCall *) { return 0; }
int RasterizeXlineKind(const KindCall *) { return 0; }
int RasterizeArcKind(const KindCall *) { return 0; }
int RasterizeCircleKind(const KindCall *) { return 0; }
int RasterizeEllipseKind(const KindCall *) { return 0; }
int RasterizeSplineKind(const KindCall *) { return 0; }
int RasterizeToleranceKind(const KindCall *) { return 0; }
