// The parameter list of a spline's chords: knots first (from the end, a knot
// just below a used one passed over), then halves of every chord the test
// refuses, until all pass or the node limit is reached.
#include "plugin/rasterize/facetspline.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

// Tangent directions whose sine of the angle between them is below this are
// parallel.
constexpr double kParallel = 1e-10;

} // namespace

// Frees the list in a loop, taking each successor before its node is deleted, so a long list needs
// no deep recursion.
FacetSpline::~FacetSpline() {
  while (head_ != nullptr) {
    SplineNode *next = head_->next;
    delete head_;
    head_ = next;
  }
}

// Evaluates point and tangent together, as the chordal test needs both. The node is not linked
// yet; null means out of memory, and the callers then answer false.
SplineNode *FacetSpline::makeNode(double parameter) const {
  auto *node = new (std::nothrow) SplineNode{};
  if (node == nullptr) return nullptr;
  node->parameter = parameter;
  eval_.evaluate(parameter, &node->point, &node->derivative);
  return node;
}

bool FacetSpline::InitFacetSpline(const host::SplineData *spline, double tolerance, int32_t nodeLimit) {
  spline_ = spline;
  tolerance_ = tolerance;
  limit_ = nodeLimit;
  count_ = 0;
  bool readable = false;
  try {
    readable = spline != nullptr && eval_.init(*spline);
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (!readable) {
    PrintText("Problems extracting Nurbs Data\n");
    return false;
  }
  const std::vector<double> &knots = spline->knots;
  const double knotTolerance = spline->knotTolerance;
  int64_t i = static_cast<int64_t>(knots.size()) - 1;
  double lastUsed = knots[static_cast<size_t>(i)];
  // Each used knot is put at the front, so the list ends up rising. Knots 0 0 0 0 1 1 1 1 leave
  // the parameters 0 and 1: the second knot from the end is used, repeats are skipped, and so is
  // the knot just below a used one. The index is signed because it can reach -1.
  while (i > 0) {
    --i;
    const double k = knots[static_cast<size_t>(i)];
    // The first knot met is taken whatever its value; it usually equals the end knot that lastUsed
    // starts from.
    if (head_ != nullptr && std::fabs(k - lastUsed) <= knotTolerance) continue;
    SplineNode *node = makeNode(k);
    if (node == nullptr) return false;
    node->next = head_;
    if (head_ != nullptr) head_->previous = node;
    head_ = node;
    ++count_;
    --i;
    lastUsed = k;
  }
  return true;
}

// The walk moves on only when a chord passes. A refused chord gets a node in its middle and its
// first half is tested next, so everything before p is final.
bool FacetSpline::refine() {
  if (head_ == nullptr) return true;
  double firstParameter = head_->parameter, lastParameter = head_->parameter;
  for (const SplineNode *n = head_; n != nullptr; n = n->next) lastParameter = n->parameter;
  SplineNode *p = head_;
  while (p->next != nullptr) {
    SplineNode *q = p->next;
    double middle = 0, error = 0;
    if (chordTest(p, q, &middle, &error)) {
      largestError_ = std::max(largestError_, error);
      p = q;
    } else {
      SplineNode *node = makeNode(middle);
      if (node == nullptr) return false;
      node->previous = p;
      node->next = q;
      p->next = node;
      q->previous = node;
      ++count_;
    }
    if (count_ > limit_) {
      const double range = lastParameter - firstParameter;
      // The share of the parameter range already finished: with a range from 0 to 4 and p at 1 it
      // reports 25.
      const double done = range > 0 ? (p->parameter - firstParameter) / range * 100 : 0;
      PrintText(PromptText(904), limit_, done);
      return false;
    }
  }
  refined_ = true;
  return true;
}

bool FacetSpline::GetFacetPoints(std::vector<host::Point3d> *points) {
  // Refining is done once; later calls only copy the points.
  if (!refined_ && !refine()) return false;
  points->clear();
  try {
    points->reserve(static_cast<size_t>(count_));
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (const SplineNode *n = head_; n != nullptr; n = n->next) points->push_back(n->point);
  return true;
}

double DistanceToSegment(host::Point3d point, host::Point3d a, host::Point3d b) {
  const host::Vector3d d = b - a;
  const double len2 = host::dot(d, d);
  if (!(len2 > 0)) return point.distanceTo(a);
  // Clamping keeps the foot on the segment: for a = (0, 0), b = (10, 0) and point (13, 4), t is
  // cut from 1.3 to 1 and the distance is 5.
  const double t = std::clamp(host::dot(point - a, d) / len2, 0.0, 1.0);
  return point.distanceTo(a + t * d);
}

bool FacetSplineChordal::chordTest(const SplineNode *p, const SplineNode *q, double *middle, double *error) const {
  const host::Vector3d u = p->derivative, v = q->derivative;
  const host::Vector3d w = p->point - q->point;
  const double a = host::dot(u, u), b = host::dot(u, v), c = host::dot(v, v);
  const double d = host::dot(u, w), e = host::dot(v, w);
  // Equals a * c times the squared sine of the angle between the tangents, hence the squared
  // kParallel below.
  const double den = a * c - b * b;
  double err;
  // Without a usable crossing of the tangents, a zero derivative included, the error is the
  // distance of the curve's middle point from the chord.
  if (!(a > 0) || !(c > 0) || den <= kParallel * kParallel * a * c) {
    host::Point3d mid;
    host::Vector3d unused;
    curve().evaluate((p->parameter + q->parameter) * 0.5, &mid, &unused);
    err = DistanceToSegment(mid, p->point, q->point);
  } else {
    // The closest points p + s u and q + t v of the two tangent lines.
    const double s = (b * e - c * d) / den, t = (a * e - b * d) / den;
    // For p = (0, 0), q = (10, 0) and tangents (1, 1) and (1, -1), s is 5 and t is -5; both points
    // are (5, 5) and the error is 5.
    err = std::max(DistanceToSegment(p->point + s * u, p->point, q->point),
                   DistanceToSegment(q->point + t * v, p->point, q->point));
  }
  *error = err;
  if (err > tolerance()) {
    *middle = (p->parameter + q->parameter) * 0.5;
    return false;
  }
  return true;
}
