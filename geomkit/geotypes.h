// Plain records of the double-precision plane geometry kit (drawing
// coordinates, y axis up) and the tolerance every comparison of the kit uses.
// The records are laid out field by field as the callers' shape blocks hold
// them, so that a block can be read through the matching record.
#pragma once

#include <cstdint>

// Absolute tolerance, in coordinate units and radians alike.
constexpr double geoEpsilon = 1e-8;
// The bounds of the empty box: the first point extended into it becomes its
// whole extent.
constexpr double geoBoxEmptyBound = 1.7976931348623157e308;

struct geoPoint {
  double x, y;
};

struct geoSegment {
  double x1, y1, x2, y2;
};

struct geoCircle {
  double cx, cy, r;
};

// Runs counter-clockwise from start to end (through angle 0 when end is the
// smaller); equal angles are the whole circle.
struct geoArc {
  double cx, cy, r, start, end;
};

// a lies along the rotation direction, b across it.
struct geoEllipse {
  double cx, cy, a, b, rotation;
};

// t0 and t1 are read as parameters by some functions and as polar angles from
// the rotation direction by others; the callers fill them to suit.
struct geoEllipticalArc {
  double cx, cy, a, b, rotation;
  double unread[4];
  double t0, t1;
  geoPoint start, end;
};

struct geoBox {
  double xmin, ymin, xmax, ymax;
};

// The caller owns the point array; tessellation fills it and the box.
struct geoPointList {
  geoBox box;
  int32_t count;
  int16_t flag;
  geoPoint* points;
};

// Relative to its centre the ellipse is (y - g x)^2 - f x^2 = e, equally
// (x - gp y)^2 - fp y^2 = ep; w2 is its squared half-width.
struct geoEllipseCoeffs {
  double a2, b2, w2, g, gp, f, fp, e, ep;
};
