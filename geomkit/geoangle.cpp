// Angle normalisation, range tests and polar helpers.
#include "geomkit/geoangle.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// How far apart two directions are, the shorter way round: 0 to pi. An
// angle just below a whole turn lies next to 0, not a turn away from it.
double turnBetween(double a, double b) {
  // Taking the absolute difference first makes the order of a and b irrelevant, and fmod brings
  // angles more than a turn apart into [0, 2 pi).
  const double d = std::fmod(std::fabs(a - b), kTurn);
  return d > std::numbers::pi ? kTurn - d : d;
}

}  // namespace

double geoNormalizeAngle(double angle) {
  double r = std::fabs(angle);
  if (r > kTurn - geoEpsilon) r = std::fmod(r, kTurn);
  // The sign is read from the original angle because r has lost it: -5 pi/2 reduces to pi/2 and
  // comes out as 3 pi/2.
  return angle > -geoEpsilon ? r : kTurn - r;
}

double geoAngleToPoint(const geoPoint* c, const geoPoint* p) {
  const double dx = p->x - c->x, dy = p->y - c->y;
  // Within the tolerance the offset is little more than rounding noise, and atan2 would turn it
  // into an arbitrary direction.
  if (std::fabs(dx) < geoEpsilon && std::fabs(dy) < geoEpsilon) return 0;
  return geoNormalizeAngle(std::atan2(dy, dx));
}

int geoAngleInRange(double low, double high, double angle) {
  const bool aboveLow = angle - low > -geoEpsilon, belowHigh = angle - high < geoEpsilon;
  // Neither bound nor angle is reduced here, so callers pass normalised values. From 3 pi/2 to
  // pi/2, angle 0 fails the low test but passes the high one, hence the "or".
  return low < high ? (aboveLow && belowHigh) : (aboveLow || belowHigh);
}

int geoAngleStrictlyInRange(double low, double high, double angle) {
  const bool aboveLow = angle - low >= geoEpsilon, belowHigh = high - angle >= geoEpsilon;
  // Equal bounds accept everything except angles within the tolerance of that bound.
  return low < high ? (aboveLow && belowHigh) : (aboveLow || belowHigh);
}

double geoNearerAngle(double a, double b, double c) {
  // Ties go to a. With a = 0, b = pi and c = 7 pi/4 the distances are pi/4 and 3 pi/4, so a wins.
  return turnBetween(c, a) - turnBetween(c, b) < geoEpsilon ? a : b;
}

double geoReflectAngle(double a, double b) { return geoNormalizeAngle(2 * b - a); }

void geoToPolar(const geoPoint* v, double* length, double* angle) {
  *length = std::hypot(v->x, v->y);
  *angle = geoNormalizeAngle(std::atan2(v->y, v->x));
}

void geoPolarOffset(double r, double angle, geoPoint* out) {
  *out = {r * std::cos(angle), r * std::sin(angle)};
}

void geoPointAtAngle(const geoPoint* c, double distance, double angle, geoPoint* out) {
  *out = {c->x + distance * std::cos(angle), c->y + distance * std::sin(angle)};
}

void geoToLocalFrame(const geoPoint* p, double alpha, const geoPoint* c, geoPoint* out) {
  // Distance and direction are rebuilt as a vector turned back by alpha: for c at the origin, p =
  // (0, 2) and alpha = pi/2 the result is (2, 0).
  const double d = std::hypot(p->x - c->x, p->y - c->y);
  const double beta = geoAngleToPoint(c, p);
  *out = {d * std::cos(beta - alpha), d * std::sin(beta - alpha)};
}
