// The drawing commands: points, lines, polylines, filled polygons, circles,
// arcs and text outlines drawn black into the draw target (the selection image
// while rasterising, or the scaled picture), with the record rewritten in the
// scaled picture's units while one is prepared; and the end of speckle removal.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "korvane/boolean.h"
#include "korvane/tpicture.h"

namespace {

constexpr int32_t kMaxFontContours = 10;

bool scaling() { return engine.scaled.pending != 0; }

void scalePoint(G_POINT& p) {
  const ScaledDrawing& sd = engine.scaled;
  p.x = (p.x - sd.window.xmin) * sd.factor;
  p.y = (p.y - sd.window.ymin) * sd.factor;
}

void scaleXY(double& x, double& y) {
  G_POINT p{x, y};
  scalePoint(p);
  x = p.x;
  y = p.y;
}

// Widths are read as unsigned; the scaled width is stored back whole.
void scaleWidth(int32_t& width) {
  width = int32_t(uint32_t(std::trunc(double(uint32_t(width)) * engine.scaled.factor)));
}

double scaledRadius(double radius) { return std::trunc(radius * engine.scaled.factor); }

// Common start of every drawing command: the target, then the context.
void prepare(const int32_t* width) {
  if (!scaling()) engine.drawTarget = engine.selection;
  if (width) {
    const uint32_t w = uint32_t(*width);
    rastSetGCLineWidth(&engine.gc, w <= 1 ? 1.0 : double(w));
  }
  rastSetGCColor(&engine.gc, 1);
}

// Only a lack of memory is reported; other refusals leave the target as it was.
int32_t drawn(int32_t ok) {
  if (ok) return REDIT_OK;
  return memoryRanOutLast() ? int32_t(REDIT_ST_DRAW_NO_MEMORY) : int32_t(REDIT_OK);
}

void scaleVertices(G_POINT* list, int32_t count) {
  for (int32_t i = 0; list && i < count; ++i) scalePoint(list[i]);
}

struct Contour {
  int32_t first, count;
};

bool near(const G_POINT& v, const G_EXTENTS& box, const G_POINT& start) {
  const bool inBox = v.x >= box.xmin && v.x <= box.xmax && v.y >= box.ymin && v.y <= box.ymax;
  return inBox || (std::fabs(v.x - start.x) < 1.0 && std::fabs(v.y - start.y) < 1.0);
}

// Splits the outlines at the vertex where a contour that left its start comes
// back and then moves off again; each contour's last vertex becomes its first.
std::vector<Contour> splitContours(G_POINT* v, int32_t n) {
  std::vector<Contour> contours;
  int32_t k = 0;
  // A contour needs two vertices for its start box; a lone last one is dropped.
  while (k + 1 < n && int32_t(contours.size()) < kMaxFontContours) {
    const int32_t first = k;
    const G_EXTENTS box{std::fmin(v[k].x, v[k + 1].x), std::fmin(v[k].y, v[k + 1].y),
                        std::fmax(v[k].x, v[k + 1].x), std::fmax(v[k].y, v[k + 1].y)};
    k += 2;
    bool left = false, returned = false;
    while (k < n) {
      const bool isNear = near(v[k], box, v[first]);
      if (returned && !isNear) break;
      ++k;
      if (left && isNear) returned = true;
      if (!left && !isNear) left = true;
    }
    v[k - 1] = v[first];
    contours.push_back({first, k - first});
  }
  return contours;
}

int32_t fillContour(rastImage target, const G_PGON& whole, const Contour& c) {
  G_PGON part = whole;
  part.vertcnt = c.count;
  part.vertlst = whole.vertlst + c.first;
  return rastDrawFilledPolygonDbl(target, &part, &engine.gc);
}

}  // namespace

int32_t drawPoint(reditPoint* record) {
  if (scaling()) {
    scalePoint(*REDIT_POINT_SOURCE(record));
    scaleWidth(REDIT_POINT_WIDTH(record));
  }
  prepare(&REDIT_POINT_WIDTH(record));
  return drawn(rastPoint(engine.drawTarget, REDIT_POINT_SOURCE(record), &engine.gc));
}

int32_t drawLine(reditLine* record) {
  G_LINE* line = REDIT_LINE_SOURCE(record);
  if (scaling()) {
    scaleXY(line->x1, line->y1);
    scaleXY(line->x2, line->y2);
    scaleWidth(REDIT_LINE_WIDTH(record));
  }
  prepare(&REDIT_LINE_WIDTH(record));
  return drawn(rastLine(engine.drawTarget, line, &engine.gc));
}

int32_t drawPolygon(reditPolygon* record) {
  if (scaling()) scaleVertices(record->vertlst, record->vertcnt);
  prepare(nullptr);
  // The fill goes into a picture of its own; the merge into the target takes
  // all its tiles before changing a word, so a fill that runs out draws nothing.
  rastImage target = engine.drawTarget;
  OwnedImage fill(rastAllocRegisterImage(target));
  if (!fill) return REDIT_ST_DRAW_NO_MEMORY;
  if (!rastDrawFilledPolygon(fill.get(), REDIT_POLYGON_POLY(record), &engine.gc)) return drawn(0);
  return drawn(rastOrImage(target, fill.get(), 0));
}

int32_t drawPline(reditPLine* record) {
  G_PLINE* pline = REDIT_PLINE_SOURCE(record);
  if (scaling()) {
    scaleVertices(pline->vertlst, pline->vertcnt);
    scaleWidth(REDIT_PLINE_WIDTH(record));
  }
  prepare(&REDIT_PLINE_WIDTH(record));
  return drawn(rastDrawPline(engine.drawTarget, pline, &engine.gc));
}

int32_t drawCircle(reditCircle* record) {
  G_CIRC* circle = REDIT_CIRCLE_SOURCE(record);
  if (scaling()) {
    scaleXY(circle->xcenter, circle->ycenter);
    circle->radius = scaledRadius(circle->radius);
    scaleWidth(REDIT_CIRCLE_WIDTH(record));
  }
  prepare(&REDIT_CIRCLE_WIDTH(record));
  return drawn(rastDrawCircle(engine.drawTarget, circle, &engine.gc));
}

int32_t drawArc(reditArc* record) {
  G_ARC* arc = REDIT_ARC_SOURCE(record);
  if (scaling()) {
    scaleXY(arc->xcenter, arc->ycenter);
    arc->radius = scaledRadius(arc->radius);
    scaleWidth(REDIT_ARC_WIDTH(record));
  }
  prepare(&REDIT_ARC_WIDTH(record));
  return drawn(rastDrawArc(engine.drawTarget, arc, &engine.gc));
}

int32_t drawFont(reditPolygon* record) {
  // Fewer than two vertices make no outline.
  if (!record->vertlst || record->vertcnt < 2) return REDIT_OK;
  if (scaling()) scaleVertices(record->vertlst, record->vertcnt);
  prepare(nullptr);
  const std::vector<Contour> contours = splitContours(record->vertlst, record->vertcnt);
  rastImage target = engine.drawTarget;
  if (contours.size() == 1) return drawn(fillContour(target, *record, contours[0]));
  // Holes are separate outlines: the fills are combined by exclusive or, in
  // scratch pictures of the target's own size so that the register images,
  // which may be the target, keep what they hold.
  OwnedImage sum(rastAllocRegisterImage(target)), one(rastAllocRegisterImage(target));
  if (!sum || !one) return REDIT_ST_DRAW_NO_MEMORY;
  for (const Contour& c : contours) {
    rastClearImage(one.get());
    if (!fillContour(one.get(), *record, c) || !rastXorImage(sum.get(), one.get(), 0)) {
      if (memoryRanOutLast()) return REDIT_ST_DRAW_NO_MEMORY;
    }
  }
  return drawn(rastOrImage(target, sum.get(), 0));
}

// The speckles merge into the current image inside its journal: black ones
// are then taken out again by a toggle (undo brings them back), white ones
// fill their holes. A held pick is no speckle found: it goes back into the
// picture as it was taken, outside the journal. The merge's tiles are taken
// first, so that a merge that cannot have them leaves every image as it was.
int32_t endSpeckle() {
  rastImage c = engine.current, s = engine.selection, a = engine.register1;
  SelectionState& sel = engine.sel;
  if (sel.pickHeld) rastUndoDisableImage(c);
  if (sel.pickHeld && !rastOrImage(c, a, 0)) return REDIT_ST_NO_MEMORY;
  if (!TPictureReserveJournaledCombine(c, s, TPICTURE_OR)) {
    // Held again; a pick that cannot leave the picture again is no longer held.
    if (sel.pickHeld && !rastAndNotImage(c, a, 0)) {
      rastClearImage(a);
      sel.pickHeld = 0;
    }
    return REDIT_ST_NO_MEMORY;
  }
  sel.pickHeld = 0;
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  rastUndoEnableImage(c);
  if (engine.sel.speckleMode != 0) {
    paintImage(s, engine.background);
    rastOrImage(c, s, 1);
    rastUndoToggleImage(c);
    rastPackWhiteImage(c);
  } else {
    paintImage(s, engine.foreground);
    rastOrImage(c, s, 1);
    rastPackBlackImage(c);
  }
  setDisplayColors(engine.foreground, engine.foreground);
  return REDIT_OK;
}
