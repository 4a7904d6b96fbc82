// Search regions of the locational read: the square, line-end and arc-end
// builders, clipping to a window and the octant-winding point test. Products
// of coordinates run in 64 bits: pixel coordinates reach 65535.
#include <cmath>
#include <cstdlib>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrlcread.h"

namespace {

// Builds polygons around points and stroke ends, cuts them to a window and tells whether a point
// lies in one. Vertices are x, y pairs closed by a single -1, with the count handed back apart.
// Two file-wide values tie the calls together: Set_clip_window sets the limits for the
// Clip_polygon calls after it, and each Clip_polygon call leaves the box that Region_bounds
// reports.
constexpr const char* kSource = "cr2vlib/source/vrlcread";

struct Window {
  int32_t x0 = 0, y0 = 0, x1 = 65535, y1 = 65535;
};
Window window;
struct Box {
  int32_t x0, y0, x1, y1;
};
Box lastBounds{1, 1, 0, 0};

// Rounds halves away from zero, 7 / 2 to 4 and -7 / 2 to -4. den must not be 0; clipSide divides
// only where an edge's ends lie on different sides of the limit.
int64_t roundDiv(int64_t num, int64_t den) {
  if (den < 0) num = -num, den = -den;
  const int64_t q = (2 * std::llabs(num) + den) / (2 * den);
  return num < 0 ? -q : q;
}

Box boxOf(const int32_t* v, int n) {
  Box b{v[0], v[1], v[0], v[1]};
  for (int i = 1; i < n; ++i) {
    b.x0 = v[2 * i] < b.x0 ? v[2 * i] : b.x0;
    b.x1 = v[2 * i] > b.x1 ? v[2 * i] : b.x1;
    b.y0 = v[2 * i + 1] < b.y0 ? v[2 * i + 1] : b.y0;
    b.y1 = v[2 * i + 1] > b.y1 ? v[2 * i + 1] : b.y1;
  }
  return b;
}

// A polygon being clipped, bounded by the caller's capacity.
struct Poly {
  int32_t* xy;
  int count;
  int capacity;
  bool overflow;
  // A point that doesn't fit is dropped and the flag stays set, even when clipSide empties the
  // polygon for another pass, so Clip_polygon can test once at the end.
  void add(int64_t x, int64_t y) {
    if (count == capacity) {
      overflow = true;
      return;
    }
    xy[2 * count] = int32_t(x);
    xy[2 * count + 1] = int32_t(y);
    ++count;
  }
};

// One Sutherland-Hodgman pass against the side `side` (0 left, 1 right, 2 top,
// 3 bottom) of the window.
void clipSide(const int32_t* xy, int count, Poly& out, int side) {
  auto inside = [&](int64_t x, int64_t y) {
    switch (side) {
      case 0:
        return x >= window.x0;
      case 1:
        return x <= window.x1;
      case 2:
        return y >= window.y0;
      default:
        return y <= window.y1;
    }
  };
  auto crossing = [&](int64_t sx, int64_t sy, int64_t ex, int64_t ey) {
    if (side < 2) {
      const int64_t x = side == 0 ? window.x0 : window.x1;
      out.add(x, sy + roundDiv((ey - sy) * (x - sx), ex - sx));
    } else {
      const int64_t y = side == 2 ? window.y0 : window.y1;
      out.add(sx + roundDiv((ex - sx) * (y - sy), ey - sy), y);
    }
  };
  out.count = 0;
  for (int i = 0; i < count; ++i) {
    const int j = (i + count - 1) % count;
    const int64_t sx = xy[2 * j], sy = xy[2 * j + 1];
    const int64_t ex = xy[2 * i], ey = xy[2 * i + 1];
    const bool sIn = inside(sx, sy), eIn = inside(ex, ey);
    if (eIn) {
      // An entering edge gives its crossing before its end point, which keeps the vertices in
      // order: with x0 = 100, (90,10) to (110,20) adds (100,15) and then (110,20).
      if (!sIn) crossing(sx, sy, ex, ey);
      out.add(ex, ey);
    } else if (sIn) {
      crossing(sx, sy, ex, ey);
    }
  }
}

bool isWindowCorner(int32_t x, int32_t y) {
  return (x == window.x0 || x == window.x1) && (y == window.y0 || y == window.y1);
}

int overflowed(int32_t* out, int* outCount) {
  vrLogError(kSource, __LINE__, VR_LEVEL_FATAL, VR_ERR_INVALID,
             "Clip_polygon() - region buffer overflow", nullptr, 0);
  out[0] = -1;
  *outCount = 0;
  lastBounds = {1, 1, 0, 0};
  return 255;
}

// Octant of a vertex seen from the point, by its outcode (8 greater y, 4
// smaller y, 2 greater x, 1 smaller x), in the region's turning direction.
int octant(int code, bool negative) {
  static constexpr int kNegative[16] = {0, 1, 5, 0, 7, 8, 6, 0, 3, 2, 4, 0, 0, 0, 0, 0};
  static constexpr int kPositive[16] = {0, 1, 5, 0, 3, 2, 4, 0, 7, 8, 6, 0, 0, 0, 0, 0};
  return negative ? kNegative[code] : kPositive[code];
}

int outcode(int64_t vx, int64_t vy, int64_t x, int64_t y) {
  return (vy > y ? 8 : 0) | (vy < y ? 4 : 0) | (vx > x ? 2 : 0) | (vx < x ? 1 : 0);
}

}  // namespace

// Runs down the left side first, y growing downward, a turn for which Polygon_orientation gives
// -1. Nothing is held to the page here, so corners may be negative. out takes 9 values.
void Region_square(int32_t x, int32_t y, int32_t* out, int* outCount, int32_t half) {
  const int32_t v[8] = {x - half, y - half, x - half, y + half,
                        x + half, y + half, x + half, y - half};
  for (int i = 0; i < 8; ++i) out[i] = v[i];
  out[8] = -1;
  *outCount = 4;
}

void Region_line_end(vrRecord* line, int atStart, int32_t* out, int* outCount, int32_t reach) {
  const vrLine* l = vrAsLine(line);
  const int64_t sx = l->ends.c.startX, sy = l->ends.c.startY;
  const int64_t ex = l->ends.c.endX, ey = l->ends.c.endY;
  const int64_t Ex = atStart ? sx : ex, Ey = atStart ? sy : ey;
  const int64_t Ox = atStart ? ex : sx, Oy = atStart ? ey : sy;
  int64_t ux = l->shape.d.dirX, uy = l->shape.d.dirY;
  // Flips the stored direction where needed so that it points from the other end out past this
  // one; where the ends agree in a coordinate, that component keeps its sign.
  if (Ex != Ox) ux = (Ex > Ox) == (ux >= 0) ? ux : -ux;
  if (Ey != Oy) uy = (Ey > Oy) == (uy >= 0) ? uy : -uy;
  const int64_t a = reach;
  const int64_t Ux = 10 * ux / 32767, Uy = 10 * uy / 32767;
  const int64_t Fx = Ex + a * ux / 32767, Fy = Ey + a * uy / 32767;
  const int64_t Rx = a * ux / 163835, Ry = a * uy / 163835;
  // Starts 10 pixels behind the end and 10 to either side, and widens to a fifth of the reach at
  // four fifths of it. An end at (200,50) heading right with reach 100 gives (190,40), (190,60),
  // (280,70), (280,30).
  const int64_t v[8] = {Ex + Uy - Ux, Ey - Ux - Uy, Ex - Ux - Uy, Ey + Ux - Uy,
                        Fx - Rx - Ry, Fy + Rx - Ry, Fx + Ry - Rx, Fy - Rx - Ry};
  for (int i = 0; i < 8; ++i) out[i] = int32_t(v[i]);
  out[8] = -1;
  *outCount = 4;
}

void Region_arc_end(vrRecord* arc, int atStart, int32_t* out, int* outCount, int32_t reach) {
  const vrLine* l = vrAsLine(arc);
  const double cx = l->centreX, cy = l->centreY;
  // A radius below one pixel would divide by zero; no arc is that small.
  const double r = l->shape.radius < 1 ? 1.0 : double(l->shape.radius);
  const double ex = atStart ? l->ends.c.startX : l->ends.c.endX;
  const double ey = atStart ? l->ends.c.startY : l->ends.c.endY;
  double s = 10.0 / r;
  if (s > 0.42) s = std::sin(10.0 / r);
  const double c = std::sqrt(1.0 - s * s);
  const double dx = ex - cx, dy = ey - cy;
  double px = atStart ? dx * c + dy * s : dx * c - dy * s;
  double py = atStart ? dy * c - dx * s : dy * c + dx * s;
  const double h = (int16_t(reach) - 10) / r;
  // Reaches so short that h is negative step back along the arc, one step.
  int k = int(std::trunc(h * 3.819718634205488));
  // About one step per 0.26 radian, held to 1 to 12: r = 50 and reach 110 give h = 2 and k = 7,
  // thus 16 vertices. At most 26 come out, needing 53 values in out.
  k = k < 1 ? 1 : k > 12 ? 12 : k;
  double t = h / k;
  if (h > 0.42) t = std::sin(h / k);
  const double tc = std::sqrt(1.0 - t * t);
  const double turn = atStart ? t : -t;  // opposite to the first step's turn
  double w = r < 10 ? r : 10;
  const int last = 2 * k + 1;
  auto put = [&](int inner, int outer) {
    const double f = w / r;
    out[2 * inner] = int32_t(std::lround(cx + px - f * px));
    out[2 * inner + 1] = int32_t(std::lround(cy + py - f * py));
    out[2 * outer] = int32_t(std::lround(cx + px + f * px));
    out[2 * outer + 1] = int32_t(std::lround(cy + py + f * py));
  };
  // The two ends sweep in opposite senses; swapping which side fills the front of the list keeps
  // the polygon turning the same way for both.
  atStart ? put(0, last) : put(last, 0);
  for (int i = 1; i <= k; ++i) {
    const double nx = px * tc - py * turn, ny = px * turn + py * tc;
    px = nx, py = ny;
    w = std::fmin(r, w + 20.0 / k);
    atStart ? put(i, last - i) : put(last - i, i);
  }
  out[2 * (last + 1)] = -1;
  *outCount = last + 1;
}

void Set_clip_window(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { window = {x0, y0, x1, y1}; }

// Returns 0 when nothing was cut, 1 for a clipped polygon, 2 when the window itself takes its
// place and 255 when nothing is left or room ran out. out needs 2 * capacity + 1 values, and with
// hint 0 it must not overlap vertices, which may be read again after out is written.
int Clip_polygon(const int32_t* vertices, int count, int hint, int32_t* out, int* outCount,
                 int capacity) {
  if (count <= 0) {
    out[0] = -1;
    *outCount = 0;
    lastBounds = {1, 1, 0, 0};
    return 255;
  }
  const Box box = boxOf(vertices, count);
  if (box.x0 >= window.x0 && box.x1 <= window.x1 && box.y0 >= window.y0 && box.y1 <= window.y1) {
    if (count > capacity) return overflowed(out, outCount);
    for (int i = 0; i < 2 * count; ++i) out[i] = vertices[i];
    out[2 * count] = -1;
    *outCount = count;
    lastBounds = box;
    return 0;
  }
  // Two work polygons in turn; the last pass writes into out.
  int32_t work[2][2 * VR_REGION_CAPACITY];
  Poly a{work[0], 0, VR_REGION_CAPACITY, false};
  Poly b{work[1], 0, VR_REGION_CAPACITY, false};
  Poly result{out, 0, capacity, false};
  clipSide(vertices, count, a, 0);
  clipSide(a.xy, a.count, b, 1);
  clipSide(b.xy, b.count, a, 2);
  clipSide(a.xy, a.count, result, 3);
  if (a.overflow || b.overflow || result.overflow) return overflowed(out, outCount);
  out[2 * result.count] = -1;
  *outCount = result.count;
  if (result.count == 0) {
    lastBounds = {1, 1, 0, 0};
    return 255;
  }
  lastBounds = boxOf(out, result.count);
  bool corners = true;
  for (int i = 0; i < result.count && corners; ++i)
    corners = isWindowCorner(out[2 * i], out[2 * i + 1]);
  if (!corners || capacity < 4) return 1;
  // The polygon winds around the window: the window, in its turning direction.
  const bool negative = (hint != 0 ? hint : Polygon_orientation(vertices, count)) < 0;
  const int32_t cw[8] = {window.x0, window.y1, window.x1, window.y1,
                         window.x1, window.y0, window.x0, window.y0};
  for (int i = 0; i < 4; ++i) {
    const int j = negative ? i : 3 - i;
    out[2 * i] = cw[2 * j];
    out[2 * i + 1] = cw[2 * j + 1];
  }
  out[8] = -1;
  *outCount = 4;
  return 2;
}

void Region_bounds(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  *x0 = lastBounds.x0, *y0 = lastBounds.y0, *x1 = lastBounds.x1, *y1 = lastBounds.y1;
}

// The leftmost vertex, the one with the smaller y on a tie, is a convex corner, so the turn there
// is the turn of the whole polygon. The square around (0,0) with half 5 gives -10 * 10 - 0 * 0 =
// -100, hence -1; a zero product counts as 1.
int Polygon_orientation(const int32_t* v, int n) {
  int m = 0;
  for (int i = 1; i < n; ++i)
    if (v[2 * i] < v[2 * m] || (v[2 * i] == v[2 * m] && v[2 * i + 1] < v[2 * m + 1])) m = i;
  const int p = (m + n - 1) % n, q = (m + 1) % n;
  const int64_t ax = int64_t(v[2 * m]) - v[2 * p], ay = int64_t(v[2 * m + 1]) - v[2 * p + 1];
  const int64_t bx = int64_t(v[2 * q]) - v[2 * m], by = int64_t(v[2 * q + 1]) - v[2 * m + 1];
  return ax * by - ay * bx < 0 ? -1 : 1;
}

// Adds up the octants each edge turns through around the point: 1 is inside, 0 outside, -1 a point
// on a vertex or a slanted edge. A hint has to match the real direction: with the wrong one an
// inside point sums to -8 and counts as outside.
int Point_in_region(int32_t x, int32_t y, const int32_t* v, int n, int hint) {
  const bool negative = (hint != 0 ? hint : Polygon_orientation(v, n)) < 0;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const int64_t x1 = v[2 * i], y1 = v[2 * i + 1], x2 = v[2 * j], y2 = v[2 * j + 1];
    const int c1 = outcode(x1, y1, x, y), c2 = outcode(x2, y2, x, y);
    if (c1 == 0 || c2 == 0) return -1;
    int step = octant(c2, negative) - octant(c1, negative);
    // Takes the short way round: from octant 8 to 1 the difference is -7, which becomes +1.
    if (step > 4) step -= 8;
    if (step < -4) step += 8;
    if (step == 4 || step == -4) {
      // Opposite octants leave open on which side the edge passes. For the point (0,0) and an edge
      // from (-10,-4) to (10,10), k is 10 * 20 - 14 * 10 = 60, so a negative region gets +4.
      const int64_t k = (c1 | c2) == 15 ? (y2 - y) * (x2 - x1) - (y2 - y1) * (x2 - x) : 1;
      if (k == 0) return -1;
      step = negative ? (k < 0 ? -4 : 4) : (k <= 0 ? 4 : -4);
    }
    sum += step;
  }
  return sum > 7 ? 1 : 0;
}
