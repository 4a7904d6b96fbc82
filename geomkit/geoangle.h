// Angles of the geometry kit: radians counter-clockwise from +x, normalised
// into [0, 2 pi), and the polar helpers built on them.
#pragma once

#include "geomkit/geotypes.h"

// |a| reduced modulo 2 pi; a negative angle becomes 2 pi less that, so -pi/2
// is 3 pi/2, a negative multiple of 2 pi is 2 pi, and a value within the
// tolerance below zero gives its absolute value.
double geoNormalizeAngle(double angle);
// The normalised direction from c to p; 0 when p equals c.
double geoAngleToPoint(const geoPoint* c, const geoPoint* p);
// 1 when the angle lies in the closed range from low counter-clockwise to
// high, within the tolerance; low >= high wraps through 0, and equal bounds
// accept every angle.
int geoAngleInRange(double low, double high, double angle);
// 1 when the angle lies inside the open range by at least the tolerance.
int geoAngleStrictlyInRange(double low, double high, double angle);
// a when c is at most as far from a as from b (within the tolerance), else b;
// the distance between two angles is taken the shorter way round.
double geoNearerAngle(double a, double b, double c);
// The normalised 2b - a: a mirrored about b.
double geoReflectAngle(double a, double b);
void geoToPolar(const geoPoint* v, double* length, double* angle);
void geoPolarOffset(double r, double angle, geoPoint* out);
void geoPointAtAngle(const geoPoint* c, double distance, double angle, geoPoint* out);
// p in a frame at c turned by alpha.
void geoToLocalFrame(const geoPoint* p, double alpha, const geoPoint* c, geoPoint* out);
