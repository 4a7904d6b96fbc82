// Points and first derivatives of a spline record (a rational or plain
// B-spline of any degree) at a parameter, for the spline faceting. The
// parameter is held to the spline's domain.
#pragma once

#include <vector>

#include "host/core/geom.h"
#include "host/db/entitydata.h"

class SplineEvaluator {
public:
  // False when the record's degree, knots, control points or weights do not
  // fit together (nothing can be evaluated then).
  bool init(const host::SplineData &spline);
  void evaluate(double t, host::Point3d *point, host::Vector3d *derivative) const;
  double first() const { return first_; }
  double last() const { return last_; }

private:
  struct H {
    double x, y, z, w;
  };
  static H deBoor(int degree, const std::vector<double> &knots, const std::vector<H> &points, double t);
  int degree_ = 0;
  double first_ = 0, last_ = 0;
  std::vector<double> knots_, derivativeKnots_;
  std::vector<H> points_, derivativePoints_;
};
