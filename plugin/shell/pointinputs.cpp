// Two points, segments, windows, circles, arcs and rotated rectangles.
#include "plugin/shell/pointinputs.h"

#include <algorithm>
#include <cmath>

#include "geomkit/geocircle.h"
#include "geomkit/geopoint.h"
#include "host/app/facade.h"
#include "plugin/commands/jigs.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointprompts.h"

namespace {

// Turns a series of picked points into segments, windows, circles, arcs and rotated rectangles.
// The first point is asked or, in some inputs, given by the caller, and serves as base for the
// next. The shape then comes from geometry on the points or from a drag function that takes the
// last step. Points picked here stay in local arrays until the input has succeeded, so one that is
// broken off leaves the caller's points as they were.
constexpr int kTextCollinear = 8;
constexpr int kTextFirstCorner = 82;
constexpr int kTextOtherCorner = 84;

// The first point: the one given, or asked.
int firstPoint(const KeywordEntry *table, const char *keywords, const char *prompt, const double *given,
               double p[2]) {
  // A given point skips the prompt, and with it the keywords offered there.
  if (given == nullptr) return AskPoint(table, keywords, prompt, p);
  p[0] = given[0];
  p[1] = given[1];
  return 1;
}

// Three points, each after the first from the one before.
int threePoints(const KeywordEntry *table, const char *keywords, const char *prompt1, const char *prompt2,
                const char *prompt3, const double *given, double p[3][2]) {
  // The chain stops at the first step that fails and leaves the later points unset, so p may be
  // read only after a nonzero answer.
  return firstPoint(table, keywords, prompt1, given, p[0]) &&
         AskPointFromBase(1, prompt2, acedGetPoint, 0, nullptr, p[0], p[1]) &&
         AskPointFromBase(1, prompt3, acedGetPoint, 0, nullptr, p[1], p[2]);
}

} // namespace

int AskWindow(double first[2], double second[2]) {
  double a[2], b[2];
  // RSG_NONULL refuses an empty answer for the first corner; the 0 in the next step allows one,
  // which arrives as RTNONE.
  if (AskFirstStep(host::RSG_NONULL, nullptr, PromptText(kTextFirstCorner), a) != host::RTNORM) return 0;
  switch (AskNextStep(0, a, PromptText(kTextOtherCorner), acedGetPoint, b)) {
  case host::RTNORM:
    std::copy_n(a, 2, first);
    std::copy_n(b, 2, second);
    return 1;
  case host::RTNONE:
    // The first point becomes a displacement from the origin.
    std::copy_n(a, 2, second);
    // Picking (5,3) and then pressing Enter gives first (0,0) and second (5,3), so second minus
    // first is the displacement.
    first[0] = first[1] = 0;
    return 1;
  default: return 0;
  }
}

int AskTwoPoints(const char *prompt1, const char *prompt2, double p1[2], double p2[2]) {
  return AskSegment(nullptr, nullptr, prompt1, prompt2, nullptr, p1, p2);
}

int AskSegment(const KeywordEntry *table, const char *keywords, const char *prompt1, const char *prompt2,
               const double *given, double p1[2], double p2[2]) {
  double a[2], b[2];
  if (!firstPoint(table, keywords, prompt1, given, a)) return 0;
  if (!AskPointFromBase(1, prompt2, acedGetPoint, 0, nullptr, a, b)) return 0;
  std::copy_n(a, 2, p1);
  std::copy_n(b, 2, p2);
  return 1;
}

int AskSegmentOptional(const KeywordEntry *table, const char *keywords, const char *prompt1,
                       const char *prompt2, const double *given, double p1[2], double p2[2]) {
  double a[2], b[2];
  if (!firstPoint(table, keywords, prompt1, given, a)) return 0;
  if (!AskPointFromBase(0, prompt2, acedGetPoint, 0, nullptr, a, b)) {
    // An empty answer to the second prompt is a success with only p1 written; p2 keeps what the
    // caller had in it, so the caller must set it beforehand or check the input status.
    if (LastInputStatus(nullptr) != INPUT_NONE) return 0;
    std::copy_n(a, 2, p1);
    return 1;
  }
  std::copy_n(a, 2, p1);
  std::copy_n(b, 2, p2);
  return 1;
}

int AskWindowBox(const KeywordEntry *table, const char *keywords, const char *prompt1, const char *prompt2,
                 const double *given, double box[4]) {
  double a[2], b[2];
  if (!firstPoint(table, keywords, prompt1, given, a)) return 0;
  if (!AskPointFromBase(1, prompt2, acedGetCorner, 0, nullptr, a, b)) return 0;
  // Corners may be picked in any order: (8,1) and (2,6) give the box 2, 1, 8, 6. AskWindow, in
  // contrast, keeps the picking order.
  box[0] = std::min(a[0], b[0]);
  box[1] = std::min(a[1], b[1]);
  box[2] = std::max(a[0], b[0]);
  box[3] = std::max(a[1], b[1]);
  return 1;
}

int AskCircle(const char *prompt1, const char *prompt2, CircleRec *circle) {
  return DragCircleRadius(prompt1, prompt2, circle);
}

int AskCircleWithKeywords(const KeywordEntry *table, const char *keywords, const char *prompt1,
                          const char *prompt2, CircleRec *circle) {
  double p[2];
  if (!AskPoint(table, keywords, prompt1, p)) return 0;
  acutPrintf("\n");
  return DragCircle2Points(prompt2, p, circle);
}

int AskCircleThreePoints(const KeywordEntry *table, const char *keywords, const char *prompt1,
                         const char *prompt2, const char *prompt3, CircleRec *circle) {
  double p[3][2], c[2], r;
  if (!threePoints(table, keywords, prompt1, prompt2, prompt3, nullptr, p)) return 0;
  // Points on one line have no circle; the user gets a message and circle keeps its old content.
  if (!CircleFromThreePoints(p[0], p[1], p[2], c, &r)) {
    ShowMessage(PromptText(kTextCollinear));
    return 0;
  }
  *circle = {c[0], c[1], r};
  return 1;
}

int AskArcThroughPoints(const KeywordEntry *table, const char *keywords, const char *prompt1,
                        const char *prompt2, const char *prompt3, const double *given, ArcRec *arc,
                        double *firstOut) {
  double p[3][2];
  if (!threePoints(table, keywords, prompt1, prompt2, prompt3, given, p)) return 0;
  const geoPoint a{p[0][0], p[0][1]}, b{p[1][0], p[1][1]}, c{p[2][0], p[2][1]};
  geoArc through;
  if (!geoArcThrough3Points(&a, &b, &c, &through)) {
    ShowMessage(PromptText(kTextCollinear));
    return 0;
  }
  *arc = {through.cx, through.cy, through.r, through.start, through.end};
  // The arc record holds centre, radius, start and end but not the picked points, so the first one
  // is handed over separately on request.
  if (firstOut != nullptr) std::copy_n(p[0], 2, firstOut);
  return 1;
}

int AskArcByJig(const char *prompt1, const char *prompt2, const char *prompt3, ArcRec *arc) {
  double a[2], b[2];
  if (!AskPoint(nullptr, nullptr, prompt1, a)) return 0;
  if (!AskPointFromBase(1, prompt2, acedGetPoint, 0, nullptr, a, b)) return 0;
  // Only two points are asked here; the third step and filling arc are left to the drag.
  return DragArc3Points(a, b, prompt3, arc);
}

int AskRotatedRectangle(const char *prompt1, const char *prompt2, const char *prompt3, G_POINT *corners) {
  double a[2], b[2];
  if (!AskTwoPoints(prompt1, prompt2, a, b)) return 0;
  // The two picked points form one side; the other two corners start at zero and are left to the
  // drag. The caller's array needs room for four.
  G_POINT v[4] = {{a[0], a[1]}, {b[0], b[1]}, {}, {}};
  if (!DragRotatedRectangle(v, prompt3)) return 0;
  std::copy_n(v, 4, corners);
  return 1;
}

int AskRotatedRectangleVertices(const KeywordEntry *table, const char *keywords, const char *prompt1,
                                const char *prompt2, const char *prompt3, G_PGON *record) {
  // Tested before the first prompt, so the user does not pick points that have nowhere to go.
  if (record == nullptr || record->vertlst == nullptr) return 0;
  double a[2], b[2];
  if (!AskPoint(table, keywords, prompt1, a)) return 0;
  if (!AskPointFromBase(1, prompt2, acedGetPoint, 0, nullptr, a, b)) return 0;
  G_POINT v[4] = {{a[0], a[1]}, {b[0], b[1]}, {}, {}};
  if (!DragRotatedRectangle(v, prompt3)) return 0;
  std::copy_n(v, 4, record->vertlst);
  // The outline is closed by repeating its first corner, so vertlst needs room for five points and
  // vertcnt counts the repeat.
  record->vertlst[4] = v[0];
  record->vertcnt = 5;
  record->closed = 1;
  return 1;
}

int CircleFromThreePoints(const double p1[2], const double p2[2], const double p3[2], double centre[2],
                          double *radius) {
  const geoPoint a{p1[0], p1[1]}, b{p2[0], p2[1]}, c{p3[0], p3[1]};
  geoCircle circle;
  if (!geoCircleThrough3Points(&a, &b, &c, &circle)) {
    // The outputs are set on failure too, so the return value is what tells a failed call;
    // AskCircleThreePoints passes its own locals, and these zeros do not reach its caller.
    centre[0] = centre[1] = 0;
    *radius = 0;
    return 0;
  }
  centre[0] = circle.cx;
  centre[1] = circle.cy;
  *radius = circle.r;
  return 1;
}

int CircleFromDiameter(const double p1[2], const double p2[2], double centre[2], double *radius) {
  const geoPoint a{p1[0], p1[1]}, b{p2[0], p2[1]};
  geoPoint m;
  // (0,0) and (6,8) give centre (3,4) and radius 10 / 2 = 5. Two equal points give radius 0 and
  // still answer 1.
  geoMidpoint(&a, &b, &m);
  centre[0] = m.x;
  centre[1] = m.y;
  *radius = std::hypot(b.x - a.x, b.y - a.y) / 2;
  return 1;
}
