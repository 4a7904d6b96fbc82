// cairo as the oracle of burnt geometry: lines, arcs, circles, ellipses,
// polylines with bulges and constant or tapering widths and splines are
// burnt by the writers and drawn by cairo into a 1-bit surface of the same
// size (antialiasing off, round caps and joins, the same pixel positions).
// Outside one pixel of either drawing's ink, fewer than 1 % of the inked
// pixels may differ.
#include <cairo.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/entitykinds.h"
#include "plugin/rasterize/tests/kindtest.h"

using writertest::Burn;
using testsupport::BitmapModel;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr uint32_t kWidth = 800, kHeight = 600;

class BurnPeerTest : public edittest::EditTest {};

// The cairo position of a drawing point: the engine's pixel position plus
// half a pixel (cairo's pixel centres).
void at(double x, double y, double *cx, double *cy) {
  double p[2] = {x, y};
  WcsToPixel(p);
  *cx = p[0] + 0.5;
  *cy = p[1] + 0.5;
}

// Runs draw on a fresh transparent surface and copies the result into a BitmapModel of the burnt
// raster's size. Colour, caps, joins and antialiasing are set here, so a callback adds just widths
// and paths.
BitmapModel cairoDrawing(const std::function<void(cairo_t *)> &draw) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A1, kWidth, kHeight);
  cairo_t *cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  draw(cr);
  // Pending drawing must reach memory before the pixels are read directly through data.
  cairo_surface_flush(surface);
  // BitmapModel takes rows before columns, the reverse of cairo's width and height.
  BitmapModel m(kHeight, kWidth);
  const unsigned char *data = cairo_image_surface_get_data(surface);
  // The stride is in bytes and may include padding, so rows are found by it and not by kWidth / 8.
  const int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < kHeight; ++y) {
    const auto *row = reinterpret_cast<const uint32_t *>(data + y * stride);
    // A1 packs pixels into 32-bit words, on a little-endian machine with the leftmost pixel in the
    // lowest bit: x = 37 is bit 5 of word 1.
    for (uint32_t x = 0; x < kWidth; ++x) m.set(x, y, (row[x / 32] >> (x % 32)) & 1);
  }
  // data points into the surface, so the copy into m has to be finished before the surface goes.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return m;
}

// Pixels of a not within band pixels of b's ink.
size_t beyond(const BitmapModel &a, const BitmapModel &b, int band) {
  // The count is one-sided: stray ink in a counts, ink that a lacks does not, which is why
  // expectAgree calls this both ways round. Adding 0.5 measures from the pixel's centre.
  size_t n = 0;
  for (uint32_t y = 0; y < a.rows; ++y)
    for (uint32_t x = 0; x < a.columns; ++x)
      if (a.get(x, y) && !writertest::inkNear(b, x + 0.5, y + 0.5, band)) ++n;
  return n;
}

// Curves cut into chords may lie one pixel off the curve by the chord rule
// (the sagitta of one pixel): their band is one pixel wider.
void expectAgree(const BitmapModel &ours, const BitmapModel &peer, const char *name, int band = 1) {
  // The larger ink count is the base of the percentage, so neither drawing is favoured.
  const size_t inked = std::max(writertest::inkCount(ours), writertest::inkCount(peer));
  ASSERT_GT(inked, 100u) << name;
  const size_t extra = beyond(ours, peer, band), missing = beyond(peer, ours, band);
  // With 20000 inked pixels the extra and missing ones together must stay below 200.
  EXPECT_LT(static_cast<double>(extra + missing), 0.01 * inked)
      << name << ": " << extra << " pixels beyond cairo's, " << missing << " of cairo's missing, of " << inked;
}

// The end points are drawing units converted by at, but the width is already in pixels, as cairo's
// own transformation stays the identity. cairo_stroke clears the path, so calls don't join up.
void strokeLine(cairo_t *cr, double x0, double y0, double x1, double y1, double width) {
  double a, b, c, d;
  at(x0, y0, &a, &b);
  at(x1, y1, &c, &d);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, a, b);
  cairo_line_to(cr, c, d);
  cairo_stroke(cr);
}

// An arc counter-clockwise on the drawing is clockwise in cairo's y-down
// frame: cairo_arc_negative with the angles negated.
void strokeArc(cairo_t *cr, double cx, double cy, double r, double start, double end, double width) {
  double a, b;
  at(cx, cy, &a, &b);
  cairo_set_line_width(cr, width);
  // With a current point set, cairo would draw a straight line from it to the arc's start.
  cairo_new_sub_path(cr);
  // The radius bypasses at and so needs the scale here. Callers pass an end above the start: 0.3
  // to 2.5 becomes -0.3 down to -2.5.
  cairo_arc_negative(cr, a, b, r * writertest::kScale, -start, -end);
  cairo_stroke(cr);
}

// Fills the polygon without an outline. The points are drawing units, and the last is joined to
// the first here, so callers don't repeat it.
void fillPolygon(cairo_t *cr, const std::vector<std::array<double, 2>> &points) {
  for (size_t i = 0; i < points.size(); ++i) {
    double a, b;
    at(points[i][0], points[i][1], &a, &b);
    if (i == 0)
      cairo_move_to(cr, a, b);
    else
      cairo_line_to(cr, a, b);
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Appends a lightweight polyline to the working database and hands back its name through out. The
// function returns void because the ASSERT macros need that; a failed one leaves this helper but
// not the calling test.
void makeLight(const std::vector<host::LwPolylineVertex> &vertices, double constantWidth, ads_name &out) {
  host::LwPolylineData d;
  d.vertices = vertices;
  d.constantWidth = constantWidth;
  host::ObjectId id;
  ASSERT_EQ(WorkingDatabase()->appendEntity(std::make_unique<host::Entity>(host::EntityData{d}), {}, &id),
            host::Es::Ok);
  ASSERT_EQ(acdbGetAdsName(out, id), host::Es::Ok);
}

} // namespace

TEST_F(BurnPeerTest, LinesOfSeveralWidthsAgreeWithCairo) {
  Burn b(kWidth, kHeight, "peer-lines");
  struct L {
    double x0, y0, x1, y1, w;
  };
  // Two crossing diagonals, a horizontal and a nearly vertical line, with widths in pixels for
  // both drawings.
  const std::vector<L> lines{{0.5, 0.5, 7.5, 5.5, 1}, {0.5, 5.0, 7.0, 1.0, 3}, {1, 3, 7.5, 3, 8}, {4, 0.3, 4.2, 5.7, 5}};
  const auto ours = b.burn([&] {
    for (const L &l : lines) {
      const double a[2] = {l.x0, l.y0}, e[2] = {l.x1, l.y1};
      EXPECT_EQ(DashLine(nullptr, a, e, l.w, nullptr), 0);
    }
  });
  const auto peer = cairoDrawing([&](cairo_t *cr) {
    for (const L &l : lines) strokeLine(cr, l.x0, l.y0, l.x1, l.y1, l.w);
  });
  expectAgree(ours, peer, "lines");
}

TEST_F(BurnPeerTest, ArcsAndCirclesAgreeWithCairo) {
  Burn b(kWidth, kHeight, "peer-arcs");
  // The second arc ends at a smaller angle than it starts, so it has to run from 4 through angle 0
  // to 1.
  const ArcShape arcs[] = {{2, 3, 1.5, 0, 0.3, 2.5, 0}, {5.5, 3, 2, 0, 4, 1, 0}};
  const ArcShape circles[] = {{2, 3, 0.8, 0, 0, 0, 0}, {5.5, 3, 1.2, 0, 0, 0, 0}};
  const auto ours = b.burn([&] {
    EXPECT_EQ(DashedArc(&arcs[0], nullptr, 1, nullptr), 0);
    EXPECT_EQ(DashedArc(&arcs[1], nullptr, 5, nullptr), 0);
    EXPECT_EQ(DashedCircle(&circles[0], nullptr, 1, nullptr), 0);
    EXPECT_EQ(DashedCircle(&circles[1], nullptr, 6, nullptr), 0);
  });
  const auto peer = cairoDrawing([&](cairo_t *cr) {
    strokeArc(cr, 2, 3, 1.5, 0.3, 2.5, 1);
    // A full turn is added to keep the end above the start: 4 to 7.28, a sweep of 3.28 radians.
    strokeArc(cr, 5.5, 3, 2, 4, 1 + 2 * kPi, 5);
    strokeArc(cr, 2, 3, 0.8, 0, 2 * kPi, 1);
    strokeArc(cr, 5.5, 3, 1.2, 0, 2 * kPi, 6);
  });
  expectAgree(ours, peer, "arcs and circles");
}

TEST_F(BurnPeerTest, EllipsesAgreeWithCairo) {
  Burn b(kWidth, kHeight, "peer-ellipses");
  const ArcShape full{3, 3, 2.5, 1.2, 0, 2 * kPi, 0.4};
  const ArcShape part{5.5, 2.5, 1.5, 0.8, 0.5, 4.0, -0.3};
  const auto ours = b.burn([&] {
    EXPECT_EQ(DashedEllipse(&full, nullptr, 1, nullptr), 0);
    EXPECT_EQ(DashedEllipticalArc(&part, nullptr, 3, nullptr), 0);
  });
  const auto peer = cairoDrawing([&](cairo_t *cr) {
    for (const ArcShape *e : {&full, &part}) {
      // The loop goes over pointers so that this comparison can pick the width each writer was
      // given above.
      cairo_set_line_width(cr, e == &full ? 1 : 3);
      const double from = e->startAngle, to = e->endAngle;
      // The steps are far finer than a pixel: for the full ellipse, 250 pixels in its long radius,
      // a chord strays about 0.0003 pixels from the curve.
      for (int k = 0; k <= 2000; ++k) {
        // t is the ellipse's parameter and not the polar angle: t = 0.5 on part lies at a polar
        // angle of about 0.28 before rotation.
        const double t = from + (to - from) * k / 2000;
        const double x = e->radius * std::cos(t), y = e->radius2 * std::sin(t);
        double a, c;
        // The point is turned by the rotation about the ellipse's own centre first, then moved to
        // that centre.
        at(e->centreX + x * std::cos(e->rotation) - y * std::sin(e->rotation),
           e->centreY + x * std::sin(e->rotation) + y * std::cos(e->rotation), &a, &c);
        if (k == 0)
          cairo_move_to(cr, a, c);
        else
          cairo_line_to(cr, a, c);
      }
      cairo_stroke(cr);
    }
  });
  expectAgree(ours, peer, "ellipses", 2);
}

// A polyline of constant width 0.06 (6 pixels) with two bulged segments.
TEST_F(BurnPeerTest, PolylinesWithBulgesAndWidthAgreeWithCairo) {
  Burn b(kWidth, kHeight, "peer-bulges");
  ads_name p;
  // A bulge belongs to the segment that starts at its vertex. The peer strokes 6 pixels
  // throughout, so the constant width has to win over the pen of 1 passed below.
  makeLight({{1, 1, 0, 0, 0}, {3, 1, 0, 0, 1}, {5, 1, 0, 0, -0.5}, {7, 3, 0, 0, 0}, {7, 5, 0, 0, 0}}, 0.06, p);
  const auto ours = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  const auto peer = cairoDrawing([&](cairo_t *cr) {
    strokeLine(cr, 1, 1, 3, 1, 6);
    // Bulge 1 from (3,1) to (5,1): centre (4,1), radius 1, pi..2pi.
    strokeArc(cr, 4, 1, 1, kPi, 2 * kPi, 6);
    // Bulge -0.5 from (5,1) to (7,3): clockwise, included angle 4 atan(0.5).
    const double c = std::hypot(2, 2), k = 0.5, r = c / (4 * k) + k * c / 4;
    // Here c = 2.83, r = 1.77 and the arc's height c * k / 2 = 0.71, so d = 1.06 and the centre is
    // (6.75, 1.25).
    const double mx = 6, my = 2, d = r - c * k / 2; // centre lies d from the chord's middle
    const double nx = 1 / std::sqrt(2.0), ny = -1 / std::sqrt(2.0); // the side of a clockwise bulge's centre
    const double cx = mx + nx * d, cy = my + ny * d;
    // The angles are taken from the segment's end back to its start, because strokeArc runs
    // counter-clockwise and this bulge clockwise.
    const double a0 = std::atan2(3 - cy, 7 - cx), a1 = std::atan2(1 - cy, 5 - cx);
    // a0 = 1.43 and a1 = -3.00, raised to 3.28: a sweep of 1.85, which is 4 atan(0.5).
    strokeArc(cr, cx, cy, r, a0, a1 < a0 ? a1 + 2 * kPi : a1, 6);
    strokeLine(cr, 7, 3, 7, 5, 6);
  });
  expectAgree(ours, peer, "bulged polyline");
}

// Tapering segments: the quadrilaterals between the widths at each end, and
// the wedge at the turn between the two.
TEST_F(BurnPeerTest, TaperingPolylinesAgreeWithCairo) {
  Burn b(kWidth, kHeight, "peer-taper");
  ads_name p;
  makeLight({{1, 1, 0.5, 0.2, 0}, {5, 2, 0.2, 0.4, 0}, {6, 5, 0, 0, 0}}, 0, p);
  const auto ours = b.burn([&] { EXPECT_EQ(RasterizePolyline(p, nullptr, 1, "", ""), 0); });
  // (ux, uy) is the unit normal to the left of the segment. The corners come as left start, right
  // start, right end, left end; the wedges below rely on that order.
  const auto quad = [](double x0, double y0, double x1, double y1, double w0, double w1) {
    const double a = std::atan2(y1 - y0, x1 - x0) + kPi / 2, ux = std::cos(a), uy = std::sin(a);
    return std::vector<std::array<double, 2>>{{x0 + w0 / 2 * ux, y0 + w0 / 2 * uy},
                                              {x0 - w0 / 2 * ux, y0 - w0 / 2 * uy},
                                              {x1 - w1 / 2 * ux, y1 - w1 / 2 * uy},
                                              {x1 + w1 / 2 * ux, y1 + w1 / 2 * uy}};
  };
  const auto peer = cairoDrawing([&](cairo_t *cr) {
    const auto q1 = quad(1, 1, 5, 2, 0.5, 0.2), q2 = quad(5, 2, 6, 5, 0.2, 0.4);
    fillPolygon(cr, q1);
    fillPolygon(cr, q2);
    // The path turns left at (5, 2), so the gap opens on the right and this triangle fills it. The
    // left one falls on ink the quadrilaterals already cover.
    fillPolygon(cr, {{5, 2}, q1[2], q2[1]});
    fillPolygon(cr, {{5, 2}, q1[3], q2[0]});
  });
  expectAgree(ours, peer, "tapering polyline");
}

TEST_F(BurnPeerTest, SplinesAgreeWithCairoAlongTheCurve) {
  Burn b(kWidth, kHeight, "peer-spline");
  const std::vector<host::Point3d> control{{0.5, 1}, {1.5, 5}, {3, 0.5}, {4.5, 5.5}, {6, 0.5}, {7.5, 3}};
  // Six control points of degree 3 need 6 + 3 + 1 = 10 knots. The fourfold end knots make the
  // curve start and end on its outer control points.
  const std::vector<double> knots{0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  // Groups 71, 72 and 73 give the degree and the knot and control point counts, so they must
  // change together with the two vectors.
  host::GroupList groups{{0, "SPLINE"}, {70, 8}, {71, 3}, {72, 10}, {73, 6}};
  for (double k : knots) groups.push_back({40, k});
  for (const host::Point3d &c : control) groups.push_back({10, c});
  ads_name name;
  kindtest::make(groups, name);
  kindtest::Call call(name, 3, "", "");
  const auto ours = b.burn([&] { EXPECT_EQ(RasterizeSplineKind(&call.call), 0); });
  const auto peer = cairoDrawing([&](cairo_t *cr) {
    cairo_set_line_width(cr, 3);
    for (int s = 0; s <= 3000; ++s) {
      const double t = 3.0 * s / 3000;
      // Finds the knot span holding t: t = 1.5 gives k = 4. The cap at 5 keeps t = 3 in the last
      // span of non-zero length.
      int k = 3;
      while (k < 5 && !(t < knots[k + 1])) ++k;
      std::array<double, 2> d[4];
      for (int j = 0; j <= 3; ++j) d[j] = {control[j + k - 3].x, control[j + k - 3].y};
      // De Boor's algorithm: each round blends neighbouring points until d[3] is the curve point.
      // j runs downwards because d[j - 1] must still hold the previous round's value.
      for (int r = 1; r <= 3; ++r)
        for (int j = 3; j >= r; --j) {
          // The two knots enclose span k, so the divisor is above zero. For t = 1.5, r = 1, j = 3:
          // (1.5 - 1) / (3 - 1) = 0.25.
          const double a = (t - knots[j + k - 3]) / (knots[j + 1 + k - r] - knots[j + k - 3]);
          d[j] = {(1 - a) * d[j - 1][0] + a * d[j][0], (1 - a) * d[j - 1][1] + a * d[j][1]};
        }
      double x, y;
      at(d[3][0], d[3][1], &x, &y);
      if (s == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
  });
  expectAgree(ours, peer, "spline");
}
