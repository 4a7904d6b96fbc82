// Jigs dragged from a script: cursor moves are samples that show the entity,
// the last answer ends the drag with its status.
#include "host/input/editor.h"
#include "host/input/jig.h"
#include "host/script/script.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using host::Jig;
using host::Point3d;

// Draws its corners as a closed outline. The modulo joins the last corner to the first, so four
// corners give four vectors; with no corners the loop does not run and the modulo is never
// reached.
struct Outline : host::JigEntity {
  std::vector<Point3d> corners;
  void vectors(std::vector<host::GrVector> &out) const override {
    for (std::size_t i = 0; i < corners.size(); ++i)
      out.push_back({corners[i], corners[(i + 1) % corners.size()], 7, false});
  }
};

// A rectangle on the edge p1-p2, its far side following the cursor
// projected onto the perpendicular through p2.
class RectangleJig : public Jig {
public:
  // Corners 2 and 3 start on the edge itself, so the rectangle is flat until update() moves them
  // out.
  RectangleJig(Point3d p1, Point3d p2) : p1_(p1), p2_(p2) { shape_.corners = {p1, p2, p2, p1}; }
  DragStatus sampler() override {
    setUserInputControls(kNoZeroResponseAccepted | kNoNegativeResponseAccepted);
    Point3d p;
    const DragStatus s = acquirePoint(p, p2_);
    // Counted before either early return, so repeated positions and samples that end the drag are
    // included. The updates counter, by contrast, grows only when update() runs.
    ++samples;
    if (s != kNormal) return s;
    // Answering kNoChange for an unmoved cursor lets drag() skip update() and the redrawing that
    // follows it.
    if (p == last_) return kNoChange;
    last_ = p;
    return kNormal;
  }
  // Moves the far side by the cursor's offset from p2, projected onto the perpendicular; t is that
  // distance as a fraction of the edge length. For the edge (0,0)-(10,0) and the cursor at 3,4 the
  // perpendicular is (0,10), t is 40/100 = 0.4, and the far corners become (10,4) and (0,4). The
  // two ends of the edge must differ, since the squared length is the divisor.
  bool update() override {
    const double dx = p2_.x - p1_.x, dy = p2_.y - p1_.y, len2 = dx * dx + dy * dy;
    const double nx = -dy, ny = dx; // perpendicular
    const double t = ((last_.x - p2_.x) * nx + (last_.y - p2_.y) * ny) / len2;
    shape_.corners[2] = {p2_.x + t * nx, p2_.y + t * ny, 0};
    shape_.corners[3] = {p1_.x + t * nx, p1_.y + t * ny, 0};
    ++updates;
    return true;
  }
  // The pointer is to a member that update() changes in place, so it stays valid as long as the
  // jig and shows the latest corners.
  const host::JigEntity *entity() const override { return &shape_; }
  const Outline &shape() const { return shape_; }
  int samples = 0, updates = 0;

private:
  // The far-off start of last_ matches no point in these scripts, so the first sample counts as a
  // change.
  Point3d p1_, p2_, last_{-1e9, -1e9, 0};
  Outline shape_;
};

TEST(HostJig, RectangleDraggedFromAScript) {
  host::ScriptSource script("~5,5 ~5,5 3,4\n");
  host::Editor editor(script);
  RectangleJig jig({0, 0, 0}, {10, 0, 0});
  jig.setDispPrompt("Other side: ");
  // Three samples are taken: 5,5 is new, the second 5,5 gives kNoChange, and 3,4 without a tilde
  // is the pick that ends the drag.
  EXPECT_EQ(jig.drag(editor), Jig::kNormal);
  const auto &c = jig.shape().corners;
  EXPECT_EQ(c[2], (Point3d{10, 4, 0}));
  EXPECT_EQ(c[3], (Point3d{0, 4, 0}));
  EXPECT_EQ(jig.samples, 3);
  EXPECT_EQ(jig.updates, 2); // the repeated move changed nothing
  // Each update showed the entity: a frame of four vectors.
  int frames = 0, vectors = 0;
  for (const auto &e : editor.graphics().events()) {
    frames += e.kind == host::GraphicsEvent::JigFrame;
    vectors += e.kind == host::GraphicsEvent::JigVector;
  }
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(vectors, 8);
  EXPECT_TRUE(editor.graphics().shown().empty());
  // The prompt appears once for the whole drag, and only the pick is echoed; the two cursor moves
  // leave no text.
  EXPECT_EQ(editor.transcript(), "Other side: 3,4\n");
}

TEST(HostJig, PickThatChangesNothingStillEndsNormally) {
  host::ScriptSource script("~3,4 3,4\n");
  host::Editor editor(script);
  RectangleJig jig({0, 0, 0}, {10, 0, 0});
  // The pick lands where the cursor already was, so sampler() returns kNoChange. The drag must
  // still end as kNormal, not wait for another token, and must not run update() a second time.
  EXPECT_EQ(jig.drag(editor), Jig::kNormal);
  EXPECT_EQ(jig.updates, 1);
}

TEST(HostJig, EnterEscEndAndKeywordsEndTheDrag) {
  // Each row is one complete drag: its script, keyword list, input controls and the status drag()
  // must return. In the keyword row "b" matches Base, the second word of the list, hence kKW2.
  struct Case {
    const char *script;
    const char *keywords;
    int controls;
    Jig::DragStatus status;
  } cases[] = {
      {"\n", "", Jig::kNullResponseAccepted, Jig::kNull},
      {"\n1,1\n", "", 0, Jig::kNormal}, // Enter not accepted: asked again
      {"^C\n", "", 0, Jig::kCancel},
      {"~1,1\n", "", 0, Jig::kCancel}, // the script ends during the drag
      {"b\n", "Arc Base", 0, Jig::kKW2},
      {"text\n", "", Jig::kAcceptOtherInputString, Jig::kOther},
      {"text 2,2\n", "", 0, Jig::kNormal}, // text not accepted: asked again
  };
  for (const Case &c : cases) {
    host::ScriptSource script(c.script);
    host::Editor editor(script);
    struct PointJig : Jig {
      int controls = 0;
      DragStatus sampler() override {
        setUserInputControls(controls);
        Point3d p;
        return acquirePoint(p);
      }
      bool update() override { return true; }
      // With no entity there is nothing to draw, and drag() has to get through the samples all the
      // same.
      const host::JigEntity *entity() const override { return nullptr; }
    } jig;
    jig.controls = c.controls;
    jig.setKeywordList(c.keywords);
    EXPECT_EQ(jig.drag(editor), c.status) << c.script;
    if (c.status == Jig::kOther) {
      EXPECT_EQ(jig.otherInput(), "text");
    }
  }
}

TEST(HostJig, DistanceAndAngleSamples) {
  struct RadiusJig : Jig {
    double radius = 0.025, angle = 0;
    bool wantAngle = false;
    DragStatus sampler() override {
      setUserInputControls(kNoZeroResponseAccepted | kNoNegativeResponseAccepted);
      return wantAngle ? acquireAngle(angle, {1, 1, 0}) : acquireDist(radius, {1, 1, 0});
    }
    bool update() override { return true; }
    const host::JigEntity *entity() const override { return nullptr; }
  };
  {
    // The move to 2 is a sample, then 0 and -1 are refused by the controls and asked again. The
    // point 4,5 lies 3 across and 4 up from the base 1,1, so the radius is 5.
    host::ScriptSource script("~2 0 -1 4,5\n");
    host::Editor editor(script);
    RadiusJig jig;
    EXPECT_EQ(jig.drag(editor), Jig::kNormal);
    EXPECT_DOUBLE_EQ(jig.radius, 5); // zero and negative refused, then a point
    EXPECT_NE(editor.transcript().find("Requires a nonzero value."), std::string::npos);
  }
  {
    host::ScriptSource script("1,3\n");
    host::Editor editor(script);
    RadiusJig jig;
    jig.wantAngle = true;
    EXPECT_EQ(jig.drag(editor), Jig::kNormal);
    // The point 1,3 is straight above the base 1,1, a quarter turn. The arc cosine of zero is that
    // same angle, pi/2.
    EXPECT_DOUBLE_EQ(jig.angle, std::acos(0.0));
  }
}

TEST(HostJig, SamplerThatAsksNothingCannotSpin) {
  host::ScriptSource script("1,1\n");
  host::Editor editor(script);
  struct Idle : Jig {
    // Returns without acquiring anything, so no token is ever read and the script can't run out.
    // drag() has to notice this itself and cancel; otherwise it would loop for ever.
    DragStatus sampler() override { return kNoChange; }
    bool update() override { return true; }
    const host::JigEntity *entity() const override { return nullptr; }
  } jig;
  EXPECT_EQ(jig.drag(editor), Jig::kCancel);
}

TEST(HostJig, AnglesAreMeasuredInTheUcs) {
  struct Turned : host::UcsProvider {
    // The UCS x axis is world y and its y axis is world -x. The typed 1,0 is therefore world 0,1,
    // which would measure 90 degrees against the world x axis but is 0 in the UCS.
    host::Ucs currentUcs() const override { return {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}}; }
  } ucs;
  host::ScriptSource script("1,0\n");
  host::Editor editor(script);
  editor.setUcsProvider(&ucs);
  struct AngleJig : Jig {
    // Starts at -1, so that the expected 0 can't be mistaken for a value that was never written.
    double angle = -1;
    DragStatus sampler() override { return acquireAngle(angle, {0, 0, 0}); }
    bool update() override { return true; }
    const host::JigEntity *entity() const override { return nullptr; }
  } jig;
  EXPECT_EQ(jig.drag(editor), Jig::kNormal);
  EXPECT_DOUBLE_EQ(jig.angle, 0); // along the UCS x axis, which is world y
}

TEST(HostJig, PointsAreWorldPointsUnderAUcs) {
  struct Shifted : host::UcsProvider {
    host::Ucs currentUcs() const override { return {{100, 0, 0}, {1, 0, 0}, {0, 1, 0}}; }
  } ucs;
  host::ScriptSource script("1,2\n");
  host::Editor editor(script);
  editor.setUcsProvider(&ucs);
  struct PointJig : Jig {
    Point3d p;
    DragStatus sampler() override { return acquirePoint(p); }
    bool update() override { return true; }
    const host::JigEntity *entity() const override { return nullptr; }
  } jig;
  EXPECT_EQ(jig.drag(editor), Jig::kNormal);
  // The typed 1,2 is read in the UCS and moved by its origin to 101,2. A jig gets this world
  // point, whereas Editor::getPoint hands back UCS coordinates.
  EXPECT_EQ(jig.p, (Point3d{101, 2, 0}));
}

} // namespace
