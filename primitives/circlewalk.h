// The integer circle recurrence behind every circle, ring and arc, in its two
// orientations, together with the rows of the picture seen from a centre row.
//
// A walker can jump to a later row in closed form: after the x-major step to
// row Y the state is X = the largest X with X (X - 1) <= R^2 + 1 - Y^2 and
// D = X^2 - X + Y^2 - R^2 - 1, as long as every step so far kept Y + 1 < X;
// the y-major walker's last column in row Y is the largest X with
// X^2 + Y (Y - 1) <= R^2 + 1 while Y >= that column. Jumps let a huge circle
// that crosses the picture cost only the rows it has there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "primitives/drawclip.h"

constexpr int64_t CIRCLE_NONE = std::numeric_limits<int64_t>::max();

// floor(sqrt(n)) for 0 <= n < 2^126.
inline int64_t isqrtWide(WideInt n) {
  if (n <= 0) return 0;
  auto r = int64_t(std::sqrt(static_cast<long double>(n)));
  while (WideInt(r) * r > n) --r;
  while (WideInt(r + 1) * (r + 1) <= n) ++r;
  return r;
}

// Jumps are taken only when they save more than this many steps.
constexpr int64_t WALKER_JUMP_MIN = 16;

// The furthest row from `from` toward `to` (inclusive) at which `holds` is
// true, for a predicate that holds near `from` and fails beyond some row;
// `from` itself when it fails at the first row tried.
template <class F>
int64_t furthestHolding(int64_t from, int64_t to, F holds) {
  if (holds(to)) return to;
  int64_t good = from, bad = to;
  while (bad - good > 1 || good - bad > 1) {
    const int64_t mid = good + (bad - good) / 2;
    (holds(mid) ? good : bad) = mid;
  }
  return good;
}

struct XMajorWalker {
  int64_t R, X, Y, D;

  void start(int64_t radius) {
    R = radius;
    X = radius;
    Y = 0;
    D = -radius - 1;
  }
  void step() {
    D += 2 * Y + 1;
    if (D > 0) {
      D -= 2 * X - 2;
      X -= 1;
    }
    Y += 1;
  }
  // X after the step to row t, or -1 when t lies beyond the circle.
  int64_t columnAt(int64_t t) const {
    const WideInt n = WideInt(R) * R + 1 - WideInt(t) * t;
    if (n < 0) return -1;
    int64_t x = isqrtWide(n);
    if (WideInt(x + 1) * x <= n) ++x;
    return x;
  }
  // The closed form gives the state at row t (every step kept Y + 1 < X).
  bool closedFormHolds(int64_t t) const { return R >= 0 && t >= 0 && t + 1 < columnAt(t); }
  // The first row whose X is at most c (for 0 <= c <= R).
  int64_t firstRowWithColumnAtMost(int64_t c) const {
    const WideInt n = WideInt(R) * R + 1 - WideInt(c + 1) * c;
    return n < 0 ? 0 : isqrtWide(n) + 1;
  }
  // The furthest row up to t that a jump can reach; Y when none.
  int64_t reach(int64_t t) const {
    if (t <= Y || !closedFormHolds(Y)) return Y;
    return furthestHolding(Y, t, [this](int64_t r) { return closedFormHolds(r); });
  }
  void jumpTo(int64_t t) {
    X = columnAt(t);
    Y = t;
    D = int64_t(WideInt(X) * X - X + WideInt(Y) * Y - WideInt(R) * R - 1);
  }
  void jumpToward(int64_t t) {
    if (t - Y <= WALKER_JUMP_MIN) return;
    const int64_t r = reach(t);
    if (r > Y) jumpTo(r);
  }
  void advanceTo(int64_t t) {
    jumpToward(t);
    while (Y < t) step();
  }
};

struct YMajorWalker {
  int64_t R, X, Y, D;

  void start(int64_t radius) {
    R = radius;
    X = 0;
    Y = radius;
    D = -radius - 1;
  }
  // Covers row Y; answers the circle's last column in it.
  int64_t step() {
    D += 2 * X + 1;
    while (D <= 0) {
      X += 1;
      D += 2 * X + 1;
    }
    const int64_t last = X;
    D -= 2 * Y - 2;
    Y -= 1;
    X += 1;
    return last;
  }
  int64_t lastColumnAt(int64_t y) const {
    return isqrtWide(WideInt(R) * R + 1 - WideInt(y) * (y - 1));
  }
  // The closed form gives the state at the start of row t, with Y > X + 1 there
  // (stricter than the form needs, so that no pass's loop ends inside a jump).
  bool closedFormHolds(int64_t t) const {
    return R >= 0 && t >= 0 && t < R && t >= lastColumnAt(t + 1) + 3;
  }
  int64_t reach(int64_t t) const {
    if (t >= Y) return Y;
    return furthestHolding(Y, t, [this](int64_t r) { return r == Y || closedFormHolds(r); });
  }
  void jumpTo(int64_t t) {
    X = lastColumnAt(t + 1) + 1;
    Y = t;
    D = int64_t(WideInt(X) * X + WideInt(Y) * (Y - 1) - WideInt(R) * R - 1);
  }
  void jumpToward(int64_t t) {
    if (Y - t <= WALKER_JUMP_MIN) return;
    const int64_t r = reach(t);
    if (r < Y) jumpTo(r);
  }
  void advanceTo(int64_t t) {
    jumpToward(t);
    while (Y > t) step();
  }
};

// The picture's rows 0 .. rows - 1 as offsets o >= 0 from a centre row y:
// those for which row y + o or row y - o exists.
struct RowWindow {
  int64_t y, rows;

  bool visible(int64_t o) const {
    return (y + o >= 0 && y + o < rows) || (y - o >= 0 && y - o < rows);
  }
  // The smallest visible offset >= o, or CIRCLE_NONE.
  int64_t nextVisible(int64_t o) const {
    int64_t best = CIRCLE_NONE;
    consider(std::max<int64_t>(0, -y), rows - 1 - y, [&](int64_t lo, int64_t hi) {
      if (hi >= o) best = std::min(best, std::max(lo, o));
    });
    consider(std::max<int64_t>(0, y - rows + 1), y, [&](int64_t lo, int64_t hi) {
      if (hi >= o) best = std::min(best, std::max(lo, o));
    });
    return best;
  }
  // The largest visible offset <= o, or -1.
  int64_t previousVisible(int64_t o) const {
    int64_t best = -1;
    consider(std::max<int64_t>(0, -y), rows - 1 - y, [&](int64_t lo, int64_t hi) {
      if (lo <= o) best = std::max(best, std::min(hi, o));
    });
    consider(std::max<int64_t>(0, y - rows + 1), y, [&](int64_t lo, int64_t hi) {
      if (lo <= o) best = std::max(best, std::min(hi, o));
    });
    return best;
  }

 private:
  template <class F>
  static void consider(int64_t lo, int64_t hi, F f) {
    if (lo <= hi) f(lo, hi);
  }
};
