// The clip tests of points, segments, arcs and circles against a rectangle.
// Arc and circle pieces are told inside from outside each by a point of its
// own, so that tangents, corners and curves that start on a side cannot turn
// the alternation of pieces round.
#include "plugin/commands/cliptests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geomkit/geoangle.h"
#include "geomkit/geocircle.h"
#include "geomkit/geopoint.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

bool Near(double a, double b) { return std::fabs(a - b) <= geoEpsilon; }
bool SamePoint(const geoPoint &a, const geoPoint &b) { return Near(a.x, b.x) && Near(a.y, b.y); }

void SetUnset(G_LINE *segment) {
  segment->x1 = segment->y1 = segment->x2 = segment->y2 = kClipUnset;
}

// The four sides as segments, in the order the curve tests walk them: right,
// top, left, bottom.
void CurveSides(const G_EXTENTS *r, geoSegment sides[4]) {
  sides[0] = {r->xmax, r->ymax, r->xmax, r->ymin};
  sides[1] = {r->xmax, r->ymax, r->xmin, r->ymax};
  sides[2] = {r->xmin, r->ymin, r->xmin, r->ymax};
  sides[3] = {r->xmin, r->ymin, r->xmax, r->ymin};
}

// Up to two points per side; a point already found (a corner) is kept once.
struct Crossings {
  geoPoint points[8];
  int count = 0;
  void add(const geoPoint &p) {
    for (int i = 0; i < count; ++i)
      if (SamePoint(points[i], p)) return;
    if (count < 8) points[count++] = p;
  }
};

int CompareAngles(const void *a, const void *b) {
  const double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
  return x > y ? 1 : (x < y ? -1 : 0);
}

double Sweep(double from, double to) {
  double sweep = to - from;
  while (sweep <= 0.0) sweep += kTwoPi;
  return sweep;
}

G_POINT AtAngle(double cx, double cy, double r, double angle) {
  return G_POINT{cx + r * std::cos(angle), cy + r * std::sin(angle)};
}

bool OnBorder(const G_POINT &p, const G_EXTENTS *r) {
  return RectOutcode(&p, r) == 0 && (Near(p.x, r->xmin) || Near(p.x, r->xmax) || Near(p.y, r->ymin) || Near(p.y, r->ymax));
}

// 1 inside, 2 outside for a piece that crosses no side. Only a touching
// point of it can lie on the border, so of the points at a third and two
// thirds of its sweep at least one tells.
int PieceSide(double cx, double cy, double r, double start, double sweep, const G_EXTENTS *rect) {
  const G_POINT first = AtAngle(cx, cy, r, start + sweep / 3.0);
  if (!OnBorder(first, rect)) return PointRectTest(&first, rect);
  const G_POINT second = AtAngle(cx, cy, r, start + 2.0 * sweep / 3.0);
  return PointRectTest(&second, rect);
}

ClipPieceList *NewPieceList() {
  auto *list = static_cast<ClipPieceList *>(std::malloc(sizeof(ClipPieceList)));
  if (list) *list = ClipPieceList{0, nullptr, nullptr};
  return list;
}

bool AppendPiece(ClipPieceList *list, double cx, double cy, double r, double start, double end) {
  geoShape *node = geoNewShape(8);
  if (!node) return false;
  *static_cast<geoArc *>(node->data) = geoArc{cx, cy, r, start, end};
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
  ++list->count;
  return true;
}

// Splits the curve at the sorted angles bounds[0..n] (bounds[n] the end) into
// pieces, each inside or outside on its own (a curve that crosses no side is
// one piece); the lists are made only when inside is asked and the
// pieces differ.
int SplitCurve(double cx, double cy, double r, const double *bounds, int n, const G_EXTENTS *rect, int both,
               ClipPieceList **inside, ClipPieceList **outside) {
  int kinds[10];
  int pieces = 0;
  bool anyIn = false, anyOut = false;
  for (int k = 0; k < n; ++k) {
    kinds[k] = PieceSide(cx, cy, r, bounds[k], Sweep(bounds[k], bounds[k + 1]), rect);
    (kinds[k] == 1 ? anyIn : anyOut) = true;
    ++pieces;
  }
  if (!anyOut) return 1;
  if (!anyIn) return 2;
  if (!inside) return 3;
  ClipPieceList *in = NewPieceList();
  ClipPieceList *out = (both == 1 && outside) ? NewPieceList() : nullptr;
  bool ok = in && (out || !(both == 1 && outside));
  for (int k = 0; ok && k < pieces; ++k) {
    ClipPieceList *list = kinds[k] == 1 ? in : out;
    if (list) ok = AppendPiece(list, cx, cy, r, bounds[k], bounds[k + 1]);
  }
  if (!ok) {
    FreeClipPieces(in);
    FreeClipPieces(out);
    return 0;
  }
  *inside = in;
  if (out) *outside = out;
  return 3;
}

void ClearLists(ClipPieceList **inside, ClipPieceList **outside) {
  if (inside) *inside = nullptr;
  if (outside) *outside = nullptr;
}

} // namespace

int RectOutcode(const G_POINT *point, const G_EXTENTS *rect) {
  int code = 0;
  if (point->y - rect->ymax > geoEpsilon)
    code |= 8;
  else if (rect->ymin - point->y > geoEpsilon)
    code |= 4;
  if (point->x - rect->xmax > geoEpsilon)
    code |= 2;
  else if (rect->xmin - point->x > geoEpsilon)
    code |= 1;
  return code;
}

int PointRectTest(const G_POINT *point, const G_EXTENTS *rect) { return RectOutcode(point, rect) == 0 ? 1 : 2; }

int ClipLineToRect(const G_LINE *segment, const G_EXTENTS *rect, G_LINE *inside, G_LINE *outsideFirst,
                   G_LINE *outsideSecond) {
  SetUnset(inside);
  SetUnset(outsideFirst);
  SetUnset(outsideSecond);
  const G_LINE s = *segment;
  const auto beyond = [](double a, double b, double bound, double sign) {
    return sign * (a - bound) >= geoEpsilon && sign * (b - bound) >= geoEpsilon;
  };
  if (beyond(s.x1, s.x2, rect->xmin, -1) || beyond(s.x1, s.x2, rect->xmax, 1) || beyond(s.y1, s.y2, rect->ymin, -1) ||
      beyond(s.y1, s.y2, rect->ymax, 1)) {
    *outsideFirst = s;
    return 2;
  }
  *inside = s;
  const geoSegment line{s.x1, s.y1, s.x2, s.y2};
  const geoSegment sides[4] = {{rect->xmin, rect->ymin, rect->xmin, rect->ymax},
                               {rect->xmax, rect->ymax, rect->xmax, rect->ymin},
                               {rect->xmin, rect->ymin, rect->xmax, rect->ymin},
                               {rect->xmin, rect->ymax, rect->xmax, rect->ymax}};
  // Whether a cut at each side trims the first end.
  const bool cutsFirst[4] = {s.x1 < s.x2, !(s.x1 < s.x2), s.y1 < s.y2, !(s.y1 < s.y2)};
  geoPoint found[4];
  bool have[4] = {false, false, false, false};
  bool firstCut = false, secondCut = false;
  for (int side = 0; side < 4; ++side) {
    geoPoint p;
    if (!geoLineIntersect(&line, &sides[side], &p) || !geoPointOnSegment(&line, &p) ||
        !geoPointOnSegment(&sides[side], &p))
      continue;
    if (side >= 2 && ((have[0] && found[0].x == p.x && found[0].y == p.y) ||
                      (have[1] && found[1].x == p.x && found[1].y == p.y)))
      continue;
    found[side] = p;
    have[side] = true;
    if (cutsFirst[side]) {
      *outsideFirst = G_LINE{s.x1, s.y1, p.x, p.y};
      inside->x1 = p.x;
      inside->y1 = p.y;
      firstCut = true;
    } else {
      *outsideSecond = G_LINE{p.x, p.y, s.x2, s.y2};
      inside->x2 = p.x;
      inside->y2 = p.y;
      secondCut = true;
    }
  }
  if (Near(inside->x1, inside->x2) && Near(inside->y1, inside->y2)) return 2;
  const auto single = [](const G_LINE &part) { return Near(part.x1, part.x2) && Near(part.y1, part.y2); };
  if (!firstCut && !secondCut) {
    const G_POINT start{s.x1, s.y1};
    return PointRectTest(&start, rect);
  }
  if (firstCut && !single(*outsideFirst)) return 3;
  if (secondCut && !single(*outsideSecond)) return 3;
  return 1;
}

int ClipArcToRect(const geoArc *arc, const G_EXTENTS *rect, int both, ClipPieceList **inside,
                  ClipPieceList **outside) {
  ClearLists(inside, outside);
  geoSegment sides[4];
  CurveSides(rect, sides);
  Crossings crossings;
  for (int side = 0; side < 4; ++side) {
    geoPoint p[2];
    const int n = geoSegmentArcIntersect(&sides[side], arc, p);
    for (int i = 0; i < n; ++i) {
      if (!geoPointOnSegment(&sides[side], &p[i])) continue;
      // A side's line that only touches the circle does not cut the arc.
      if (n == 1 && (side % 2 == 0 ? Near(p[i].y, arc->cy) : Near(p[i].x, arc->cx))) continue;
      crossings.add(p[i]);
    }
  }
  const double start = geoNormalizeAngle(arc->start);
  const double end = geoNormalizeAngle(arc->end);
  const geoPoint centre{arc->cx, arc->cy};
  double bounds[10];
  int n = 0;
  bounds[n++] = start;
  for (int i = 0; i < crossings.count; ++i) {
    const double a = geoAngleToPoint(&centre, &crossings.points[i]);
    // A crossing at an end of the arc does not split it.
    if (Near(a, start) || Near(a, end) || Near(std::fabs(a - start), kTwoPi) || Near(std::fabs(a - end), kTwoPi))
      continue;
    bounds[n++] = a <= start ? a + kTwoPi : a;
  }
  std::qsort(bounds, static_cast<size_t>(n), sizeof(double), CompareAngles);
  for (int k = 1; k < n; ++k) bounds[k] = geoNormalizeAngle(bounds[k]);
  bounds[n] = end;
  return SplitCurve(arc->cx, arc->cy, arc->r, bounds, n, rect, both, inside, outside);
}

int ClipCircleToRect(const geoCircle *circle, const G_EXTENTS *rect, int both, ClipPieceList **inside,
                     ClipPieceList **outside) {
  ClearLists(inside, outside);
  geoSegment sides[4];
  CurveSides(rect, sides);
  Crossings crossings;
  for (int side = 0; side < 4; ++side) {
    geoPoint p[2];
    if (geoLineCircleIntersect(&sides[side], circle, p) != 2) continue;
    for (const geoPoint &q : p)
      if (geoPointOnSegment(&sides[side], &q)) crossings.add(q);
  }
  const geoPoint centre{circle->cx, circle->cy};
  double bounds[10];
  int n = 0;
  bounds[n++] = 0.0;
  for (int i = 0; i < crossings.count; ++i) {
    const double a = geoAngleToPoint(&centre, &crossings.points[i]);
    if (Near(a, 0.0) || Near(a, kTwoPi)) continue;
    bounds[n++] = a;
  }
  std::qsort(bounds, static_cast<size_t>(n), sizeof(double), CompareAngles);
  bounds[n] = bounds[0];
  return SplitCurve(circle->cx, circle->cy, circle->r, bounds, n, rect, both, inside, outside);
}

void FreeClipPieces(ClipPieceList *list) {
  if (!list) return;
  geoFreeShapeList(list->first);
  std::free(list);
}
