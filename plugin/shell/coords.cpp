// Conversions between pixels of the active raster and drawing points, and the
// placement chains of the vector-to-raster conversion. The active image's
// transform is read at each call, so no state is kept here beyond the raster
// frame (the marker lines are in markerlines.cpp).
#include "plugin/shell/coords.h"

#include <cmath>
#include <numbers>

#include "geomkit/geoangle.h"
#include "host/app/facadegraphics.h"
#include "plugin/images/activeimage.h"

namespace {

// Points go to the drawing in two steps, from pixels to world points through the active image and
// from there into the current UCS; the way back reverses both. Segments, boxes, circles, arcs and
// vertex lists are built on those point conversions, with lengths scaled by the image scale and
// arc angles shifted by its rotation. The chain functions do not use the active image and walk the
// caller's linked list instead. For circles and arcs they combine the chain's point, scale and
// angle results and answer 0 past the pixel limit, 1 for a circular result and 2 for an elliptical
// one.
RasterFrame Frame{0.0, 0.0, 0.0};

// Applied to pivots and angles only; a scale factor gets no such test, so a scale of 0 collapses
// its axis.
bool absent(double v) { return std::fabs(v) < 1e-8; }

// A world point into the current UCS, or a UCS point into the world; the
// point is left as it was when the host cannot translate.
void translate(double *point, short from, short to) {
  // Code 0 is the world and 1 the current UCS. The fourth argument of acedTrans is 0 to convert a
  // position rather than a displacement, so the UCS origin counts. The z goes in as 0 and the
  // resulting z is dropped.
  resbuf f{}, t{};
  f.restype = t.restype = host::RTSHORT;
  f.resval.rint = from;
  t.resval.rint = to;
  const ads_point in{point[0], point[1], 0.0};
  ads_point out{};
  if (acedTrans(in, &f, &t, 0, out) == host::RTNORM) {
    point[0] = out[0];
    point[1] = out[1];
  }
}

// Rewrites the list in place, so a second call would convert the points again. Each vertex goes
// through a local pair because UcsToPixel needs x and y as two adjacent doubles.
template <class R> void verticesToPixel(R *record) {
  if (record == nullptr || record->vertlst == nullptr) return;
  for (int32_t i = 0; i < record->vertcnt; ++i) {
    double p[2] = {record->vertlst[i].x, record->vertlst[i].y};
    UcsToPixel(p);
    record->vertlst[i].x = p[0];
    record->vertlst[i].y = p[1];
  }
}

} // namespace

// The image transform must come first, since translate expects a world point here. If the host
// cannot translate, the point stays in world coordinates.
void PixelToUcs(double *point) {
  PixelToModel(point);
  translate(point, 0, 1);
}

// The caller's point still receives the result, but is written only after both steps are done.
void PixelToUcsCopy(double *point) {
  double copy[2] = {point[0], point[1]};
  PixelToUcs(copy);
  point[0] = copy[0];
  point[1] = copy[1];
}

void PixelToWcs(double *point) { PixelToModel2(point); }

void PixelToUcsSegment(double *p1, double *p2) {
  PixelToUcs(p1);
  PixelToUcs(p2);
}

// Only the y values change places. Where the image turns y over, say y becomes 100 - y, the box
// 0,0,10,20 converts to corners 0,100 and 10,80, and the swap gives 0,80,10,100 with the smaller y
// first again.
void PixelToUcsBox(double *box) {
  PixelToUcs(box);
  PixelToUcs(box + 2);
  std::swap(box[1], box[3]);
}

void PixelToUcsVertices(G_PGON *record) {
  if (record == nullptr || record->vertlst == nullptr) return;
  for (int32_t i = 0; i < record->vertcnt; ++i) {
    double p[2] = {record->vertlst[i].x, record->vertlst[i].y};
    PixelToUcs(p);
    record->vertlst[i].x = p[0];
    record->vertlst[i].y = p[1];
  }
}

// The image scale counts pixels per drawing unit: at a scale of 4, 10 pixels are 2.5 units.
double PixelLengthToUcs(double length) { return PixelLengthToDrawing(length); }
double PixelLengthToDrawing(double length) { return length / GetImageScale(); }

// Passing the address of centreX relies on centreY following it directly in the record; the arc
// and shape functions rely on the same order.
void PixelToUcsCircle(CircleRec *circle) {
  PixelToUcs(&circle->centreX);
  circle->radius = PixelLengthToUcs(circle->radius);
}

// The angles are not normalised afterwards: an end angle of 6 with a rotation of 1 becomes 7.
void PixelToUcsArc(ArcRec *arc) {
  PixelToUcs(&arc->centreX);
  arc->radius = PixelLengthToUcs(arc->radius);
  const double r = GetImageRotation();
  arc->startAngle += r;
  arc->endAngle += r;
}

// Picks arrive in the current UCS; they are taken to the world first so that
// a pick and its pixel agree in any UCS (the two coincide in the world UCS).
void UcsToPixel(double *point) {
  translate(point, 1, 0);
  ModelToPixel(point);
}

void WcsToPixel(double *point) { ModelToPixel(point); }

void UcsToPixelCopy(double *point) {
  double copy[2] = {point[0], point[1]};
  UcsToPixel(copy);
  point[0] = copy[0];
  point[1] = copy[1];
}

void UcsToPixelSegment(double *p1, double *p2) {
  UcsToPixel(p1);
  UcsToPixel(p2);
}

void UcsToPixelBox(double *box) {
  UcsToPixel(box);
  UcsToPixel(box + 2);
  std::swap(box[1], box[3]);
}

void UcsToPixelVertices(G_PGON *record) { verticesToPixel(record); }
void UcsToPixelVertices(G_PLINE *record) { verticesToPixel(record); }

double UcsLengthToPixel(double length) { return DrawingLengthToPixel(length); }
double DrawingLengthToPixel(double length) { return length * GetImageScale(); }

void UcsToPixelCircle(CircleRec *circle) {
  UcsToPixel(&circle->centreX);
  circle->radius = UcsLengthToPixel(circle->radius);
}

// The inverse of PixelToUcsArc: the image's rotation comes off both angles.
void UcsToPixelArc(ArcRec *arc) {
  UcsToPixel(&arc->centreX);
  arc->radius = UcsLengthToPixel(arc->radius);
  const double r = GetImageRotation();
  arc->startAngle -= r;
  arc->endAngle -= r;
}

// A null origin resets the stored one to 0,0 instead of keeping the earlier value.
void SetRasterFrame(double scale, const double *origin) {
  Frame.scale = scale;
  Frame.originX = origin != nullptr ? origin[0] : 0.0;
  Frame.originY = origin != nullptr ? origin[1] : 0.0;
}

void GetRasterFrame(double *scale, double *origin) {
  if (scale != nullptr) *scale = Frame.scale;
  if (origin != nullptr) {
    origin[0] = Frame.originX;
    origin[1] = Frame.originY;
  }
}

// Signs are kept, so two mirrors cancel: -1 and -2 give 2. A null chain gives 1 and 1.
void ChainScale(double *sx, double *sy, const TransformLink *chain) {
  double x = 1.0, y = 1.0;
  for (const TransformLink *l = chain; l != nullptr; l = l->next) {
    x *= l->scaleX;
    y *= l->scaleY;
  }
  *sx = x;
  *sy = y;
}

// The first link's mirror decides the turning sense of the whole chain.
double ChainRotate(double *angle, const TransformLink *chain) {
  if (chain == nullptr) return geoNormalizeAngle(*angle);
  const bool mirrored = chain->scaleX < 0;
  // The sum is left unnormalised in *angle and only the return value is normalised, which is why
  // the arc code stores the return value back. With a mirrored first link, angles 0.5 and 0.2 take
  // a start of 1 to 0.3.
  for (const TransformLink *l = chain; l != nullptr; l = l->next) *angle += mirrored ? -l->angle : l->angle;
  return geoNormalizeAngle(*angle);
}

// Each axis of a link is handled by its own pivot. Without one the coordinate is scaled before the
// rotation; with one it is taken relative to the pivot, rotated, then scaled. The pivot is not
// added back, so the offset alone places the result. With scale 2, a quarter turn, pivot 1,1 and
// offset 10,0, the point 3,0 becomes 2,-1, then 1,2, then 2,4, and ends at 12,4.
int TransformPointByChain(double *point, const TransformLink *chain) {
  if (chain == nullptr) return 1;
  double x = point[0], y = point[1];
  for (const TransformLink *l = chain; l != nullptr; l = l->next) {
    const bool pivotX = !absent(l->pivotX), pivotY = !absent(l->pivotY);
    double u = pivotX ? x - l->pivotX : x * l->scaleX;
    double v = pivotY ? y - l->pivotY : y * l->scaleY;
    if (!absent(l->angle)) {
      const double c = std::cos(l->angle), s = std::sin(l->angle);
      // The new u is held aside because v is still computed from the old one.
      const double ru = u * c - v * s;
      v = u * s + v * c;
      u = ru;
    }
    if (pivotX) u *= l->scaleX;
    if (pivotY) v *= l->scaleY;
    x = u + l->offsetX;
    y = v + l->offsetY;
  }
  // The point is written back even when the answer is 0. A NaN coordinate also gives 0, since it
  // fails the comparison.
  point[0] = x;
  point[1] = y;
  return x <= kChainPixelLimit && y <= kChainPixelLimit ? 1 : 0;
}

// Equal scale magnitudes keep a circle: scales 2 and -2 turn radius 5 into 10 and answer 1, while
// 2 and 3 give radii 10 and 15 and answer 2. When the answer is 0 the centre may already have
// moved.
int TransformCircleShape(ArcShape *shape, const TransformLink *chain) {
  if (chain == nullptr) return 1;
  if (!TransformPointByChain(&shape->centreX, chain)) return 0;
  double sx, sy;
  ChainScale(&sx, &sy, chain);
  const double r1 = std::fabs(sx * shape->radius);
  if (r1 > kChainPixelLimit) return 0;
  if (std::fabs(std::fabs(sx) - std::fabs(sy)) < 1e-8) {
    shape->radius = r1;
    return 1;
  }
  shape->radius2 = sy * shape->radius;
  if (shape->radius2 > kChainPixelLimit) return 0;
  // Starting from zero, ChainRotate yields the turn of the chain alone.
  double zero = 0.0;
  shape->rotation = ChainRotate(&zero, chain);
  // Stored last, because radius2 is computed from the unscaled radius.
  shape->radius = r1;
  return 2;
}

// The angles are turned before any limit is tested, so after an answer of 0 the shape is partly
// transformed and must not be used.
int TransformArcShape(ArcShape *shape, const TransformLink *chain) {
  if (chain == nullptr) return 1;
  shape->startAngle = ChainRotate(&shape->startAngle, chain);
  shape->endAngle = ChainRotate(&shape->endAngle, chain);
  double sx, sy;
  ChainScale(&sx, &sy, chain);
  if (!TransformPointByChain(&shape->centreX, chain)) return 0;
  const double r1 = std::fabs(sx * shape->radius);
  if (r1 > kChainPixelLimit) return 0;
  int result;
  if (std::fabs(std::fabs(sx) - std::fabs(sy)) < 1e-8) {
    double s = shape->startAngle, e = shape->endAngle;
    // A mirror in y turns angle a into -a and reverses the sense, so the ends also trade places to
    // stay counter-clockwise: 0.2 to 1 becomes -1 to -0.2.
    if (sy < 0) {
      const double ns = -e, ne = -s;
      s = ns, e = ne;
    }
    // A mirror in x turns a into pi - a, again with the ends exchanged: 0 to pi/2 becomes pi/2 to
    // pi. With both mirrors the two steps add up to a half turn.
    if (sx < 0) {
      const double ns = std::numbers::pi - e, ne = std::numbers::pi - s;
      s = ns, e = ne;
    }
    shape->startAngle = s;
    shape->endAngle = e;
    result = 1;
  } else {
    shape->radius2 = sy * shape->radius;
    if (shape->radius2 > kChainPixelLimit) return 0;
    double zero = 0.0;
    shape->rotation = ChainRotate(&zero, chain);
    result = 2;
  }
  shape->startAngle = geoNormalizeAngle(shape->startAngle);
  shape->endAngle = geoNormalizeAngle(shape->endAngle);
  shape->radius = r1;
  return result;
}

int ArcPoints(const ArcRec *arc, double *start, double *middle, double *end) {
  const double s = arc->startAngle, e = arc->endAngle;
  constexpr double twoPi = 2 * std::numbers::pi;
  // An end not above the start means the arc passes angle 0, so a full turn is added. From 3pi/2
  // to pi/2 the middle comes to 2pi, which the next line brings to 0. Equal angles count as a full
  // circle, with the middle opposite the start.
  double m = s < e ? s + (e - s) / 2 : s + (e - s + twoPi) / 2;
  if (m >= twoPi) m -= twoPi;
  const double a[3] = {s, m, e};
  double *out[3] = {start, middle, end};
  for (int i = 0; i < 3; ++i) {
    if (out[i] == nullptr) continue;
    out[i][0] = arc->centreX + arc->radius * std::cos(a[i]);
    out[i][1] = arc->centreY + arc->radius * std::sin(a[i]);
  }
  return 1;
}

// a and b are opposite corners. The modulo closes the box from the last corner to the first, and
// drawing stops at the first side the host refuses, with that code returned.
int DrawRubberBox(const double *a, const double *b, int colour, int highlight) {
  const ads_point corners[4] = {{a[0], a[1], 0}, {b[0], a[1], 0}, {b[0], b[1], 0}, {a[0], b[1], 0}};
  int r = host::RTNORM;
  for (int i = 0; i < 4; ++i) {
    r = acedGrDraw(corners[i], corners[(i + 1) % 4], colour, highlight);
    if (r != host::RTNORM) return r;
  }
  return r;
}

uint16_t ParseHex4(const char *digits) {
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = static_cast<unsigned char>(digits[i]);
    // Subtracting 55 maps 'A' to 10, so letters must be upper case. Exactly four characters are
    // read and no terminator is needed: "1A2F" gives 6703.
    const int d = c >= '0' && c <= '9' ? c - '0' : c - 55;
    value = (value << 4) + static_cast<unsigned>(d);
  }
  return static_cast<uint16_t>(value);
}
