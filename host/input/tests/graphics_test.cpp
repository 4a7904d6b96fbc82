// Transient graphics: XOR drawing, redraw, rubber bands and boxes of point
// requests, and coordinate translation through the document's UCS.
#include "host/input/editor.h"
#include "host/script/script.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using host::GraphicsEvent;
using host::GrVector;
using host::Point3d;

// Reduces the event log to its kinds, so a test can compare the whole order of drawing in one
// expectation. The log still holds vectors that have since gone from shown().
std::vector<GraphicsEvent::Kind> kinds(const host::TransientGraphics &g) {
  std::vector<GraphicsEvent::Kind> out;
  for (const GraphicsEvent &e : g.events()) out.push_back(e.kind);
  return out;
}

TEST(HostTransient, DrawingTwiceRemovesAndRedrawClears) {
  host::ScriptSource script("");
  host::Editor e(script);
  // A rubber box drawn with colour -1, then drawn again to take it away.
  const Point3d a{0, 0, 0}, b{4, 0, 0}, c{4, 3, 0};
  EXPECT_EQ(e.grDraw(a, b, -1, false), host::RTNORM);
  EXPECT_EQ(e.grDraw(b, c, -1, false), host::RTNORM);
  EXPECT_EQ(e.graphics().shown().size(), 2u);
  // The same two ends and the same colour again take the first vector out of shown(), so only b-c
  // is left. The log records this as Undraw, not as a second Draw.
  e.grDraw(a, b, -1, false);
  ASSERT_EQ(e.graphics().shown().size(), 1u);
  EXPECT_EQ(e.graphics().shown()[0], (GrVector{b, c, -1, false}));
  // Another colour is another vector.
  e.grDraw(b, c, 1, false);
  EXPECT_EQ(e.graphics().shown().size(), 2u);
  // Both vectors still showing, b-c in colour -1 and b-c in colour 1, go at once. The log itself
  // is kept and gains a single Clear.
  EXPECT_EQ(e.redraw(), host::RTNORM);
  EXPECT_TRUE(e.graphics().shown().empty());
  using K = GraphicsEvent;
  EXPECT_EQ(kinds(e.graphics()), (std::vector{K::Draw, K::Draw, K::Undraw, K::Draw, K::Clear}));
}

TEST(HostTransient, VectorListsAreMappedByTheirTransform) {
  host::ScriptSource script("");
  host::Editor e(script);
  const auto shift = host::Matrix3d::translation({10, 0, 0});
  // The transform goes in by address and applies to both ends of each vector: (1,0,0)-(1,1,0)
  // becomes (11,0,0)-(11,1,0). Colour 3 and the flag come through unchanged.
  e.grVecs({{{0, 0, 0}, {1, 0, 0}, 3, false}, {{1, 0, 0}, {1, 1, 0}, 3, true}}, &shift);
  ASSERT_EQ(e.graphics().shown().size(), 2u);
  EXPECT_EQ(e.graphics().shown()[1], (GrVector{{11, 0, 0}, {11, 1, 0}, 3, true}));
}

TEST(HostTransient, PointRequestsShowRubberBandsAndBoxes) {
  host::ScriptSource script("~2,2 5,5 7,1\n");
  host::Editor e(script);
  const Point3d base{1, 1, 0};
  Point3d p;
  // The token ~2,2 is only a cursor move: it stretches the rubber band but does not answer. The
  // request returns with 5,5, which gives two events for one call.
  ASSERT_EQ(e.getPoint(&base, "P: ", &p), host::RTNORM);
  // Here p is both the base corner and the result. The box must start at the old value 5,5
  // although p is overwritten with 7,1, which the check on ev[2] below confirms.
  ASSERT_EQ(e.getCorner(p, "C: ", &p), host::RTNORM);
  const auto &ev = e.graphics().events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, GraphicsEvent::RubberBand);
  EXPECT_EQ(ev[0].vector.to, (Point3d{2, 2, 0})); // the cursor move
  EXPECT_EQ(ev[1].kind, GraphicsEvent::RubberBand);
  EXPECT_EQ(ev[1].vector.to, (Point3d{5, 5, 0}));
  EXPECT_EQ(ev[2].kind, GraphicsEvent::RubberBox);
  EXPECT_EQ(ev[2].vector.from, (Point3d{5, 5, 0}));
  EXPECT_EQ(ev[2].vector.to, (Point3d{7, 1, 0}));
  // Rubber bands last as long as their request: nothing stays shown.
  EXPECT_TRUE(e.graphics().shown().empty());
}

TEST(HostTransient, LogStaysBoundedInALongSession) {
  host::TransientGraphics g;
  // Logs three times the limit, so old entries have to be dropped. The index is stored in x, which
  // lets the last check identify the newest entry.
  for (std::size_t i = 0; i < 3 * host::kMaxRecords; ++i)
    g.log(GraphicsEvent::RubberBand, {{double(i), 0, 0}, {}, 7, false});
  EXPECT_LE(g.events().size(), host::kMaxRecords);
  // Trimming may not throw away more than half of the limit, so recent history stays available.
  EXPECT_GE(g.events().size(), host::kMaxRecords / 2);
  EXPECT_EQ(g.events().back().vector.from.x, double(3 * host::kMaxRecords - 1));
}

// Hands out whatever its field holds at the time of the call. The editor is given only its
// address, so a later change of the field reaches the next trans call without setting the provider
// again.
struct FixedUcs : host::UcsProvider {
  host::Ucs ucs;
  host::Ucs currentUcs() const override { return ucs; }
};

// Allows 1e-12 on each coordinate, because turning a point through the UCS axes may leave rounding
// that an exact comparison would reject.
void expectNear(Point3d a, Point3d b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(HostTransient, TransBetweenWorldUcsAndDisplay) {
  host::ScriptSource script("");
  host::Editor e(script);
  Point3d out;
  // No UCS: all three systems agree.
  ASSERT_TRUE(e.trans({1, 2, 3}, host::CoordSys::Ucs, host::CoordSys::World, false, &out));
  EXPECT_EQ(out, (Point3d{1, 2, 3}));
  FixedUcs ucs;
  ucs.ucs = {{10, 0, 0}, {0, 1, 0}, {-1, 0, 0}}; // turned 90 degrees, moved by 10 in x
  e.setUcsProvider(&ucs);
  // The origin (10,0,0) plus one step along the UCS x axis (0,1,0) gives (10,1,0). The next call
  // goes the opposite way and must return to (1,0,0).
  ASSERT_TRUE(e.trans({1, 0, 0}, host::CoordSys::Ucs, host::CoordSys::World, false, &out));
  expectNear(out, {10, 1, 0});
  ASSERT_TRUE(e.trans({10, 1, 0}, host::CoordSys::World, host::CoordSys::Ucs, false, &out));
  expectNear(out, {1, 0, 0});
  ASSERT_TRUE(e.trans({1, 0, 0}, host::CoordSys::Ucs, host::CoordSys::Display, true, &out));
  expectNear(out, {0, 1, 0}); // a displacement ignores the origin
  // Display and World still agree while a UCS is set: the point comes back as it went in.
  ASSERT_TRUE(e.trans({10, 1, 0}, host::CoordSys::Display, host::CoordSys::World, false, &out));
  expectNear(out, {10, 1, 0});
  // Both axes now point the same way and span no plane, so there is no coordinate system to
  // translate through. trans reports this by returning false.
  ucs.ucs = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_FALSE(e.trans({1, 0, 0}, host::CoordSys::Ucs, host::CoordSys::World, false, &out));
}

} // namespace
