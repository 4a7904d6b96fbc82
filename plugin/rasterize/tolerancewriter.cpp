// Tolerance frames before the shape fonts that draw them are read: nothing
// is drawn and the tolerance counts as done.
#include "plugin/rasterize/tolerancewriter.h"

int RasterizeTolerance(const long *, const char *, const char *, const DashPattern *, const DashPattern *,
                       const double *, int, const TransformLink *) {
  return 0;
}
