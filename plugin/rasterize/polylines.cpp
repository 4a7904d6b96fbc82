// Polylines before they are built: nothing is drawn.
#include "plugin/rasterize/entitykinds.h"

int RasterizePolyline(const long *, const TransformLink *, int, const char *, const char *) { return 0; }
