// Raster snaps on a drawing whose end points, crossing and circle are known
// from how it was drawn: the transparent snaps typed at a waiting prompt put
// the prompt's answer on them, the automatic filter moves scripted points
// onto them only while it is switched on, and picks that are cancelled or
// find nothing send nothing. The aperture box setting is the user's again
// after every snap.
#include <cmath>
#include <string>

#include "host/app/session.h"
#include "host/input/editor.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/rastersnap.h"
#include "plugin/commands/tests/edittest.h"
#include "plugin/shell/catalog.h"
#include "tests/support/drawgen.h"

using namespace edittest;

namespace {

using testsupport::TrueEntity;

constexpr uint32_t kRows = 200, kColumns = 300;

// A line, a T and a circle, drawn here: their geometry is the truth.
BitmapModel drawing() {
  testsupport::Drawing d(kRows, kColumns);
  testsupport::draw(d, {TrueEntity::Line, 3, {30, 40, 150, 40}});
  testsupport::draw(d, {TrueEntity::Line, 3, {30, 120, 150, 120}});
  testsupport::draw(d, {TrueEntity::Line, 3, {90, 120, 90, 190}});
  testsupport::draw(d, {TrueEntity::Circle, 2, {230, 100, 40}});
  return d.page;
}

// What the probe's point prompt took, in pixels of the drawing.
int pointStatus = 0;
double taken[2] = {-1, -1};
int askPoint() {
  ads_point p{};
  pointStatus = acedGetPoint(nullptr, "Point: ", p);
  taken[0] = p[0] * kScale;
  taken[1] = kRows - p[1] * kScale;
  return host::RTNORM;
}

int setVariable(const char *name, int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = static_cast<short>(value);
  return acedSetVar(name, &v);
}

int variable(const char *name) {
  resbuf v{};
  EXPECT_EQ(acedGetVar(name, &v), host::RTNORM);
  return v.resval.rint;
}

class SnapTest : public EditTest {
protected:
  void TearDown() override {
    AutoSnapOff();
    EditTest::TearDown();
  }

  // The commands after the activation, with the probe PT asking a point;
  // APBOX 0 and a small aperture, the object snaps of osmode.
  std::string run(const std::string &commands, int osmode = 0) {
    EditSession e(drawing(), "snap", commands);
    acedRegCmds()->addCommand("SNAPTEST", "PT", "PT", host::ACRX_CMD_MODAL, askPoint);
    EXPECT_EQ(setVariable("APBOX", 0), host::RTNORM);
    EXPECT_EQ(setVariable("APERTURE", 1), host::RTNORM);
    EXPECT_EQ(setVariable("OSMODE", osmode), host::RTNORM);
    pointStatus = 0;
    taken[0] = taken[1] = -1;
    e.run();
    // The user's aperture box setting is back after every snap.
    EXPECT_EQ(variable("APBOX"), 0);
    history = e.s.session.documents().curDocument()->editor().inputPointManager().history();
    return e.s.session.transcript();
  }

  std::string at(double x, double y) const { return edittest::at(x, y, kRows) + "\n"; }

  void expectTaken(double x, double y, double within, const std::string &transcript) {
    EXPECT_EQ(pointStatus, host::RTNORM) << transcript;
    EXPECT_NEAR(taken[0], x, within) << transcript;
    EXPECT_NEAR(taken[1], y, within) << transcript;
  }

  std::vector<host::InputPointRecord> history;
};

TEST_F(SnapTest, TransparentSnapsAnswerTheWaitingPromptWithTheFeature) {
  struct Case {
    const char *command;
    std::vector<std::pair<double, double>> picks;
    double x, y, within; // the truth, in pixels
  } cases[] = {
      {"'REND", {{146, 43}}, 150, 40, 2},
      {"'RINT", {{94, 116}}, 90, 120, 2},
      {"'RNEA", {{100, 45}}, 100, 40, 2},
      {"'RMID", {{33, 42}, {147, 38}}, 90, 40, 2},
      // Three points on the circle of radius 40 about (230, 100).
      {"'RCEN", {{270, 100}, {230, 60}, {190, 100}}, 230, 100, 2},
      // The arc over the circle's top from its rightmost point to its
      // leftmost: its middle is the top.
      {"'RMIDA", {{270, 100}, {230, 60}, {190, 100}}, 230, 60, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    reset();
    std::string picks;
    for (const auto &p : c.picks) picks += at(p.first, p.second);
    const std::string t = run("PT\n" + std::string(c.command) + "\n" + picks);
    expectTaken(c.x, c.y, c.within, t);
  }
}

TEST_F(SnapTest, UnfinishedSnapsSendNothingAndThePromptTakesTheNextAnswer) {
  struct Case {
    const char *name;
    std::string answers;
    const char *message; // shown on the way (null: none required)
    int text;            // or this catalogue text, looked up once loaded
  } cases[] = {
      {"perpendicular", "'RPER\n", "Perpendicular Raster Snaps are not fully implemented.", 0},
      {"tangent", "'RTAN\n", "Tangent Raster Snap not yet fully implemented,", 0},
      // Nothing to find: one more try, then the snap ends.
      {"none", "'RNONE\n" + at(146, 43) + at(146, 43), nullptr, 812},
      {"empty space twice", "'REND\n" + at(200, 180) + at(210, 180), nullptr, 812},
      // A cancelled pick ends the snap; no point reaches the engine or the prompt.
      {"cancelled pick", "'REND\n^C\n", nullptr, 0},
      {"cancelled second pick", "'RMID\n" + at(33, 42) + "^C\n", nullptr, 0},
      {"collinear centre", "'RCEN\n" + at(40, 40) + at(80, 40) + at(120, 40), nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    const std::string t = run("PT\n" + c.answers + at(10, 190));
    const char *shown = c.message != nullptr ? c.message : c.text != 0 ? PromptText(c.text) : nullptr;
    if (shown != nullptr) {
      EXPECT_NE(t.find(shown), std::string::npos) << t;
    }
    expectTaken(10, 190, 1e-6, t);
  }
}

TEST_F(SnapTest, OneFailedPickIsForgivenPerSnap) {
  const std::string t = run("PT\n'REND\n" + at(200, 180) + at(146, 43));
  EXPECT_NE(t.find(PromptText(812)), std::string::npos) << t;
  expectTaken(150, 40, 2, t);
}

TEST_F(SnapTest, TheAutomaticFilterSnapsOnlyWhileSwitchedOn) {
  struct Case {
    const char *name;
    std::string before;
    int osmode;
    double x, y, within;
    int tooltip; // catalogue text of the filter's tooltip, 0 for none
  } cases[] = {
      {"off", "", 1, 146, 43, 1e-6, 0},
      {"on, end point", "GAUTOSNAP\n1\n", 1, 150, 40, 2, 557},
      {"switched on then off", "GAUTOSNAP\n1\nGAUTOSNAP\n0\n", 1, 146, 43, 1e-6, 0},
      {"on, no snap bit set", "GAUTOSNAP\n1\n", 0, 146, 43, 1e-6, 0},
      {"on, answer 2 leaves it off", "GAUTOSNAP\n2\n", 1, 146, 43, 1e-6, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    AutoSnapOff();
    const std::string t = run(c.before + "PT\n" + at(146, 43), c.osmode);
    expectTaken(c.x, c.y, c.within, t);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().tooltip, c.tooltip != 0 ? PromptText(c.tooltip) : "");
  }
}

TEST_F(SnapTest, TheFilterTriesTheCrossingBeforeTheEndPoint) {
  // Near the T both an end point (of the stem) and the crossing lie.
  const std::string t = run("GAUTOSNAP\n1\nPT\n" + at(93, 123), 1 | 32);
  expectTaken(90, 120, 2, t);
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back().tooltip, PromptText(559));
}

TEST_F(SnapTest, TheFilterLeavesPointsOutsideTheImage) {
  const std::string t = run("GAUTOSNAP\n1\nPT\n" + at(-5, 43), 1);
  expectTaken(-5, 43, 1e-6, t);
}

TEST_F(SnapTest, AnAnswerOtherThanZeroOrOneIsReported) {
  const std::string t = run("GAUTOSNAP\n2\n");
  EXPECT_NE(t.find(std::string(PromptText(44)) + ": 2"), std::string::npos) << t;
  EXPECT_EQ(AutoSnapIsOn(), 0);
}

TEST_F(SnapTest, ATransparentSnapIsNotMovedByTheFilter) {
  // With the filter on, the snap's own pick near the crossing is not moved
  // onto it: the end point snap finds the stem's end.
  const std::string t = run("GAUTOSNAP\n1\nPT\n'REND\n" + at(146, 43), 1 | 32);
  expectTaken(150, 40, 2, t);
}

// A filter another party registered gives way during a point request and
// is registered again after it.
struct OtherFilter : host::InputPointFilter {
  int calls = 0;
  int processInputPoint(const host::InputPoint &, host::InputPointFilterResult &) override {
    ++calls;
    return 0;
  }
};
OtherFilter other;
host::InputPointManager *otherManager = nullptr;

TEST_F(SnapTest, AFilterRegisteredBeforeOursComesBackAfterTheRequest) {
  EditSession e(drawing(), "snap-chain", "OTHER\nGAUTOSNAP\n1\nPT\n" + at(146, 43) + "PT\n" + at(10, 190));
  otherManager = &e.s.session.documents().curDocument()->editor().inputPointManager();
  acedRegCmds()->addCommand("SNAPTEST", "OTHER", "OTHER", host::ACRX_CMD_MODAL, [] {
    return otherManager->registerPointFilter(&other) ? host::RTNORM : host::RTERROR;
  });
  acedRegCmds()->addCommand("SNAPTEST", "PT", "PT", host::ACRX_CMD_MODAL, askPoint);
  EXPECT_EQ(setVariable("APERTURE", 1), host::RTNORM);
  EXPECT_EQ(setVariable("OSMODE", 1), host::RTNORM);
  e.run();
  // The requests' points went through our filter, not the other one, which
  // is registered again afterwards.
  EXPECT_EQ(other.calls, 0);
  EXPECT_EQ(otherManager->currentPointFilter(), &other);
  expectTaken(10, 190, 1e-6, e.s.out);
  otherManager->revokePointFilter();
}

TEST_F(SnapTest, ASnapTypedAtAHostCommandsPromptGivesItsPoint) {
  // The host's own LINE: its first point snapped to the line's end.
  EditSession e(drawing(), "snap-line", "LINE\n'REND\n" + at(146, 43) + at(146, 150) + "\n");
  EXPECT_EQ(setVariable("APERTURE", 1), host::RTNORM);
  e.run();
  ads_name last{};
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  resbuf *list = acdbEntGet(last);
  ASSERT_NE(list, nullptr);
  bool found = false;
  for (resbuf *rb = list; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype != 10) continue;
    found = true;
    EXPECT_NEAR(rb->resval.rpoint[0] * kScale, 150, 2) << e.s.out;
    EXPECT_NEAR(kRows - rb->resval.rpoint[1] * kScale, 40, 2) << e.s.out;
  }
  acutRelRb(list);
  EXPECT_TRUE(found) << e.s.out;
}

} // namespace
