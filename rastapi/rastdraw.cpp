// Image API: drawing. Double geometry becomes pixels by a fixed rule
// (truncation for thin figures, rounding half away from zero for fat ones),
// the context's width is clamped to the picture, wide lines get round caps,
// and the pixels are drawn by the edit engine's primitives.
#include <algorithm>

#include "primitives/circles.h"
#include "primitives/fill.h"
#include "primitives/lines.h"
#include "primitives/polygon.h"
#include "rastapi/rastpoints.h"
#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"
#include "korvane/rastconvert.h"
#include "korvane/rowaccess.h"

namespace {

// image 7, record 6, context 5. The line width is never refused: read
// unsigned, a negative width is wider than any picture and so clamps to it.
bool drawArgs(rastImage image, const void* record, rastGC gc, const char* name) {
  return api_image(image, name) && api_arg(record, name) && api_gc(gc, name);
}

// A vertex list of at least `least` vertices; a count above zero needs the list.
bool vertexArgs(int32_t count, const G_POINT* list, int32_t least, const char* name) {
  return api_value(count >= least, name) && (count == 0 || api_arg(list, name));
}

// The context's width as drawn: 0 and 1 are 1, and nothing wider than the
// picture's smaller side.
int32_t effectiveWidth(const TPicture* p, rastGC gc) {
  // The clamp uses the smaller side: width 7 on a picture of 5 rows and 400 columns is drawn as 5,
  // and -1 reads as 4294967295 and also becomes 5.
  const uint32_t w = uint32_t(gc->lineWidth);
  const uint32_t b = w <= 1 ? 1 : w;
  return int32_t(std::min({b, p->rows, p->columns}));
}

// x is the column and y the row. Equality is what detects a segment whose two ends fall on one
// pixel.
struct Pixel {
  int32_t x, y;
  bool operator==(const Pixel&) const = default;
};

// For example, 2.6 becomes 3 for a fat figure but 2 for a thin one, and -0.5 becomes -1 or 0.
Pixel toPixel(double x, double y, bool fat) {
  return fat ? Pixel{round_half_away(x), round_half_away(y)}
             : Pixel{trunc_to_int32(x), trunc_to_int32(y)};
}

// The width-1 path writes through FillSpanTPicture, which leaves the journal
// alone: a tile that will change is recorded first.
int32_t writePixel(rastImage image, int32_t x, int32_t y, int32_t colour) {
  // The middle test is true only when the pixel's colour will really change: white with colour 1,
  // or black with another colour. The shifts by 5 find the 32 by 32 tile, so x 70, y 40 lies in
  // tile row 1, column 2. If the tile cannot be recorded, the pixel stays unwritten. The caller
  // must already have checked that x and y are inside the picture.
  if (pictureIsJournaling(image) &&
      (PixelIsWhiteTPicture(image, x, y) != 0) == (colour == 1) &&
      !journal_writable_tile(image, tpictureWord(image, uint32_t(y) >> 5, uint32_t(x) >> 5)))
    return 0;
  return FillSpanTPicture(image, uint32_t(y), x, x, colour);
}

int32_t drawPoint(rastImage image, int32_t x, int32_t y, rastGC gc) {
  // Integer halving gives radius 0 for width 1, 1 for widths 2 and 3, and 2 for width 5; radius 0
  // means a single pixel.
  const int32_t r = effectiveWidth(image, gc) / 2;
  if (r >= 1) return DrawFilledCircleTPicture(image, x, y, r, gc->colour);
  // A single pixel outside the picture counts as drawn, so figures that reach over the edge do not
  // fail. The sign tests come first because the casts would turn a negative value into a huge one.
  if (x < 0 || y < 0 || uint32_t(x) >= image->columns || uint32_t(y) >= image->rows) return 1;
  return writePixel(image, x, y, gc->colour);
}

// Caps are sized from the width as set: widths 5 and more get one.
int32_t roundEnds(rastImage image, int32_t x, int32_t y, rastGC gc) {
  // Width 4 gives 2 - 1 = 1 and no cap, while width 5 gives 2.5 - 1 = 1.5, rounded to radius 2.
  // Having no cap to draw returns 1, so the callers' chains of && carry on.
  const double h = double(uint32_t(gc->lineWidth)) / 2.0;
  const int32_t r = round_half_away(h - 1);
  return r >= 2 ? DrawFilledCircleTPicture(image, x, y, r, gc->colour) : 1;
}

// Draws the stroke without caps; width must be the clamped one from effectiveWidth, not the
// context's own.
int32_t lineBody(rastImage image, Pixel a, Pixel b, int32_t width, rastGC gc) {
  return width > 1 ? DrawFatLineTPicture(image, a.x, a.y, b.x, b.y, width, gc->colour)
                   : DrawThinLineTPicture(image, a.x, a.y, b.x, b.y, gc->colour);
}

int32_t drawLine(rastImage image, const G_LINE* line, rastGC gc) {
  const int32_t w = effectiveWidth(image, gc);
  const Pixel a = toPixel(line->x1, line->y1, w > 1), b = toPixel(line->x2, line->y2, w > 1);
  if (a == b) return drawPoint(image, a.x, a.y, gc);
  // This return has to come before the caps. They are sized from the unclamped width, so a context
  // width of 20 on a picture one row high would otherwise put large discs on a one-pixel line.
  if (w <= 1) return lineBody(image, a, b, w, gc);
  return roundEnds(image, a.x, a.y, gc) && lineBody(image, a, b, w, gc) &&
                 roundEnds(image, b.x, b.y, gc)
             ? 1
             : 0;
}

// Each vertex gets its cap once, at the start of its segment or after the loop for the last, which
// also rounds the joints. Callers must ensure at least one vertex, because v[n - 1] is read
// unconditionally.
int32_t drawPline(rastImage image, const G_PLINE* pline, rastGC gc) {
  const int32_t n = pline->vertcnt, w = effectiveWidth(image, gc);
  const G_POINT* v = pline->vertlst;
  const bool fat = w > 1;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const Pixel a = toPixel(v[k].x, v[k].y, fat), b = toPixel(v[k + 1].x, v[k + 1].y, fat);
    if (fat && !roundEnds(image, a.x, a.y, gc)) return 0;
    // A segment within one pixel is that pixel, as a line of one pixel is.
    if (!(a == b ? drawPoint(image, a.x, a.y, gc) : lineBody(image, a, b, w, gc))) return 0;
  }
  const Pixel last = toPixel(v[n - 1].x, v[n - 1].y, fat);
  if (!roundEnds(image, last.x, last.y, gc)) return 0;
  // Only the value 1 closes the figure. The closing segment needs no caps, since both its ends
  // already have theirs, and it is skipped when the last vertex falls on the first one's pixel.
  if (pline->closed != 1) return 1;
  const Pixel first = toPixel(v[0].x, v[0].y, fat);
  if (first == last) return 1;
  return lineBody(image, first, last, w, gc);
}

// Removes pairs equal to the pair before them; returns the count left.
template <class T>
int32_t dropRepeats(T* pairs, int32_t count) {
  // Works in place: kept never passes i, so no pair is overwritten before it is read. Only
  // neighbours are compared, so (1,1) (1,1) (2,1) (1,1) leaves three pairs and a closing vertex
  // equal to the first survives.
  int32_t kept = count > 0 ? 1 : 0;
  for (int32_t i = 1; i < count; ++i) {
    if (pairs[2 * i] == pairs[2 * (kept - 1)] && pairs[2 * i + 1] == pairs[2 * (kept - 1) + 1])
      continue;
    pairs[2 * kept] = pairs[2 * i];
    pairs[2 * kept + 1] = pairs[2 * i + 1];
    ++kept;
  }
  return kept;
}

// Bad arguments are reported with their own codes first; the result is 0 either way.
int32_t notImplemented(rastImage image, const void* record, rastGC gc, const char* name) {
  if (drawArgs(image, record, gc, name)) rastFail(RAST_ERR_NOT_IMPLEMENTED, name);
  return 0;
}

// Limits are inclusive pixel indices: with 100 columns, xmax may be 99 but not 99.5. A NaN fails
// its comparison and so is refused.
bool rectangleInside(const TPicture* p, const G_EXTENTS* r) {
  return r->xmin >= 0 && r->ymin >= 0 && r->xmax <= double(p->columns) - 1 &&
         r->ymax <= double(p->rows) - 1;
}

}  // namespace

int32_t rastPoint(rastImage image, const G_POINT* point, rastGC gc) {
  // A point is truncated at every width, unlike the ends of a fat line, so 2.6 is centred on pixel
  // 2 even when drawn as a disc.
  if (!drawArgs(image, point, gc, "rastPoint")) return 0;
  return drawPoint(image, trunc_to_int32(point->x), trunc_to_int32(point->y), gc);
}

int32_t rastLine(rastImage image, const G_LINE* line, rastGC gc) {
  if (!drawArgs(image, line, gc, "rastLine")) return 0;
  return drawLine(image, line, gc);
}

int32_t rastDrawPline(rastImage image, const G_PLINE* pline, rastGC gc) {
  constexpr const char* kName = "rastDrawPline";
  if (!drawArgs(image, pline, gc, kName) ||
      !vertexArgs(pline->vertcnt, pline->vertlst, 1, kName))
    return 0;
  return drawPline(image, pline, gc);
}

int32_t rastDrawPolygon(rastImage image, G_PLINE* pline, rastGC gc) {
  constexpr const char* kName = "rastDrawPolygon";
  if (!drawArgs(image, pline, gc, kName) ||
      !vertexArgs(pline->vertcnt, pline->vertlst, 1, kName))
    return 0;
  // Set only after the tests, so a refused call leaves the record alone; otherwise the mark stays
  // in the caller's record after the call.
  pline->closed = 1;
  return drawPline(image, pline, gc);
}

int32_t rastDrawMline(rastImage image, const G_PLINE* pline, rastGC gc) {
  constexpr const char* kName = "rastDrawMline";
  if (!drawArgs(image, pline, gc, kName) ||
      !vertexArgs(pline->vertcnt, pline->vertlst, 0, kName))
    return 0;
  const G_POINT* v = pline->vertlst;
  // An unpaired last vertex is ignored: five vertices give two lines, and none or one give success
  // with nothing drawn. A failure stops the loop, and lines already drawn remain.
  for (int32_t k = 0; k + 1 < pline->vertcnt; k += 2) {
    const G_LINE line{v[k].x, v[k].y, v[k + 1].x, v[k + 1].y};
    if (!drawLine(image, &line, gc)) return 0;
  }
  return 1;
}

int32_t rastDrawRectangle(rastImage image, const G_EXTENTS* r, rastGC gc) {
  constexpr const char* kName = "rastDrawRectangle";
  if (!drawArgs(image, r, gc, kName) || !api_value(rectangleInside(image, r), kName)) return 0;
  // The sides run round the rectangle, each starting at the corner where the one before ended. A
  // rectangle of no width or height still works, since drawLine turns a side without length into a
  // point.
  const G_LINE sides[4] = {{r->xmin, r->ymin, r->xmax, r->ymin},
                           {r->xmax, r->ymin, r->xmax, r->ymax},
                           {r->xmax, r->ymax, r->xmin, r->ymax},
                           {r->xmin, r->ymax, r->xmin, r->ymin}};
  for (const G_LINE& side : sides)
    if (!drawLine(image, &side, gc)) return 0;
  return 1;
}

int32_t rastDrawFilledRectangle(rastImage image, const G_EXTENTS* r, rastGC gc) {
  constexpr const char* kName = "rastDrawFilledRectangle";
  if (!drawArgs(image, r, gc, kName) || !api_value(rectangleInside(image, r), kName))
    return 0;
  return FillRectangleTPicture(image, trunc_to_int32(r->xmin), trunc_to_int32(r->ymin),
                               trunc_to_int32(r->xmax), trunc_to_int32(r->ymax), gc->colour);
}

int32_t rastDrawArc(rastImage image, const G_ARC* arc, rastGC gc) {
  if (!drawArgs(image, arc, gc, "rastDrawArc")) return 0;
  // The angles are folded in a copy because the caller's arc is const. The end points for the caps
  // are worked out before any drawing, so a failure there leaves the picture untouched.
  G_ARC folded = *arc;
  folded.stangle = fold_angle(arc->stangle);
  folded.endangle = fold_angle(arc->endangle);
  int32_t sx, sy, mx, my, ex, ey;
  if (!arcThreePoints(&folded, &sx, &sy, &mx, &my, &ex, &ey)) return 0;
  const int32_t w = effectiveWidth(image, gc);
  return roundEnds(image, sx, sy, gc) &&
                 DrawFatArcTPicture(image, round_half_away(arc->xcenter),
                                    round_half_away(arc->ycenter), round_half_away(arc->radius),
                                    w, folded.stangle, folded.endangle, gc->colour) &&
                 roundEnds(image, ex, ey, gc)
             ? 1
             : 0;
}

int32_t rastDrawCircle(rastImage image, const G_CIRC* c, rastGC gc) {
  if (!drawArgs(image, c, gc, "rastDrawCircle")) return 0;
  const int32_t w = effectiveWidth(image, gc);
  // The width picks both the primitive and the conversion: radius 10.6 is drawn as 10 at width 1
  // and as 11 at width 2.
  if (w <= 1)
    return DrawThinCircleTPicture(image, trunc_to_int32(c->xcenter), trunc_to_int32(c->ycenter),
                                  trunc_to_int32(c->radius), gc->colour);
  return DrawCircleTPicture(image, round_half_away(c->xcenter), round_half_away(c->ycenter),
                            round_half_away(c->radius), w, gc->colour);
}

int32_t rastDrawFilledCircle(rastImage image, const G_CIRC* c, rastGC gc) {
  if (!drawArgs(image, c, gc, "rastDrawFilledCircle")) return 0;
  // The context's width plays no part, and the values are always rounded as for a fat figure.
  return DrawFilledCircleTPicture(image, round_half_away(c->xcenter), round_half_away(c->ycenter),
                                  round_half_away(c->radius), gc->colour);
}

int32_t rastDrawFilledPolygon(rastImage image, const G_PGON* polygon, rastGC gc) {
  constexpr const char* kName = "rastDrawFilledPolygon";
  if (!drawArgs(image, polygon, gc, kName) ||
      !vertexArgs(polygon->vertcnt, polygon->vertlst, 0, kName))
    return 0;
  const int32_t n = polygon->vertcnt;
  if (!getRastPointsBuffer(n)) return 0;
  // The buffer is shared by the whole process, so the pairs hold only until its next user, and the
  // pointer is fetched after the buffer has been sized for this polygon.
  int32_t* pairs = rast_points_buffer();
  for (int32_t i = 0; i < n; ++i) {
    // The row goes first: vertex (10.7, 4.2) is stored as (4, 10).
    pairs[2 * i] = trunc_to_int32(polygon->vertlst[i].y);
    pairs[2 * i + 1] = trunc_to_int32(polygon->vertlst[i].x);
  }
  const int32_t kept = dropRepeats(pairs, n);
  // At least four pairs must remain, so a triangle passes only if its first vertex is repeated at
  // the end. Vertices that truncate to the same pixel have already merged, so a tiny polygon can
  // be refused too.
  if (kept <= 3) return api_refuse(RAST_ERR_POLYGON, kName);
  return FillPolygonTPicture(image, pairs, kept, gc->colour);
}

int32_t rastDrawFilledPolygonDbl(rastImage image, G_PGON* polygon, rastGC gc) {
  constexpr const char* kName = "rastDrawFilledPolygonDbl";
  if (!drawArgs(image, polygon, gc, kName) ||
      !vertexArgs(polygon->vertcnt, polygon->vertlst, 0, kName))
    return 0;
  // The caller's list is working storage: it becomes (row, column) pairs.
  G_POINT* v = polygon->vertlst;
  // The swap precedes the count test, so even a polygon refused for too few vertices has had its
  // list rewritten. Passing the same list again would swap rows and columns back.
  for (int32_t i = 0; i < polygon->vertcnt; ++i) std::swap(v[i].x, v[i].y);
  auto* pairs = reinterpret_cast<double*>(v);
  // Repeats are compared as doubles here, so 4.2 and 4.7 stay separate where the integer version
  // merges them. The record's vertcnt is not lowered; entries past the kept count are leftovers.
  const int32_t kept = dropRepeats(pairs, polygon->vertcnt);
  if (kept <= 3) return api_refuse(RAST_ERR_POLYGON, kName);
  return dblFillPolygonTPicture(image, pairs, kept, gc->colour);
}

int32_t rastDrawEllipse(rastImage image, const void* record, rastGC gc) {
  return notImplemented(image, record, gc, "rastDrawEllipse");
}

int32_t rastDrawFilledEllipse(rastImage image, const void* record, rastGC gc) {
  return notImplemented(image, record, gc, "rastDrawFilledEllipse");
}

int32_t rastDrawEllipticalArc(rastImage image, const void* record, rastGC gc) {
  return notImplemented(image, record, gc, "rastDrawEllipticalArc");
}

int32_t DrawRoundEnds(rastImage image, int32_t x, int32_t y, rastGC gc) {
  constexpr const char* kName = "DrawRoundEnds";
  if (!api_image(image, kName) || !api_gc(gc, kName)) return 0;
  // Takes pixel coordinates, not doubles, and answers 1 without drawing when the width is too
  // small for a cap.
  return roundEnds(image, x, y, gc);
}
