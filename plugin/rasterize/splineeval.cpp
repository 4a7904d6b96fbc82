// De Boor's scheme over homogeneous control points; the derivative is the
// spline of one degree less over the differences of the control points,
// divided through by the weight as the quotient rule asks.
#include "plugin/rasterize/splineeval.h"

#include <algorithm>
#include <cmath>

// Builds two splines from one record, the weighted control points and their lower-degree
// derivative, so that a point and its slope come from the same routine. init fills both, and
// evaluate runs deBoor over each and combines the results. init must have returned true before
// evaluate is called, since a refusal can leave the members partly filled.
bool SplineEvaluator::init(const host::SplineData &s) {
  const size_t n = s.controlPoints.size();
  if (s.degree < 1 || n < static_cast<size_t>(s.degree) + 1 || s.knots.size() != n + s.degree + 1 ||
      (!s.weights.empty() && s.weights.size() != n))
    return false;
  for (size_t i = 1; i < s.knots.size(); ++i)
    if (!(s.knots[i] >= s.knots[i - 1])) return false;
  degree_ = s.degree;
  knots_ = s.knots;
  first_ = knots_[degree_];
  last_ = knots_[n];
  if (!(last_ > first_)) return false;
  points_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double w = s.weights.empty() ? 1.0 : s.weights[i];
    // Written as a negation so that a NaN weight is refused too; evaluate divides by the blended
    // weight.
    if (!(w > 0)) return false;
    points_[i] = {s.controlPoints[i].x * w, s.controlPoints[i].y * w, s.controlPoints[i].z * w, w};
  }
  derivativePoints_.resize(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    // With degree 2 and knots 0 0 0 1 1 1 the first span is knots[3] - knots[1] = 1, so f is 2.
    // Repeated knots can make the span zero; f is then 0 instead of a division by zero.
    const double span = knots_[i + degree_ + 1] - knots_[i + 1];
    const double f = span > 0 ? degree_ / span : 0;
    const H &a = points_[i], &b = points_[i + 1];
    derivativePoints_[i] = {(b.x - a.x) * f, (b.y - a.y) * f, (b.z - a.z) * f, (b.w - a.w) * f};
  }
  // Dropping one knot at each end leaves (n - 1) + (degree - 1) + 1 knots, which is what deBoor
  // needs for n - 1 points.
  derivativeKnots_.assign(knots_.begin() + 1, knots_.end() - 1);
  return true;
}

SplineEvaluator::H SplineEvaluator::deBoor(int p, const std::vector<double> &u, const std::vector<H> &c, double t) {
  const int n = static_cast<int>(c.size()) - 1;
  // The span holding t: u[k] <= t < u[k + 1], the last one for the end.
  int k = static_cast<int>(std::upper_bound(u.begin() + p, u.begin() + n + 1, t) - u.begin()) - 1;
  k = std::clamp(k, p, n);
  H d[32];
  H *work = d;
  std::vector<H> big;
  if (p + 1 > 32) {
    big.resize(p + 1);
    work = big.data();
  }
  for (int j = 0; j <= p; ++j) work[j] = c[j + k - p];
  for (int r = 1; r <= p; ++r) {
    // j runs downwards because work is overwritten in place: work[j - 1] must still hold the
    // previous round's value.
    for (int j = p; j >= r; --j) {
      const double den = u[j + 1 + k - r] - u[j + k - p];
      const double a = den > 0 ? (t - u[j + k - p]) / den : 0;
      work[j] = {(1 - a) * work[j - 1].x + a * work[j].x, (1 - a) * work[j - 1].y + a * work[j].y,
                 (1 - a) * work[j - 1].z + a * work[j].z, (1 - a) * work[j - 1].w + a * work[j].w};
    }
  }
  return work[p];
}

void SplineEvaluator::evaluate(double t, host::Point3d *point, host::Vector3d *derivative) const {
  t = std::clamp(t, first_, last_);
  const H a = deBoor(degree_, knots_, points_, t);
  const H da = degree_ >= 1 ? deBoor(degree_ - 1, derivativeKnots_, derivativePoints_, t) : H{0, 0, 0, 0};
  const double w = a.w;
  *point = {a.x / w, a.y / w, a.z / w};
  *derivative = {(da.x - da.w * point->x) / w, (da.y - da.w * point->y) / w, (da.z - da.w * point->z) / w};
}
