// Ring arcs. The arc is cut into the eight octants of the circle; each drawn
// octant is computed in local coordinates (u, v >= 0) by the axis routine
// (octants next to the horizontal axis, rows v upwards from 0 to the diagonal,
// x-major walkers) or the pole routine (octants next to the vertical axis,
// rows v downwards from the radius to the diagonal, y-major walkers), between
// the inner and outer circle and the cut lines through the arc's ends, and
// mapped back by mirroring. Walkers are positioned row by row on demand, so
// rows outside the picture are jumped over.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "primitives/circlewalk.h"
#include "primitives/circles.h"
#include "primitives/drawclip.h"

namespace {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kHalfSqrt2 = 0.7071067811865476;
constexpr double kTwoPi = 2 * std::numbers::pi;

// A cut: its point on the inner circle (a, b) and on the outer circle (c, d).
struct Cut {
  int64_t a, b, c, d;
};

enum PieceKind { kNone = 0, kFromA = 1, kWhole = 2, kToB = 3, kAToB = 4, kBothEnds = 5 };

// The straight cut from (x0, y0) to (x1, y1), one column per row counted from
// y0. A cut without height takes its columns from the outer walker instead.
struct CutLine {
  int64_t x0, y0, dx, dy, s;

  static CutLine between(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return CutLine{x0, y0, std::llabs(x1 - x0), std::llabs(y1 - y0), x1 > x0 ? 1 : x1 < x0 ? -1 : 0};
  }
  int64_t at(int64_t row) const {
    const WideInt i = std::llabs(row - y0);
    if (dx < dy) return x0 + s * int64_t(i * dx / dy);
    return x0 + s * int64_t((i * dx + dy - 1) / dy);
  }
};

struct Arc {
  TPicture* picture;
  int32_t colour;
  int64_t cx, cy, ri, ro, diagI, diagO;
  bool ok = true;
  // Octant mapping: picture point (cx + colSign u, cy + rowSign v).
  int64_t colSign = 1, rowSign = 1;

  void put(int64_t v, int64_t left, int64_t right) {
    if (!ok || right < left) return;
    const int64_t first = colSign > 0 ? cx + left : cx - right;
    const int64_t last = colSign > 0 ? cx + right : cx - left;
    if (!putClippedSpan(picture, cy + rowSign * v, first, last, colour)) ok = false;
  }
  bool rowVisible(int64_t v) const {
    const int64_t row = cy + rowSign * v;
    return row >= 0 && row < int64_t(picture->rows);
  }
  // The local rows that lie in the picture.
  void visibleRows(int64_t* lo, int64_t* hi) const {
    const int64_t a = rowSign * (0 - cy), b = rowSign * (int64_t(picture->rows) - 1 - cy);
    *lo = std::min(a, b);
    *hi = std::max(a, b);
  }

  // Rows from..to (upwards when from <= to is asked with step +1, downwards
  // with step -1) between the left and right boundary; only rows in the
  // picture are evaluated, the boundaries position themselves by row.
  template <class L, class R>
  void band(int64_t from, int64_t to, int step, L left, R right) {
    int64_t lo, hi;
    visibleRows(&lo, &hi);
    if (step > 0) {
      for (int64_t v = std::max(from, lo); v <= std::min(to, hi) && ok; ++v) {
        const int64_t l = left(v);
        put(v, l, right(v));
      }
    } else {
      for (int64_t v = std::min(from, hi); v >= std::max(to, lo) && ok; --v) {
        const int64_t l = left(v);
        put(v, l, right(v));
      }
    }
  }

  void axis(PieceKind kind, Cut first, Cut second) {
    if (kind == kBothEnds) {
      axis(kToB, first, second);
      axis(kFromA, first, second);
      return;
    }
    const Cut diagonal{diagI, diagI, diagO, diagO}, start{ri, 0, ro, 0};
    if (kind == kFromA) second = diagonal;
    if (kind == kWhole) first = start, second = diagonal;
    if (kind == kToB) first = start;
    const int64_t b = first.b, c = first.c, d = first.d;
    const int64_t f = second.b, g = second.c, h = second.d;
    XMajorWalker in, out;
    in.start(ri);
    out.start(ro);
    in.advanceTo(b);
    out.advanceTo(d);
    auto inner = [&](int64_t v) {
      in.advanceTo(v);
      const int64_t x = in.X + 1;
      in.step();
      return x;
    };
    auto outer = [&](int64_t v) {
      out.advanceTo(v);
      const int64_t x = out.X;
      out.step();
      return x;
    };
    auto cutColumn = [&](const CutLine& cut, int64_t v) {
      if (cut.dy != 0) return cut.at(v);
      return outer(v);
    };
    const CutLine cut1 = CutLine::between(in.X + 1, b, c, d);
    auto one = [&](int64_t v) { return cutColumn(cut1, v); };
    if (f < d) {
      band(b, f - 1, 1, inner, one);
      in.advanceTo(f);
      const CutLine cut2 = CutLine::between(in.X + 1, f, g, h);
      auto two = [&](int64_t v) { return cutColumn(cut2, v); };
      band(f, d - 1, 1, two, one);
      band(d, h, 1, two, outer);
    } else {
      band(b, d - 1, 1, inner, one);
      band(d, f - 1, 1, inner, outer);
      in.advanceTo(f);
      const CutLine cut2 = CutLine::between(in.X + 1, f, g, h);
      auto two = [&](int64_t v) { return cutColumn(cut2, v); };
      band(f, h, 1, two, outer);
    }
  }

  void pole(PieceKind kind, Cut first, Cut second) {
    if (kind == kBothEnds) {
      pole(kToB, first, second);
      pole(kFromA, first, second);
      return;
    }
    const Cut diagonal{diagI, diagI, diagO, diagO}, poles{0, ri, 0, ro};
    if (kind == kFromA) second = poles;
    if (kind == kWhole) second = poles, first = diagonal;
    if (kind == kToB) first = diagonal;
    const int64_t a = first.a, b = first.b, c = first.c, d = first.d;
    const int64_t f = second.b, g = second.c, h = second.d;
    const int64_t limit = c + 1;
    YMajorWalker in, out;
    in.start(ri);
    out.start(ro);
    in.advanceTo(f);
    out.advanceTo(h);
    auto inner = [&](int64_t v) {
      in.advanceTo(v);
      return in.step() + 1;
    };
    auto outer = [&](int64_t v) {
      out.advanceTo(v);
      return std::min(out.step(), limit);
    };
    // A cut without height: the outer walker's column, then one x-major step of it.
    auto cutColumn = [&](const CutLine& cut, int64_t v) {
      if (cut.dy != 0) return cut.at(v);
      out.advanceTo(v);
      const int64_t x = out.X;
      out.D += 2 * out.Y + 1;
      if (out.D > 0) {
        out.D -= 2 * out.X - 2;
        out.X -= 1;
      }
      out.Y += 1;
      return x;
    };
    const CutLine cut2 = CutLine::between(g, h, in.X + 1, f);
    auto two = [&](int64_t v) { return cutColumn(cut2, v); };
    if (f > d) {
      band(h, f + 1, -1, two, outer);
      band(f, d + 1, -1, inner, outer);
      const CutLine cut1 = CutLine::between(c, d, a + 1, b);
      auto one = [&](int64_t v) { return cutColumn(cut1, v); };
      band(d, b, -1, inner, one);
    } else {
      band(h, d + 1, -1, two, outer);
      const CutLine cut1 = CutLine::between(c, d, a + 1, b);
      auto one = [&](int64_t v) { return cutColumn(cut1, v); };
      band(d, f + 1, -1, two, one);
      band(f, b, -1, inner, one);
    }
  }
};

}  // namespace

int DrawFatArcTPicture(TPicture* picture, int32_t cx, int32_t cy, int32_t radius, int32_t width,
                       double startAngle, double endAngle, int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "DrawFilledCircleTPicture")) return 0;
  if (!(startAngle >= 0 && startAngle <= kTwoPi && endAngle >= 0 && endAngle <= kTwoPi)) {
    rastFail(RAST_ERR_BAD_VALUE, "DrawFatArcTPicture");
    return 0;
  }
  if (radius < 0) return 1;
  const int64_t w = std::max<int64_t>(width, 1);
  int64_t ri = radius - w / 2 - 1;
  const int64_t ro = ri + w;
  ri = std::max<int64_t>(ri, 0);

  // Picture angles: clockwise on the screen from +x, the arc running from A up to B.
  double A = endAngle == 0 ? 0 : kTwoPi - endAngle;
  double B = startAngle == 0 ? 0 : kTwoPi - startAngle;
  auto octantOf = [](double* angle) {
    auto o = int(*angle / kQuarterPi);
    if (o >= 8) {
      o = 0;
      *angle = 0;
    }
    return o;
  };
  const int oA = octantOf(&A), oB = octantOf(&B);
  if (A == B) return 1;

  Arc arc{picture, colour, cx, cy, ri, ro, int64_t(double(ri) * kHalfSqrt2),
          int64_t(double(ro) * kHalfSqrt2)};
  auto cutAt = [&](double angle) {
    return Cut{int64_t(double(ri) * std::cos(angle)), int64_t(double(ri) * std::sin(angle)),
               int64_t(double(ro) * std::cos(angle)), int64_t(double(ro) * std::sin(angle))};
  };
  const Cut cutA = cutAt(A), cutB = cutAt(B);

  PieceKind kinds[8] = {};
  if (oA == oB && B >= A) {
    kinds[oA] = kAToB;
  } else {
    kinds[oA] = kFromA;
    kinds[oB] = oB == oA ? kBothEnds : kToB;
    for (int o = (oA + 1) % 8; o != oB; o = (o + 1) % 8) kinds[o] = kWhole;
  }

  for (int octant = 0; octant < 8 && arc.ok; ++octant) {
    PieceKind kind = kinds[octant];
    if (kind == kNone) continue;
    const bool poleOctant = octant == 1 || octant == 2 || octant == 5 || octant == 6;
    const bool reversed = octant == 2 || octant == 3 || octant == 6 || octant == 7;
    arc.colSign = (octant <= 1 || octant >= 6) ? 1 : -1;
    arc.rowSign = octant <= 3 ? 1 : -1;
    // The octant's piece of the ring, mapped to the picture.
    const int64_t uLo = poleOctant ? 0 : arc.diagI, uHi = poleOctant ? arc.diagO : ro;
    const int64_t vLo = poleOctant ? arc.diagI : 0, vHi = poleOctant ? ro : arc.diagO;
    const int64_t left = arc.colSign > 0 ? cx + uLo : cx - uHi;
    const int64_t right = arc.colSign > 0 ? cx + uHi : cx - uLo;
    const int64_t top = arc.rowSign > 0 ? cy + vLo : cy - vHi;
    const int64_t bottom = arc.rowSign > 0 ? cy + vHi : cy - vLo;
    if (left > int64_t(picture->columns) - 1 || right < 0 || top > int64_t(picture->rows) - 1 ||
        bottom < 0)
      continue;
    auto local = [&](const Cut& k) {
      return Cut{arc.colSign * k.a, arc.rowSign * k.b, arc.colSign * k.c, arc.rowSign * k.d};
    };
    Cut first = local(cutA), second = local(cutB);
    if (reversed) {
      std::swap(first, second);
      if (kind == kFromA) kind = kToB;
      else if (kind == kToB) kind = kFromA;
    }
    if (poleOctant) arc.pole(kind, first, second);
    else arc.axis(kind, first, second);
  }
  return arc.ok ? 1 : 0;
}
