// The arc and circle jigs and their drag functions.
#include <cmath>
#include <exception>
#include <memory>

#include "geomkit/geocircle.h"
#include "geomkit/geopoint.h"
#include "host/app/facade.h"
#include "plugin/commands/jigs.h"
#include "plugin/commands/jigshapes.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"

namespace {

// Three points on one line.
constexpr int kTextCollinear = 8;
// No zero, no negative answer; 3-D coordinates accepted.
constexpr int kCurveControls = 0x20 | 0x40 | 0x80;

// Drops nothing but the array form: the geometry calls take geoPoint, while the jigs keep their
// points as UCS pairs.
geoPoint toGeo(const double p[2]) { return {p[0], p[1]}; }

// Runs the jig with a shape of its own to show for the drag's length.
template <class Shown, class J> int runShowing(J *jig, const char *prompt) {
  if (jig == nullptr) return 0;
  std::unique_ptr<Shown> shown(new (std::nothrow) Shown);
  if (!shown) return 0;
  // The jig only borrows the shape. update() writes into it and entity() answers it during the
  // drag, and the unique_ptr frees it on return, so the pointer is taken back after the drag;
  // otherwise the jig would go on pointing at freed memory.
  jig->setShown(shown.get());
  const host::Jig::DragStatus s = RunDrag(*jig, prompt);
  jig->setShown(nullptr);
  return s == host::Jig::kNormal ? 1 : 0;
}

} // namespace

CVyrArcJig::CVyrArcJig(const double first[2], const double second[2])
    : first_{first[0], first[1]}, second_{second[0], second[1]} {}

// Builds the arc from the two fixed points and the dragged one. A repeated sample, or a point that
// gives no arc with the other two, answers kNoChange and leaves arc_ and hasArc_ alone, so arc()
// still gives the last arc that could be built.
host::Jig::DragStatus CVyrArcJig::sampler() {
  setUserInputControls(kCurveControls);
  host::Point3d p;
  const DragStatus s = acquirePoint(p, UcsPointToWorld(second_));
  if (s == kNormal && lastSample_ && *lastSample_ == p) return kNoChange;
  if (s != kNormal) return s;
  // Stored before the arc is tried, so the same unusable point is turned away by the comparison
  // above on the next sample.
  lastSample_ = p;
  double third[2];
  WorldPointToUcs(p, third);
  const geoPoint a = toGeo(first_), b = toGeo(second_), c = toGeo(third);
  geoArc arc;
  if (!geoArcThrough3Points(&a, &b, &c, &arc)) return kNoChange;
  arc_ = {arc.cx, arc.cy, arc.r, arc.start, arc.end};
  hasArc_ = true;
  return s;
}

bool CVyrArcJig::update() {
  if (shown_ != nullptr) shown_->arc = {arc_.centreX, arc_.centreY, arc_.radius, arc_.startAngle, arc_.endAngle};
  return true;
}

const host::JigEntity *CVyrArcJig::entity() const { return shown_; }

// Any nonzero radiusMode becomes 1. The one point fills both fields because mode 0 keeps it as an
// end of the diameter and moves centre_, while mode 1 keeps it as the centre.
CVyrCircleJig::CVyrCircleJig(const double point[2], int radiusMode)
    : first_{point[0], point[1]}, centre_{point[0], point[1]}, mode_(radiusMode ? 1 : 0) {}

host::Jig::DragStatus CVyrCircleJig::sampler() {
  setUserInputControls(kCurveControls);
  if (mode_ == 1) {
    double r = radius_;
    const DragStatus s = acquireDist(r, UcsPointToWorld(centre_));
    // An unchanged distance answers kNoChange; any status but kNormal leaves radius_ at its last
    // accepted value.
    if (s == kNormal && lastRadius_ && *lastRadius_ == r) return kNoChange;
    if (s == kNormal) {
      radius_ = r;
      lastRadius_ = r;
    }
    return s;
  }
  host::Point3d p;
  const DragStatus s = acquirePoint(p, UcsPointToWorld(first_));
  if (s == kNormal && lastSample_ && *lastSample_ == p) return kNoChange;
  if (s == kNormal) {
    lastSample_ = p;
    WorldPointToUcs(p, dragged_);
  }
  return s;
}

// In mode 0 the two points are the ends of a diameter: first_ (0,0) and dragged_ (6,8) give centre
// (3,4), distance 10 and radius 5. In mode 1 the sampler has already set the radius, so the values
// are only copied to the shown circle.
bool CVyrCircleJig::update() {
  if (mode_ == 0) {
    const geoPoint a = toGeo(first_), b = toGeo(dragged_);
    geoPoint m;
    geoMidpoint(&a, &b, &m);
    centre_[0] = m.x;
    centre_[1] = m.y;
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    // When both points coincide the previous radius stays, so zero is not stored here.
    if (d > 0) radius_ = d / 2;
  }
  if (shown_ != nullptr) shown_->circle = {centre_[0], centre_[1], radius_};
  return true;
}

const host::JigEntity *CVyrCircleJig::entity() const { return shown_; }

int RunJigWithArc(CVyrArcJig *jig, const char *prompt) { return runShowing<ShownArc>(jig, prompt); }

int RunJigWithCircle(CVyrCircleJig *jig, const char *prompt) { return runShowing<ShownCircle>(jig, prompt); }

// Writes *arc only when it answers 1; a cancelled drag, a drag with no arc and a standard
// exception leave the caller's record untouched.
int DragArc3Points(const double first[2], const double second[2], const char *prompt, ArcRec *arc) {
  try {
    acedPrompt("\n");
    auto jig = std::make_unique<CVyrArcJig>(first, second);
    if (!RunJigWithArc(jig.get(), prompt)) return 0;
    // A pick on the line through the first two points, with no arc shown
    // before it, gives no arc at all.
    if (!jig->hasArc()) {
      ShowMessage(PromptText(kTextCollinear));
      return 0;
    }
    *arc = jig->arc();
    return 1;
  } catch (const std::exception &) {
    return 0;
  }
}

int RunCircleJig(const char *prompt, const double centre[2], CircleRec *out, int mode) {
  try {
    auto jig = std::make_unique<CVyrCircleJig>(centre, mode);
    if (!RunJigWithCircle(jig.get(), prompt)) return 0;
    *out = jig->circle();
    return 1;
  } catch (const std::exception &) {
    return 0;
  }
}

int DragCircle2Points(const char *prompt, const double first[2], CircleRec *circle) {
  try {
    acedPrompt("\n");
  } catch (const std::exception &) {
    return 0;
  }
  // Outside the try block because RunCircleJig catches standard exceptions itself.
  return RunCircleJig(prompt, first, circle, 0);
}

int DragCircleRadius(const char *centrePrompt, const char *radiusPrompt, CircleRec *circle) {
  if (centrePrompt == nullptr || radiusPrompt == nullptr) return 0;
  try {
    acedPrompt("\n");
    ads_point p{};
    if (acedGetPoint(nullptr, centrePrompt, p) != host::RTNORM) return 0;
    acedPrompt("\n");
    // Only x and y of the picked point go on; mode 1 then makes the drag ask for a distance from
    // this centre.
    const double centre[2] = {p[0], p[1]};
    return RunCircleJig(radiusPrompt, centre, circle, 1);
  } catch (const std::exception &) {
    return 0;
  }
}
