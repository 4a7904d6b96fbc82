// The pick handlers: windows, polygons, speckles, objects, segments,
// polylines, crossing and inside picks, lines, circles and arcs. Each finds
// pixels of the current image with a selection back end and moves them into
// the selection image, leaving every pixel taken in the first register image
// and the newly selected ones in the second (a held pick keeps them in the
// first register image alone; held white speckles, being copies, are not
// kept at all). A failing picture operation changes nothing; before pixels
// leave the current image, the selection's pool takes the tiles that moving
// them all into it would need, so that the rescue after a later failure
// cannot run out of memory and the images still hold every pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/engineops.h"
#include "engine/selcmds.h"
#include "korvane/boolean.h"

namespace {

struct Pictures {
  rastImage c = engine.current, s = engine.selection, a = engine.register1,
            b = engine.register2;
  rastGC gc = &engine.gc;
};

// A back end is about to run: its failure is told apart by the code it leaves.
void expectFailureCode() { rastClearLastError(); }
bool failedForMemory() { return rastLastError == RAST_ERR_NOMEM; }

bool whiteSpeckles() { return engine.sel.speckle && engine.sel.speckleMode == 0; }

double speckleLimit() { return std::max(engine.sel.speckleHeight, engine.sel.speckleWidth); }

bool usablePolygon(const G_PGON* p) { return p->vertcnt >= 3 && p->vertlst; }

G_EXTENTS vertexBox(const G_POINT* v, int32_t count) {
  G_EXTENTS e{v[0].x, v[0].y, v[0].x, v[0].y};
  for (int32_t i = 1; i < count; ++i) {
    e.xmin = std::min(e.xmin, v[i].x);
    e.ymin = std::min(e.ymin, v[i].y);
    e.xmax = std::max(e.xmax, v[i].x);
    e.ymax = std::max(e.ymax, v[i].y);
  }
  return e;
}

// The tiles that moving into the selection any pixels C holds now would need.
bool reserveForC(const Pictures& p) {
  return TPictureReserveCombine(p.s, p.c, TPICTURE_OR_PART) != 0;
}

// After a failure both registers go into the selection, with tiles reserved
// for them: B may hold pixels A does not, and A holds every pixel the pick
// took.
int32_t rescueIntoSelection(const Pictures& p) {
  rastOrImage(p.s, p.b, 1);
  rastOrImage(p.s, p.a, 1);
  return REDIT_ST_NO_MEMORY;
}

// What moved from C into A goes back; when C cannot have the tiles, into the
// selection, which has them reserved.
int32_t putBack(const Pictures& p) {
  if (!rastOrImage(p.c, p.a, 1)) rastOrImage(p.s, p.a, 1);
  rastClearImage(p.b);
  return REDIT_ST_NO_MEMORY;
}

// After a failure of a pick whose B holds nothing A does not: A, with tiles
// reserved for it, goes into the selection.
int32_t rescueTaken(const Pictures& p) {
  rastClearImage(p.b);
  rastOrImage(p.s, p.a, 1);
  return REDIT_ST_NO_MEMORY;
}

// A held pick keeps what it took in A alone, out of C and not in the
// selection, so that putting it back before the next pick leaves no pixel in
// both images.
int32_t held(const Pictures& p) {
  rastClearImage(p.b);
  rastPackWhiteImage(p.c);
  if (engine.sel.showPicked) paintImage(p.a, engine.highlight);
  return REDIT_OK;
}

// A holds a copy of the pixels a held pick found: they leave C, all or nothing.
int32_t holdTaken(const Pictures& p) {
  if (rastAndNotImage(p.c, p.a, 0)) return held(p);
  rastClearImage(p.a);
  rastClearImage(p.b);
  return REDIT_ST_NO_MEMORY;
}

// White speckles are copies of holes, not pixels of the picture: a held pick
// of them holds nothing, so that putting it back can never fill the holes.
int32_t holdNothing(const Pictures& p) {
  rastClearImage(p.a);
  rastClearImage(p.b);
  return REDIT_OK;
}

// A held pick: what it found leaves C into A alone.
int32_t hold(const Pictures& p) { return whiteSpeckles() ? holdNothing(p) : holdTaken(p); }

// B holds the area, A the black pixels of C in it: they leave C.
int32_t takeArea(const Pictures& p) {
  if (engine.sel.pickHeld) return hold(p);
  // Once the pixels have left C, A is all that holds them: the selection's
  // pool takes beforehand the tiles that moving A into it would need, so that
  // the rescue below cannot run out of memory.
  if (!TPictureReserveCombine(p.s, p.a, TPICTURE_OR) || !rastAndNotImage(p.c, p.b, 1)) {
    rastClearImage(p.a);
    rastClearImage(p.b);
    return REDIT_ST_NO_MEMORY;
  }
  if (!rastOrImage(p.b, p.a, 0)) return rescueTaken(p);
  // White speckle copies make the selection in remove mode; picked, they
  // simply leave it.
  if (whiteSpeckles()) return REDIT_OK;
  // B is A less S, so A alone holds every pixel a rescue must keep.
  if (!rastAndNotImage(p.b, p.s, 0)) return rescueTaken(p);
  rastPackWhiteImage(p.b);
  if (rastOrImage(p.s, p.b, 0)) return REDIT_OK;
  return rescueTaken(p);
}

// A holds the speckles found: black ones move into S, white ones are copied.
int32_t takeSpeckles(const Pictures& p) {
  if (engine.sel.pickHeld) return hold(p);
  // B is a copy of A; black speckles leave C only once the selection has the
  // tiles that taking B would need.
  const bool black = engine.sel.speckleMode != 0;
  const auto leaveC = [&] {
    return TPictureReserveCombine(p.s, p.b, TPICTURE_OR) && rastAndNotImage(p.c, p.a, 0);
  };
  if (!rastAndNotImage(p.a, p.s, 0) || !rastOrImage(p.b, p.a, 0) || (black && !leaveC())) {
    rastClearImage(p.a);
    rastClearImage(p.b);
    return REDIT_ST_NO_MEMORY;
  }
  if (black) rastPackWhiteImage(p.c);
  if (rastOrImage(p.s, p.b, 0)) return REDIT_OK;
  rastClearImage(p.a);
  // White speckles are copies: they are simply dropped.
  if (black) rastOrImage(p.s, p.b, 1);
  else rastClearImage(p.b);
  return REDIT_ST_NO_MEMORY;
}

// A holds what left C: it joins the selection through B.
int32_t selectTaken(const Pictures& p) {
  if (!(rastOrImage(p.b, p.a, 0) && rastAndNotImage(p.b, p.s, 0))) return rescueIntoSelection(p);
  rastPackWhiteImage(p.b);
  if (rastOrImage(p.s, p.b, 0)) return REDIT_OK;
  return rescueIntoSelection(p);
}

// A holds a copy of the pixels found: they leave C and join the selection.
int32_t moveFound(const Pictures& p) {
  if (engine.sel.pickHeld) return holdTaken(p);
  if (!TPictureReserveCombine(p.s, p.a, TPICTURE_OR) || !rastAndNotImage(p.c, p.a, 0)) {
    rastClearImage(p.a);
    return REDIT_ST_NO_MEMORY;
  }
  rastPackWhiteImage(p.c);
  return selectTaken(p);
}

// A held crossing pick adds the area's pixels to the touching objects in A;
// a held inside pick keeps only the area's pixels there and puts the
// touching objects back. A's tiles are taken before the area's pixels leave
// C, so the last move cannot fail.
int32_t holdCrossing(const Pictures& p, bool crossing) {
  if (!rastAndImage(p.b, p.c, 0)) return putBack(p);
  if (!crossing && !rastOrImage(p.c, p.a, 1)) return putBack(p);
  if (!TPictureReserveCombine(p.a, p.b, TPICTURE_OR) || !rastAndNotImage(p.c, p.b, 0))
    return putBack(p);
  rastOrImage(p.a, p.b, 0);
  return held(p);
}

// The objects touching an outline have moved from C into A; B is filled with
// the area inside it.
int32_t takeCrossing(const Pictures& p, bool crossing) {
  if (engine.sel.pickHeld) return holdCrossing(p, crossing);
  // B, the area's pixels, is a copy of C's until they leave C.
  if (!rastAndImage(p.b, p.c, 0) || !rastAndNotImage(p.c, p.b, 0)) return putBack(p);
  rastPackWhiteImage(p.c);
  if (crossing) {
    if (!(rastOrImage(p.a, p.b, 1) && rastOrImage(p.b, p.a, 0) && rastAndNotImage(p.b, p.s, 0)))
      return rescueIntoSelection(p);
  } else {
    // The touching objects go back; if C cannot have them, the selection.
    if (!rastOrImage(p.c, p.a, 1)) return rescueIntoSelection(p);
    // A now only receives copies of B: nothing of the rest is in it.
    if (!(rastOrImage(p.a, p.b, 0) && rastAndNotImage(p.b, p.s, 0))) return rescueIntoSelection(p);
  }
  rastPackWhiteImage(p.b);
  if (rastOrImage(p.s, p.b, 0)) return REDIT_OK;
  return rescueIntoSelection(p);
}

// The objects touching the outline move from C into A, searched within the
// box, once the selection has the tiles any of C's pixels would need there;
// a failure for memory puts back what had moved.
int32_t selectTouching(const Pictures& p, const G_PLINE* outline, const G_EXTENTS* box) {
  if (!reserveForC(p)) return REDIT_ST_NO_MEMORY;
  expectFailureCode();
  if (rastSelectObjectPolyLines(p.c, p.a, outline, box, p.gc) || !failedForMemory())
    return REDIT_OK;
  return putBack(p);
}

// Five image pixels of tolerance per five screen pixels, within the figure.
int32_t pickTolerance(double size) {
  const DisplayState& d = engine.display;
  if (d.canvasColumns == 0) return 0;
  int32_t t = int32_t((d.viewport.xmax - d.viewport.xmin) * 5 / d.canvasColumns);
  t = std::clamp(t, 1, 20);
  if (4.0 * t > size) t = int32_t(size / 4);
  return t;
}

// The pixels found (a copy in A) and the fitted figure drawn at the measured
// width into B join the selection; only the found ones leave C.
template <class Draw>
int32_t takeFitted(const Pictures& p, double width, Draw draw) {
  SelectionState& s = engine.sel;
  if (s.pickHeld) {
    if (rastAndImage(p.a, p.c, 0) && rastAndNotImage(p.c, p.a, 0)) {
      if (s.showPicked) paintImage(p.a, engine.highlight);
      return REDIT_OK;
    }
    rastOrImage(p.c, p.a, 1);
    return REDIT_ST_NO_MEMORY;
  }
  p.gc->colour = 1;
  rastSetGCLineWidth(p.gc, width);
  // Both moves have their tiles before either runs: neither can then fail, so
  // the found pixels never leave C without reaching S.
  if (!(rastAndImage(p.a, p.c, 0) && draw() && rastOrImage(p.b, p.a, 0) &&
        rastAndImage(p.b, p.c, 0) && rastAndNotImage(p.b, p.s, 0) &&
        TPictureReserveCombine(p.s, p.b, TPICTURE_OR) &&
        TPictureReserveCombine(p.c, p.a, TPICTURE_AND_NOT))) {
    rastClearImage(p.a);
    rastClearImage(p.b);
    return REDIT_ST_NO_MEMORY;
  }
  rastOrImage(p.s, p.b, 0);
  rastAndNotImage(p.c, p.a, 0);
  return REDIT_OK;
}

int32_t fitFailure(const Pictures& p) {
  if (!failedForMemory()) return REDIT_ST_NOTHING;
  rastClearImage(p.a);
  return REDIT_ST_NO_MEMORY;
}

}  // namespace

int32_t pickWindow(G_EXTENTS* window, bool outside) {
  const Pictures p;
  clipExtentsToImage(window, p.c);
  p.gc->colour = 1;
  if (!(rastDrawFilledRectangle(p.b, window, p.gc) && (!outside || rastNotImage(p.b)) &&
        rastImageAndImage(p.a, p.b, p.c))) {
    rastClearImage(p.a);
    rastClearImage(p.b);
    return REDIT_ST_NO_MEMORY;
  }
  return takeArea(p);
}

int32_t pickPolygon(const G_PGON* polygon) {
  const Pictures p;
  if (!usablePolygon(polygon)) return REDIT_ST_NOTHING;
  p.gc->colour = 1;
  expectFailureCode();
  if (!rastDrawFilledPolygon(p.b, polygon, p.gc)) {
    const bool memory = failedForMemory();
    rastClearImage(p.b);
    return memory ? REDIT_ST_NO_MEMORY : REDIT_OK;
  }
  rastPackBlackImage(p.b);
  if (!rastImageAndImage(p.a, p.b, p.c)) {
    rastClearImage(p.a);
    rastClearImage(p.b);
    return REDIT_ST_NO_MEMORY;
  }
  return takeArea(p);
}

int32_t pickSpecklesInWindow(G_EXTENTS* window) {
  const Pictures p;
  clipExtentsToImage(window, p.c);
  p.gc->colour = engine.sel.speckleMode != 0 ? 1 : 0;
  expectFailureCode();
  if (!rastSelectSpeckles(p.c, p.a, window, p.gc, speckleLimit())) return fitFailure(p);
  return takeSpeckles(p);
}

int32_t pickSpecklesInPolygon(const G_PGON* polygon) {
  const Pictures p;
  if (!usablePolygon(polygon)) return REDIT_ST_NOTHING;
  G_EXTENTS box = vertexBox(polygon->vertlst, polygon->vertcnt);
  clipExtentsToImage(&box, p.c);
  p.gc->colour = engine.sel.speckleMode != 0 ? 1 : 0;
  expectFailureCode();
  if (!rastSelectSpeckles(p.c, p.a, &box, p.gc, speckleLimit())) return fitFailure(p);
  p.gc->colour = 1;
  expectFailureCode();
  if (!rastDrawFilledPolygon(p.b, polygon, p.gc)) {
    const bool memory = failedForMemory();
    rastClearImage(p.a);
    rastClearImage(p.b);
    return memory ? REDIT_ST_NO_MEMORY : REDIT_ST_NOTHING;
  }
  rastPackBlackImage(p.b);
  if (!rastAndImage(p.a, p.b, 1)) {
    rastClearImage(p.a);
    rastClearImage(p.b);
    return REDIT_ST_NO_MEMORY;
  }
  return takeSpeckles(p);
}

int32_t pickObject(const G_POINT* point, G_EXTENTS viewport) {
  const Pictures p;
  p.gc->colour = 1;
  clipExtentsToImage(&viewport, p.c);
  expectFailureCode();
  if (!rastSelectObject(p.c, p.a, point, &viewport, p.gc)) return fitFailure(p);
  return moveFound(p);
}

int32_t pickSegment(const G_POINT* point, G_EXTENTS viewport) {
  const Pictures p;
  clipExtentsToImage(&viewport, p.c);
  expectFailureCode();
  if (!rastSelectSegment(p.c, p.a, point, &viewport)) return fitFailure(p);
  return moveFound(p);
}

int32_t pickPolyline(const G_PLINE* polyline, G_EXTENTS viewport) {
  const Pictures p;
  p.gc->colour = 1;
  clipExtentsToImage(&viewport, p.c);
  if (const int32_t r = selectTouching(p, polyline, &viewport); r != REDIT_OK) return r;
  return engine.sel.pickHeld ? held(p) : selectTaken(p);
}

int32_t pickCrossingWindow(G_EXTENTS* window, G_EXTENTS viewport, bool crossing) {
  const Pictures p;
  p.gc->colour = 1;
  clipExtentsToImage(&viewport, p.c);
  clipExtentsToImage(window, p.c);
  G_POINT corners[5] = {{window->xmin, window->ymin}, {window->xmin, window->ymax},
                        {window->xmax, window->ymax}, {window->xmax, window->ymin},
                        {window->xmin, window->ymin}};
  G_PLINE outline{};
  outline.vertcnt = 5;
  outline.vertlst = corners;
  if (const int32_t r = selectTouching(p, &outline, crossing ? &viewport : window); r != REDIT_OK)
    return r;
  if (!rastDrawFilledRectangle(p.b, window, p.gc)) return putBack(p);
  return takeCrossing(p, crossing);
}

int32_t pickCrossingPolygon(const G_PGON* polygon, G_EXTENTS viewport, bool crossing) {
  const Pictures p;
  if (!usablePolygon(polygon)) return REDIT_ST_NOTHING;
  p.gc->colour = 1;
  clipExtentsToImage(&viewport, p.c);
  // The last vertex closes the outline and repeats the first.
  G_EXTENTS box = vertexBox(polygon->vertlst, polygon->vertcnt - 1);
  clipExtentsToImage(&box, p.c);
  G_PLINE outline{};
  outline.vertcnt = polygon->vertcnt;
  outline.closed = polygon->closed;
  outline.vertlst = polygon->vertlst;
  if (const int32_t r = selectTouching(p, &outline, crossing ? &viewport : &box); r != REDIT_OK)
    return r;
  expectFailureCode();
  if (!rastDrawFilledPolygon(p.b, polygon, p.gc)) {
    const bool memory = failedForMemory();
    putBack(p);
    return memory ? REDIT_ST_NO_MEMORY : REDIT_ST_NOTHING;
  }
  return takeCrossing(p, crossing);
}

int32_t pickLine(reditLine* record) {
  const Pictures p;
  const G_LINE* g = REDIT_LINE_SOURCE(record);
  const int32_t t = pickTolerance(std::hypot(g->x2 - g->x1, g->y2 - g->y1));
  double w = 0;
  expectFailureCode();
  if (!rastSelectLine(p.c, p.a, g, 0, 0, t, REDIT_LINE_FIT(record), &w)) return fitFailure(p);
  REDIT_LINE_WIDTH(record) = int32_t(w);
  return takeFitted(p, w, [&] { return rastLine(p.b, REDIT_LINE_FIT(record), p.gc) != 0; });
}

int32_t pickCircle(reditCircle* record) {
  const Pictures p;
  const G_CIRC* g = REDIT_CIRCLE_SOURCE(record);
  const int32_t t = pickTolerance(g->radius);
  double w = 0;
  expectFailureCode();
  if (!rastSelectCircle(p.c, p.a, g, 0, t, REDIT_CIRCLE_FIT(record), &w)) return fitFailure(p);
  REDIT_CIRCLE_WIDTH(record) = int32_t(w);
  return takeFitted(p, w,
                    [&] { return rastDrawCircle(p.b, REDIT_CIRCLE_FIT(record), p.gc) != 0; });
}

int32_t pickArc(reditArc* record) {
  const Pictures p;
  const G_ARC* g = REDIT_ARC_SOURCE(record);
  const int32_t t = pickTolerance(g->radius);
  double w = 0;
  expectFailureCode();
  if (!rastSelectArc(p.c, p.a, g, 0, 0, t, REDIT_ARC_FIT(record), &w)) return fitFailure(p);
  REDIT_ARC_WIDTH(record) = int32_t(w);
  return takeFitted(p, w, [&] { return rastDrawArc(p.b, REDIT_ARC_FIT(record), p.gc) != 0; });
}
