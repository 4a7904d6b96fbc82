// Image API: selection of the raster line, circle or arc near a given one,
// with the figure the back end fitted to the selected pixels handed back.
#include <cmath>
#include <numbers>

#include "primitives/circles.h"
#include "rastapi/rastselectargs.h"
#include "primitives/selection.h"
#include "korvane/rastconvert.h"

namespace {

// The kind goes on to the line and arc back ends as it is, so a value outside 0 to 2 is refused
// here, before any back end sees it.
bool kindValid(int32_t kind) { return kind >= 0 && kind <= 2; }
bool flagValid(int32_t flag) { return flag == 0 || flag == 1; }

// Angle of (x, y) seen from the centre, counter-clockwise as displayed, 0 to 2 pi.
double angleFrom(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  // Rows grow downwards, so the vertical difference is taken as cy - y. Seen from centre (50, 40),
  // the pixel (50, 20) above it gives atan2(20, 0), a quarter turn.
  const double a = std::atan2(double(cy) - y, double(x) - cx);
  // atan2 answers between -pi and pi; the negative half is moved up one turn, so straight down,
  // -pi / 2, becomes 3 pi / 2.
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

}  // namespace

int32_t rastSelectLine(rastImage image, rastImage selection, const G_LINE* line, int32_t kind,
                       int32_t flag, int32_t width, G_LINE* fitted, double* fittedWidth) {
  constexpr const char* kName = "rastSelectLine";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(line, kName) ||
      !api_arg(fitted, kName) || !api_arg(fittedWidth, kName) ||
      !api_value(kindValid(kind), kName) || !api_value(flagValid(flag), kName) ||
      !selection_fits(image, selection, kName))
    return 0;
  const int32_t x1 = trunc_to_int32(line->x1), y1 = trunc_to_int32(line->y1);
  const int32_t x2 = trunc_to_int32(line->x2), y2 = trunc_to_int32(line->y2);
  // Ends that fall on one pixel give no direction to search along. The call returns 0 without
  // setting an error code of its own.
  if (x1 == x2 && y1 == y2) return 0;
  int32_t fx1, fy1, fx2, fy2;
  int16_t fw;
  // The back end fills locals, and the caller's records are written only after it succeeds, so a 0
  // return leaves them untouched.
  if (!SelectLineTPicture(image, selection, x1, y1, x2, y2, kind, flag, width, &fx1, &fy1, &fx2,
                          &fy2, &fw))
    return 0;
  *fitted = {double(fx1), double(fy1), double(fx2), double(fy2)};
  *fittedWidth = fw;
  return 1;
}

int32_t rastSelectCircle(rastImage image, rastImage selection, const G_CIRC* circle,
                         int32_t flag, int32_t width, G_CIRC* fitted, double* fittedWidth) {
  constexpr const char* kName = "rastSelectCircle";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(circle, kName) ||
      !api_arg(fitted, kName) || !api_arg(fittedWidth, kName) ||
      !api_value(flagValid(flag), kName))
    return 0;
  // Written as a negated comparison so that a NaN radius is refused too. It comes before the size
  // check, so a degenerate circle gets its own code even when the two pictures differ in size.
  if (!(circle->radius > 1)) return api_refuse(RAST_ERR_DEGENERATE, kName);
  if (!selection_fits(image, selection, kName)) return 0;
  int32_t fx, fy;
  int16_t fr, fw;
  if (!SelectCircleTPicture(image, selection, round_half_away(circle->xcenter),
                            round_half_away(circle->ycenter), round_half_away(circle->radius),
                            flag, width, &fx, &fy, &fr, &fw))
    return 0;
  *fitted = {double(fx), double(fy), double(fr)};
  *fittedWidth = fw;
  return 1;
}

int32_t rastSelectArc(rastImage image, rastImage selection, const G_ARC* arc, int32_t kind,
                      int32_t flag, int32_t width, G_ARC* fitted, double* fittedWidth) {
  constexpr const char* kName = "rastSelectArc";
  if (!api_image(image, kName) || !api_image(selection, kName) || !api_arg(arc, kName) ||
      !api_arg(fitted, kName) || !api_arg(fittedWidth, kName) ||
      !api_value(kindValid(kind), kName) || !api_value(flagValid(flag), kName) ||
      !selection_fits(image, selection, kName))
    return 0;
  int32_t sx, sy, mx, my, ex, ey;
  arcThreePoints(arc, &sx, &sy, &mx, &my, &ex, &ey);
  // The three points must be distinct pixels to define an arc; a tiny arc whose points run
  // together returns 0.
  if ((mx == sx && my == sy) || (ex == mx && ey == my) || (sx == ex && sy == ey)) return 0;
  int32_t p[6];
  int16_t fw;
  if (!SelectArcTPicture(image, selection, sx, sy, mx, my, ex, ey, kind, flag, width, &p[0],
                         &p[1], &p[2], &p[3], &p[4], &p[5], &fw))
    return 0;
  // Collinear fitted points give centre (0, 0) and radius 0.
  int32_t cx, cy, r;
  // The back end hands back three points as x, y pairs. All three fix the circle, then the first
  // pair gives the start angle and the last pair the end angle, both measured from the whole-pixel
  // centre.
  circleThroughThreePoints(p[0], p[1], p[2], p[3], p[4], p[5], &cx, &cy, &r);
  *fitted = {double(cx), double(cy), double(r), angleFrom(cx, cy, p[0], p[1]),
             angleFrom(cx, cy, p[4], p[5])};
  *fittedWidth = fw;
  return 1;
}
