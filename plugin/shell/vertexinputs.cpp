// Polygons and polylines picked point by point, shown by marker lines while
// they are picked; every way out of an input erases the lines.
#include <algorithm>
#include <cmath>

#include "geomkit/geopoint.h"
#include "host/app/facade.h"
#include "plugin/commands/jigs.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int kTextSamePoint = 51;
constexpr int kTextTooManyVertices = 52;
constexpr int kTextCrossing = 53;
constexpr int kTextOtherCorner = 84;
// Vertices held when the input gives up: 125 picked points and a closing one
// fit the engine's 128.
constexpr int kVertexLimit = 127;
constexpr double kSamePoint = 1e-4;

struct MarkerGuard {
  ~MarkerGuard() { EraseMarkerLines(); }
};

void addMarker(const G_POINT &p) {
  double q[2] = {p.x, p.y};
  UcsToPixel(q);
  AddMarkerPoint(q[0], q[1]);
}

void redrawMarkers(const G_POINT *v, int n) {
  EraseMarkerLines();
  for (int i = 0; i < n; ++i) addMarker(v[i]);
}

bool samePoint(const G_POINT &a, const G_POINT &b, double tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Whether the edge a-b crosses one of the edges (i-1, i) for i from last
// down to 1; a meeting at except (when given) does not count.
bool crossesEdges(const G_POINT *v, int last, const G_POINT &a, const G_POINT &b, const G_POINT *except) {
  const geoSegment edge{a.x, a.y, b.x, b.y};
  for (int i = last; i >= 1; --i) {
    const geoSegment other{v[i - 1].x, v[i - 1].y, v[i].x, v[i].y};
    geoPoint at;
    if (!geoLineIntersect(&edge, &other, &at)) continue;
    if (except != nullptr && samePoint({at.x, at.y}, *except, 1e-8)) continue;
    if (geoPointOnSegment(&edge, &at) && geoPointOnSegment(&other, &at)) return true;
  }
  return false;
}

template <class Record>
int askVertices(const KeywordEntry *table, const char *keywords, const char *prompt1, const char *prompt2,
                Record *record, bool closed) {
  if (record == nullptr || record->vertlst == nullptr) return 0;
  // Held here until the input succeeds: a failed input hands back nothing.
  G_POINT v[kVertexLimit + 1];
  MarkerGuard guard;
  int n = 0;
  for (;;) {
    if (n == 0) {
      double p[2];
      if (!AskPoint(table, keywords, prompt1, p)) return 0;
      v[0] = {p[0], p[1]};
      n = 1;
      addMarker(v[0]);
    }
    const double base[2] = {v[n - 1].x, v[n - 1].y};
    double p[2];
    int undo = 0;
    if (!AskPointFromBase(0, prompt2, acedGetPoint, 1, &undo, base, p)) {
      // Only Enter finishes; Esc, the end of a script or a host error ends.
      if (LastInputStatus(nullptr) != INPUT_NONE) return 0;
      if (!closed) break;
      if (n < 3) return 0;
      if (crossesEdges(v, n - 2, v[n - 1], v[0], &v[0])) {
        ShowMessageNoBell(PromptText(kTextCrossing));
        continue;
      }
      v[n] = v[0];
      addMarker(v[0]);
      ++n;
      break;
    }
    if (undo) {
      --n;
      redrawMarkers(v, n);
      continue;
    }
    const G_POINT next{p[0], p[1]};
    if (samePoint(next, v[n - 1], kSamePoint)) {
      ShowMessageNoBell(PromptText(kTextSamePoint));
      continue;
    }
    if (closed && crossesEdges(v, n - 2, v[n - 1], next, nullptr)) {
      ShowMessageNoBell(PromptText(kTextCrossing));
      continue;
    }
    v[n] = next;
    addMarker(next);
    if (++n == kVertexLimit) break;
  }
  if (n == kVertexLimit) {
    ShowMessageNoBell(PromptText(kTextTooManyVertices));
    return 0;
  }
  std::copy_n(v, n, record->vertlst);
  record->vertcnt = n;
  record->closed = closed ? 1 : 0;
  return 1;
}

} // namespace

int AskPolygonVertices(const KeywordEntry *table, const char *keywords, const char *prompt1,
                       const char *prompt2, G_PGON *record) {
  return askVertices(table, keywords, prompt1, prompt2, record, true);
}

int AskPolylineVertices(const KeywordEntry *table, const char *keywords, const char *prompt1,
                        const char *prompt2, G_PLINE *record) {
  return askVertices(table, keywords, prompt1, prompt2, record, false);
}

int AskPolylineByJig(G_POINT corners[4], const double base[2], double point[2]) {
  acedPrompt("\n\n");
  if (DragPolyShape(corners, base, point, PromptText(kTextOtherCorner))) return 1;
  acedPrompt("\n");
  return 0;
}
