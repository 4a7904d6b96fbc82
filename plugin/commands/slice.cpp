// Cutting the raster along picked segments, and rubbing out the raster
// under vector entities the user chooses.
#include <cmath>

#include "engine/rasteredit.h"
#include "geomkit/geoangle.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/errorreport.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int kTextFirstPoint = 670;
constexpr int kTextNextPoint = 671;
// Half the width of a cut in pixels; the full strip is 1.05 pixels wide.
constexpr double kHalfWidth = 0.525;

// The selection given back after a failed step; 0.
int Failed(int32_t status) {
  ReportError(status);
  AbortEdit();
  return 0;
}

} // namespace

// (nx, ny) is perpendicular to the segment and kHalfWidth long. The corners go round the strip
// without crossing: from (0,0) to (10,0) they are (0,0.525), (0,-0.525), (10,-0.525), (10,0.525).
// The ends are not extended past the points.
void SegmentToRectangle(const G_POINT &p1, const G_POINT &p2, G_POINT corners[4]) {
  const geoPoint a{p1.x, p1.y}, b{p2.x, p2.y};
  const double theta = geoAngleToPoint(&a, &b);
  const double nx = kHalfWidth * std::sin(theta), ny = -kHalfWidth * std::cos(theta);
  corners[0] = {p1.x - nx, p1.y - ny};
  corners[1] = {p1.x + nx, p1.y + ny};
  corners[2] = {p2.x + nx, p2.y + ny};
  corners[3] = {p2.x - nx, p2.y - ny};
}

int GSLICE() {
  if (!EditPrologue()) return 0;
  double first[2], second[2];
  // Each pair of points is cut before the next is asked. When no further pair is given the command
  // ends with 1, even if nothing was cut.
  while (AskTwoPoints(PromptText(kTextFirstPoint), PromptText(kTextNextPoint), first, second)) {
    // Converted in place, because the strip's width is meant in pixels.
    UcsToPixelSegment(first, second);
    G_POINT corners[4];
    SegmentToRectangle({first[0], first[1]}, {second[0], second[1]}, corners);
    reditPolygon polygon{};
    G_PGON_VERTCNT(&polygon) = 4;
    G_PGON_CLOSED(&polygon) = 1;
    // The polygon only points at corners, so the array must live until the engine has taken it.
    G_PGON_VERTLST(&polygon) = corners;
    RasterEdit(REDIT_PICK_CUT, nullptr);
    RasterEdit(REDIT_ADD, nullptr);
    if (const int32_t status = RasterEdit(REDIT_POLYGON, &polygon); status != 0) return Failed(status);
    // Erasing acts on what the polygon step selected, so it has to come second.
    if (const int32_t status = RasterEdit(REDIT_ERASE, nullptr); status != 0) return Failed(status);
  }
  return 1;
}

int GRUB() {
  if (!EditPrologue()) return 0;
  RasterEdit(REDIT_PICK_CUT, nullptr);
  RasterEdit(REDIT_ADD, nullptr);
  if (RasterizeSelection(2)) {
    const int32_t status = RasterEdit(REDIT_ERASE, nullptr);
    if (status == 0) return 1;
    ReportError(status);
  }
  // Reached when nothing was rasterized as well as when the erase failed; only the latter is
  // reported here.
  AbortEdit();
  return 0;
}
