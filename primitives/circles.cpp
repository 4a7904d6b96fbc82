// Filled circles, one-pixel outlines and rings from the integer circle
// walkers. Rows are emitted as offsets from the centre row, so each loop can
// jump over the offsets whose rows lie outside the picture.
#include "primitives/circles.h"

#include <algorithm>

#include "primitives/circlewalk.h"
#include "primitives/drawclip.h"

namespace {

struct Spans {
  TPicture* picture;
  int32_t colour;
  bool ok = true;

  void put(int64_t row, int64_t first, int64_t last) {
    if (ok && !putClippedSpan(picture, row, first, last, colour)) ok = false;
  }
  // Rows y + o and y - o (once when o is 0).
  void mirrored(int64_t y, int64_t o, int64_t first, int64_t last) {
    put(y + o, first, last);
    if (o != 0) put(y - o, first, last);
  }
};

bool boxOutside(const TPicture* p, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return left > int64_t(p->columns) - 1 || right < 0 || top > int64_t(p->rows) - 1 || bottom < 0;
}

// Before the next step of an x-major pass that emits rows at offsets Y + 1
// and X: when neither is visible, jump to just before the first step that
// emits a visible row (the Y offset reaching a visible row, or X falling to one).
void skipHiddenSteps(XMajorWalker* w, const RowWindow& window) {
  if (window.visible(w->Y + 1) || window.visible(w->X)) return;
  int64_t target = CIRCLE_NONE;
  const int64_t nextY = window.nextVisible(w->Y + 1);
  if (nextY != CIRCLE_NONE) target = nextY - 1;
  const int64_t column = window.previousVisible(w->X);
  if (column >= 0) target = std::min(target, w->firstRowWithColumnAtMost(column));
  if (target == CIRCLE_NONE) target = w->R;  // nothing more to see: run to the end
  w->jumpToward(target);
}

}  // namespace

int DrawFilledCircleTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius,
                             int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "DrawFilledCircleTPicture")) return 0;
  const int64_t cx = x, cy = y, r = radius;
  if (r < 0 || boxOutside(picture, cx - r, cy - r, cx + r, cy + r)) return 1;
  Spans out{picture, colour};
  const RowWindow window{cy, picture->rows};
  XMajorWalker w;
  w.start(r);
  out.put(cy, cx - w.X, cx + w.X);
  while (out.ok && w.Y + 1 < w.X) {
    skipHiddenSteps(&w, window);
    if (!(w.Y + 1 < w.X)) break;
    w.D += 2 * w.Y + 1;
    if (w.D > 0) {
      out.mirrored(cy, w.X, cx - w.Y, cx + w.Y);
      w.D -= 2 * w.X - 2;
      w.X -= 1;
    }
    w.Y += 1;
    out.mirrored(cy, w.Y, cx - w.X, cx + w.X);
  }
  out.mirrored(cy, w.X, cx - w.Y, cx + w.Y);
  return out.ok ? 1 : 0;
}

int DrawThinCircleTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius,
                           int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "DrawFilledCircleTPicture")) return 0;
  const int64_t cx = x, cy = y, r = radius;
  if (r < 0 || boxOutside(picture, cx - r, cy - r, cx + r, cy + r)) return 1;
  Spans out{picture, colour};
  const RowWindow window{cy, picture->rows};
  // Pixels (cx - a, row) and (cx + a, row) for rows cy + b and cy - b.
  auto four = [&](int64_t a, int64_t b) {
    out.mirrored(cy, b, cx - a, cx - a);
    if (a != 0) out.mirrored(cy, b, cx + a, cx + a);
  };
  XMajorWalker w;
  w.start(r);
  four(w.X, 0);
  while (out.ok && w.Y + 1 < w.X) {
    skipHiddenSteps(&w, window);
    if (!(w.Y + 1 < w.X)) break;
    w.D += 2 * w.Y + 1;
    four(w.Y, w.X);
    if (w.D > 0) {
      w.D -= 2 * w.X - 2;
      w.X -= 1;
    }
    w.Y += 1;
    four(w.X, w.Y);
  }
  four(w.Y, w.X);
  return out.ok ? 1 : 0;
}

int DrawCircleTPicture(TPicture* picture, int32_t x, int32_t y, int32_t radius, int32_t width,
                       int32_t colour) {
  if (drawRefusedWhileJournaling(picture, "DrawCircleTPicture")) return 0;
  const int64_t cx = x, cy = y, w = std::max<int64_t>(width, 1);
  const int64_t rIn = radius - w / 2, rOut = rIn + w - 1, ri = rIn - 1;
  if (radius < 0 || boxOutside(picture, cx - rOut, cy - rOut, cx + rOut, cy + rOut)) return 1;
  Spans out{picture, colour};
  const RowWindow window{cy, picture->rows};
  // The next visible offset after k, for passes that emit rows cy +- (k + 1).
  auto hiddenUntil = [&](int64_t k) {
    const int64_t next = window.nextVisible(k + 1);
    return next == CIRCLE_NONE ? rOut + 1 : next;
  };

  out.put(cy, cx - rOut, cx - rIn);
  out.put(cy, cx + rIn, cx + rOut);

  // Passes 1 and 2: x-major walkers, rows cy +- k near the centre row.
  XMajorWalker o, in;
  o.start(rOut);
  in.start(ri);
  int64_t k = 0;
  while (out.ok && in.X > k) {
    if (!window.visible(k + 1)) {
      // Both walkers jump together, as far as both closed forms reach.
      const int64_t target = std::min(in.reach(hiddenUntil(k) - 1), o.reach(hiddenUntil(k) - 1));
      if (target - k > WALKER_JUMP_MIN) {
        in.jumpTo(target);
        o.jumpTo(target);
        k = target;
        if (!(in.X > k)) break;
      }
    }
    o.step();
    in.step();
    k += 1;
    out.mirrored(cy, k, cx - o.X, cx - in.X - 1);
    out.mirrored(cy, k, cx + in.X + 1, cx + o.X);
  }
  while (out.ok && o.X > k) {
    if (!window.visible(k + 1)) {
      o.jumpToward(hiddenUntil(k) - 1);
      k = o.Y;
      if (!(o.X > k)) break;
    }
    o.step();
    k += 1;
    if (k > ri) {
      out.mirrored(cy, k, cx - o.X, cx + o.X);
    } else if (o.X >= k) {
      out.mirrored(cy, k, cx - o.X, cx - k);
      out.mirrored(cy, k, cx + k, cx + o.X);
    }
  }

  // Passes 3 and 4: y-major walkers, rows cy +- W from the top down.
  YMajorWalker yo, yi;
  yo.start(rOut);
  yi.start(ri);
  // The next visible offset at or below `row`, for passes that emit cy +- row.
  auto hiddenDownTo = [&](int64_t row) { return std::max<int64_t>(window.previousVisible(row), 0); };
  while (out.ok && yo.Y >= yo.X) {
    if (!window.visible(yo.Y)) {
      yo.jumpToward(hiddenDownTo(yo.Y));
      if (!(yo.Y >= yo.X)) break;
    }
    const int64_t row = yo.Y;
    const int64_t u = yo.step();
    if (row > ri) {
      out.mirrored(cy, row, cx - u, cx + u);
    } else {
      yi.advanceTo(row);
      const int64_t v = yi.step() + 1;
      out.mirrored(cy, row, cx - u, cx - v);
      out.mirrored(cy, row, cx + v, cx + u);
    }
  }
  // The inner walker stands where pass 3 would have left it.
  if (out.ok) yi.advanceTo(std::min(ri, yo.Y));
  while (out.ok && yi.Y > yi.X) {
    if (!window.visible(yi.Y)) {
      yi.jumpToward(hiddenDownTo(yi.Y));
      if (!(yi.Y > yi.X)) break;
    }
    const int64_t row = yi.Y;
    const int64_t v = yi.step() + 1;
    if (row >= v) {
      out.mirrored(cy, row, cx - row, cx - v);
      out.mirrored(cy, row, cx + v, cx + row);
    }
  }
  return out.ok ? 1 : 0;
}
