// Splines cut into chords: a list of parameters, refined until every chord
// passes the chord test, gives the points to burn. The test is virtual;
// FacetSplineChordal measures how far the chord strays from the curve.
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/geom.h"
#include "host/db/entitydata.h"
#include "plugin/rasterize/splineeval.h"

struct SplineNode {
  double parameter;
  host::Vector3d derivative;
  host::Point3d point;
  SplineNode *previous, *next;
};

class FacetSpline {
public:
  FacetSpline() = default;
  FacetSpline(const FacetSpline &) = delete;
  FacetSpline &operator=(const FacetSpline &) = delete;
  virtual ~FacetSpline();

  // Reads the spline's data and makes the first parameter list from its
  // knots; false when the data do not make a spline (a line on the command
  // line) or memory runs out. Never throws.
  bool InitFacetSpline(const host::SplineData *spline, double tolerance, int32_t nodeLimit);
  // The points in parameter order, refined first; false when refinement
  // stopped at the node limit (reported) or memory ran out. Never throws.
  bool GetFacetPoints(std::vector<host::Point3d> *points);

  int32_t nodeCount() const { return count_; }
  double largestError() const { return largestError_; }

protected:
  // True when the chord between the two nodes is acceptable; otherwise the
  // parameter of the node to add between them.
  virtual bool chordTest(const SplineNode *p, const SplineNode *q, double *middle, double *error) const = 0;
  const SplineEvaluator &curve() const { return eval_; }
  double tolerance() const { return tolerance_; }

private:
  SplineNode *makeNode(double parameter) const;
  bool refine();

  const host::SplineData *spline_ = nullptr;
  SplineNode *head_ = nullptr;
  bool refined_ = false;
  double tolerance_ = 0;
  double largestError_ = 0;
  int32_t count_ = 0;
  int32_t limit_ = 0;
  SplineEvaluator eval_;
};

// The chord's error is the larger distance from the chord to the two points
// where the tangent lines at its ends come closest to each other. Parallel
// tangents (no such points) are measured by the curve's point at the middle
// parameter instead.
class FacetSplineChordal : public FacetSpline {
protected:
  bool chordTest(const SplineNode *p, const SplineNode *q, double *middle, double *error) const override;
};

// The distance from point to the segment a-b (to a when they coincide).
double DistanceToSegment(host::Point3d point, host::Point3d a, host::Point3d b);
