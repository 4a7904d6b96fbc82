// Entity records against ezdxf: the model outline of clipped, turned and
// mirrored images (ezdxf's clip path in world coordinates), ellipses under
// uneven scales and shears (ezdxf's ellipse transform), compared by the
// points they pass through so that equal curves written differently agree,
// and the group codes of every kind against the attributes ezdxf defines.
#include "host/db/curves.h"
#include "host/db/entgroups.h"
#include "host/db/imagegeom.h"
#include "host/db/ocs.h"
#include "host/db/transform.h"
#include "tests/support/pyoracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

using namespace host;

namespace {

// Reads one question per line from the first file and writes one line of answers to the second,
// with 17 digits so that doubles survive the trip. The outline's last point is cut off because it
// repeats the first. Matrix44 multiplies row vectors, so a, b, c, d go in transposed. A full
// ellipse has a sweep of 0 modulo a full turn, and the "or" turns that back into 2 pi. The codes
// question carries a type name, so its words are not read as numbers.
constexpr const char *kOracle = R"PY(
import sys, math
import ezdxf
from ezdxf.entities import Image
from ezdxf.math import Matrix44

doc = ezdxf.new()
msp = doc.modelspace()
out = open(sys.argv[2], 'w')
for line in open(sys.argv[1]):
    w = line.split()
    v = [float(x) for x in w[1:]] if w[0] != 'codes' else []
    if w[0] == 'image':
        ox, oy, ux, uy, vx, vy, width, height, n = v[:9]
        pts = [(v[9 + 2 * i], v[10 + 2 * i]) for i in range(int(n))]
        im = Image.new(dxfattribs={'insert': (ox, oy, 0), 'u_pixel': (ux, uy, 0),
                                   'v_pixel': (vx, vy, 0), 'image_size': (width, height)})
        im.set_boundary_path(pts)
        wcs = im.boundary_path_wcs()[:-1]
        out.write(' '.join('%.17g %.17g' % (p.x, p.y) for p in wcs) + '\n')
    elif w[0] == 'ellipse':
        cx, cy, mx, my, ratio, s, e, a, b, c, d, tx, ty = v
        el = msp.add_ellipse((cx, cy, 0), (mx, my, 0), ratio, s, e)
        el.transform(Matrix44([a, c, 0, 0, b, d, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1]))
        s2, e2 = el.dxf.start_param, el.dxf.end_param
        sweep = (e2 - s2) % (2 * math.pi) or 2 * math.pi
        mid = list(el.construction_tool().vertices([s2 + sweep / 2]))[0]
        p = [el.start_point, el.end_point, mid]
        out.write(' '.join('%.17g %.17g' % (q.x, q.y) for q in p) +
                  ' %.17g %.17g\n' % (el.dxf.major_axis.magnitude, el.dxf.ratio))
    elif w[0] == 'codes':
        from ezdxf.entities import factory
        cls = factory.ENTITY_CLASSES[w[1]]
        codes = sorted(set(a.code for a in cls.DXFATTRIBS._attribs.values()))
        out.write(' '.join(str(c) for c in codes) + '\n')
)PY";

// Questions pile up in one stream and are answered together by run(). Answers are matched to
// questions by position alone, so the order of asking must be kept.
struct Oracle : PyOracle {
  Oracle() : PyOracle(kOracle, "ezdxfgeom") {}
  void askCodes(const char *type) { questions << "codes " << type << "\n"; }
};

TEST(EzdxfGeometry, ImageOutlines) {
  struct Case {
    Vector3d u, v;
    std::vector<Point3d> clip;
  };
  // Two clip points are opposite corners of a rectangle, more are a polygon. One polygon repeats
  // its first point at the end and another does not, and both forms must give the same outline as
  // ezdxf.
  const std::vector<Case> cases = {
      {{0.5, 0, 0}, {0, 0.5, 0}, {{-0.5, -0.5, 0}, {9.5, 19.5, 0}}},
      {{0, 0.5, 0}, {-0.5, 0, 0}, {{-0.5, -0.5, 0}, {9.5, 19.5, 0}}},
      {{0.3, 0.4, 0}, {-0.4, 0.3, 0}, {{2, 3, 0}, {60, 3, 0}, {30, 40, 0}, {2, 3, 0}}},
      {{-1, 0, 0}, {0, 1, 0}, {{-0.5, -0.5, 0}, {99.5, 49.5, 0}}}, // mirrored
      {{2, 0, 0}, {0.5, 1, 0}, {{10, 10, 0}, {20, 10, 0}, {20, 30, 0}, {10, 30, 0}}}, // sheared
  };
  Oracle oracle;
  std::vector<ImageData> images;
  for (const Case &c : cases) {
    ImageData im;
    im.definition = ObjectId{1};
    im.origin = {10, 20, 0};
    im.u = c.u;
    im.v = c.v;
    im.width = 100;
    im.height = 50;
    im.clipped = true;
    im.clipBoundaryType = c.clip.size() == 2 ? 1 : 2;
    im.clipBoundary = c.clip;
    images.push_back(im);
    std::ostringstream &q = oracle.questions;
    // The order of the fields must match the script's unpacking: origin, u, v, size, number of
    // points, then the points. The stream's default six digits are enough for these short
    // decimals.
    q << "image " << im.origin.x << ' ' << im.origin.y << ' ' << c.u.x << ' ' << c.u.y << ' '
      << c.v.x << ' ' << c.v.y << ' ' << im.width << ' ' << im.height << ' ' << c.clip.size();
    for (Point3d p : c.clip) q << ' ' << p.x << ' ' << p.y;
    q << '\n';
  }
  auto answers = oracle.run();
  // A script that failed or stopped early gives too few lines, so the test ends here before any
  // answer is indexed.
  ASSERT_EQ(answers.size(), cases.size()) << "ezdxf did not answer";
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<Point3d> ours = imageBoundaryModel(images[i]);
    // Each point takes two numbers. The points are compared by index, so the outlines must also
    // agree in starting point and direction.
    ASSERT_EQ(answers[i].size(), 2 * ours.size()) << i;
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_NEAR(ours[k].x, answers[i][2 * k], 1e-9) << i << ":" << k;
      EXPECT_NEAR(ours[k].y, answers[i][2 * k + 1], 1e-9) << i << ":" << k;
    }
  }
}

TEST(EzdxfGeometry, EllipsesUnderAffineMaps) {
  struct Case {
    EllipseData e;
    // The map takes x to a * x + b * y + tx and y to c * x + d * y + ty.
    double a, b, c, d, tx, ty;
  };
  // Parameters are in radians and run counter-clockwise, so 5.0 to 1.0 passes through 0 and sweeps
  // 1 - 5 + 2 pi, about 2.28. The last row is a full ellipse under a turn followed by a doubling
  // in y.
  const std::vector<Case> cases = {
      {{{1, 1, 0}, {3, 0, 0}, 0.5, 0.3, 2.0}, 1, 0.5, 0, 1, 0, 0},  // shear
      {{{1, 1, 0}, {3, 0, 0}, 0.5, 0.3, 2.0}, 3, 0, 0, 1, 5, -2},   // stretch in x
      {{{0, 0, 0}, {1, 2, 0}, 0.3, 5.0, 1.0}, 1, 0, 0, 2.5, 0, 0},  // across param 0
      {{{0, 0, 0}, {1, 2, 0}, 0.3, 5.0, 1.0}, -1, 0, 0, 1, 0, 0},   // mirror
      {{{2, 0, 0}, {0, 4, 0}, 0.9, 0.0, 6.283185307179586}, 0.6, -0.8, 1.6, 1.2, 0, 0},
  };
  Oracle oracle;
  for (const Case &c : cases)
    oracle.ask("ellipse", c.e.center.x, c.e.center.y, c.e.majorAxis.x, c.e.majorAxis.y, c.e.ratio,
               c.e.startParam, c.e.endParam, c.a, c.b, c.c, c.d, c.tx, c.ty);
  auto answers = oracle.run();
  ASSERT_EQ(answers.size(), cases.size()) << "ezdxf did not answer";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    Matrix3d m;
    // The same map as in the question, with the translation in the last column of each row.
    m.m[0] = {c.a, c.b, 0, c.tx};
    m.m[1] = {c.c, c.d, 0, c.ty};
    EntityData d = c.e;
    std::string why;
    ASSERT_TRUE(transformEntity(d, m, &why)) << why;
    const auto &e = std::get<EllipseData>(d);
    // Gives the point at parameter t. The minor axis is not stored: it is the normal crossed with
    // the major axis, shortened by the ratio.
    auto at = [&](double t) {
      Vector3d minor = e.ratio * cross(normalized(e.normal), e.majorAxis);
      return e.center + std::cos(t) * e.majorAxis + std::sin(t) * minor;
    };
    const std::vector<double> &w = answers[i];
    // Three points of two numbers each, then the length of the major axis and the ratio.
    ASSERT_EQ(w.size(), 8u);
    Point3d ps{w[0], w[1], 0}, pf{w[2], w[3], 0}, pm{w[4], w[5], 0};
    // Every point ezdxf gives lies on our ellipse.
    Vector3d major = e.majorAxis, minor = e.ratio * cross(normalized(e.normal), e.majorAxis);
    for (Point3d p : {ps, pf, pm}) {
      Vector3d r = p - e.center;
      // These are the point's coordinates measured in half axes, so on the ellipse their squares
      // add up to 1 whatever its size or turn.
      double x = dot(r, major) / dot(major, major), y = dot(r, minor) / dot(minor, minor);
      EXPECT_NEAR(x * x + y * y, 1, 1e-9) << i;
    }
    // Only arcs go on to the comparison of ends. A full ellipse may start anywhere on the same
    // curve, so its start, end and middle need not match.
    if (ccwSweep(c.e.startParam, c.e.endParam) < kTwoPi - 1e-9) {
      double sweep = ccwSweep(e.startParam, e.endParam);
      Point3d s = at(e.startParam), f = at(e.startParam + sweep), mid = at(e.startParam + sweep / 2);
      // The same ends in either order (ezdxf may face the other way) and the same middle.
      bool same = s.distanceTo(ps) < 1e-9 && f.distanceTo(pf) < 1e-9;
      bool swapped = s.distanceTo(pf) < 1e-9 && f.distanceTo(ps) < 1e-9;
      EXPECT_TRUE(same || swapped) << i;
      // The ends alone would also fit the remaining part of the ellipse; the middle point tells
      // the arc from its complement.
      EXPECT_LT(mid.distanceTo(pm), 1e-9) << i;
    }
    // A shear or stretch can change which direction is the longest, so length and ratio show that
    // both sides chose the same axis as the major one.
    EXPECT_NEAR(e.majorAxis.length(), w[6], 1e-9) << i;
    EXPECT_NEAR(e.ratio, w[7], 1e-9) << i;
  }
}

// Codes each kind writes that ezdxf keeps outside its attribute table
// (repeated groups, counts and the text pieces).
const std::map<std::string, std::set<int>> kRepeated = {
    {"POLYLINE", {66}},          {"INSERT", {66}},
    {"LEADER", {10, 76}},        {"LWPOLYLINE", {10, 40, 41, 42}},
    {"SPLINE", {10, 11, 40, 41}}, {"MTEXT", {1, 3}},
    {"IMAGE", {14}},             {"VERTEX", {}},
    {"ATTRIB", {}}};

TEST(EzdxfGeometry, GroupCodesAreTheFormatsCodes) {
  std::vector<EntityData> kinds = {
      PointData{}, LineData{}, RayData{}, XlineData{}, ArcData{}, CircleData{}, EllipseData{},
      SplineData{}, SolidData{}, TraceData{}, TextData{}, MTextData{}, AttributeDefinitionData{},
      LwPolylineData{}, LeaderData{}, ShapeData{}, ToleranceData{}, DimensionData{}, ImageData{}};
  Polyline2dData poly;
  // One vertex here and one attribute below make the sub-entity loop produce records for these
  // kinds as well.
  poly.vertices.resize(1);
  BlockReferenceData insert;
  insert.attributes.resize(1);
  HatchData hatch;
  hatch.solid = false;
  kinds.insert(kinds.end(), {poly, insert, hatch});
  std::vector<std::pair<std::string, GroupList>> lists;
  for (const EntityData &d : kinds) {
    GroupList list = entityToGroups(d);
    if (std::holds_alternative<HatchData>(d)) // the path run is counted, not named
      std::erase_if(list, [](const Group &g) { return g.code == 91 || g.code == 78; });
    lists.emplace_back(entityTypeName(d), list);
    for (size_t i = 0; i < subEntityCount(d); ++i) {
      GroupList sub = subEntityToGroups(d, i);
      // A sub-entity's first group has to hold its type name as a string; that name is both the
      // question put to ezdxf and the key into kRepeated.
      lists.emplace_back(std::get<std::string>(sub[0].value), sub);
    }
  }
  Oracle oracle;
  // A type that appears twice is asked twice, which keeps answers[i] in step with lists[i].
  for (const auto &[type, list] : lists) oracle.askCodes(type.c_str());
  auto answers = oracle.run();
  ASSERT_EQ(answers.size(), lists.size()) << "ezdxf did not answer";
  for (size_t i = 0; i < lists.size(); ++i) {
    const auto &[type, list] = lists[i];
    std::set<int> known(answers[i].begin(), answers[i].end());
    if (auto it = kRepeated.find(type); it != kRepeated.end())
      known.insert(it->second.begin(), it->second.end());
    // The check goes one way: each code written must be known, but a known code that is not
    // written passes. Group 0 carries the type name and is no attribute, so it is left out.
    for (const Group &g : list)
      if (g.code != 0) {
        EXPECT_TRUE(known.count(g.code)) << type << " writes group " << g.code;
      }
  }
}

} // namespace
