// Farthest-point partition of a stroke's vertices and the pieces it yields.
#include "cr2vlib/vrpartit.h"

#include <cmath>
#include <cstdlib>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrcadvtr";

// The partition's explicit stack, returned to the object heap on every way
// out, including a handler that throws.
class IndexStack {
 public:
  explicit IndexStack(int32_t room)
      : room_(room), items_(static_cast<int32_t*>(ogmmHeapMalloc(uint64_t(room) * sizeof(int32_t)))) {}
  ~IndexStack() { ogmmHeapFree(items_); }
  IndexStack(const IndexStack&) = delete;
  IndexStack& operator=(const IndexStack&) = delete;
  bool ready() const { return items_ != nullptr; }
  bool empty() const { return size_ == 0; }
  bool push(int32_t v) {
    if (size_ == room_) return false;
    items_[size_++] = v;
    return true;
  }
  int32_t pop() { return items_[--size_]; }

 private:
  int32_t room_;
  int32_t size_ = 0;
  int32_t* items_;
};

// Index of the vertex farthest from the chord start..end (the last on ties)
// and its distance in whole pixels; a chord of length 0 measures nothing.
int32_t farthest(const uint16_t* x, const uint16_t* y, int32_t start, int32_t end,
                 int64_t* distance) {
  const int64_t cx = int64_t(x[end]) - x[start], cy = int64_t(y[end]) - y[start];
  int64_t cmax = -1;
  int32_t f = start;
  for (int32_t i = start; i <= end; ++i) {
    // 64 bits: two 16-bit differences multiplied overflow 32.
    int64_t c = std::llabs((int64_t(y[i]) - y[start]) * cx - (int64_t(x[i]) - x[start]) * cy);
    if (c >= cmax) {
      cmax = c;
      f = i;
    }
  }
  const double chord = std::sqrt(double(cx * cx + cy * cy));
  *distance = chord == 0 ? -1 : int64_t(std::trunc(double(cmax) / chord));
  return f;
}

int sign(int32_t v) { return (v > 0) - (v < 0); }

// Adds the pixels of the chain from vertex a to vertex b: each leg walked
// pixel by pixel toward its end, the end itself left to the next leg.
void addLegs(vrRegres* acc, const uint16_t* x, const uint16_t* y, int32_t a, int32_t b) {
  for (int32_t v = a; v < b; ++v) {
    int32_t px = x[v], py = y[v];
    // Stepping toward the end on each axis reaches it even when a leg is not
    // a single chain-code direction (the vectorizer pulls a stroke's last
    // point back when the stroke returns to its start).
    while (px != x[v + 1] || py != y[v + 1]) {
      Regres_add_point(acc, uint16_t(px), uint16_t(py));
      px += sign(int32_t(x[v + 1]) - px);
      py += sign(int32_t(y[v + 1]) - py);
    }
  }
  Regres_add_point(acc, x[b], y[b]);
}

StrokePiece* nextPiece(StrokePiece** pieces, int32_t i, int32_t* at) {
  for (int32_t j = i + 1; pieces[j] != VR_PIECES_END; ++j)
    if (pieces[j] != nullptr) {
      *at = j;
      return pieces[j];
    }
  return nullptr;
}

void swallow(vrSegment* segments, StrokePiece** pieces, int32_t a, int32_t b) {
  segments[a].endX = segments[b].endX;
  segments[a].endY = segments[b].endY;
  ogmmHeapFree(pieces[b]);
  pieces[b] = nullptr;
}

bool accepted(int16_t code, uint16_t low, uint16_t high) {
  const uint16_t u = uint16_t(code);
  return u >= low && u <= high;
}

void mergeArcs(vrSegment* segments, StrokePiece** pieces) {
  int32_t ia = 0;
  StrokePiece* a = pieces[0];
  while (a != nullptr && a != VR_PIECES_END) {
    int32_t ib;
    StrokePiece* b;
    while ((b = nextPiece(pieces, ia, &ib)) != nullptr) {
      vrRegres sum;
      Regres_add(&a->acc, &b->acc, &sum);
      vrFitCircle circle;
      // An exact circle (code 0) is refused: too few pixels to tell.
      if (!accepted(Regres_fit_circle(&sum, VR_FIT_RESIDUAL, &circle), 1, 127)) break;
      a->kind = VR_PIECE_ARC;
      a->fit.circle = circle;
      a->acc = sum;
      swallow(segments, pieces, ia, ib);
    }
    if (a->kind == VR_PIECE_ARC) {
      vrFitLine line;
      if (accepted(Regres_fit_line(&a->acc, VR_FIT_RESIDUAL, &line), 0, 255))
        a->kind = VR_PIECE_FLATARC;
    }
    a = nextPiece(pieces, ia, &ia);
  }
}

void fitLines(StrokePiece** pieces) {
  for (int32_t i = 0; pieces[i] != VR_PIECES_END; ++i)
    if (pieces[i] != nullptr && pieces[i]->kind == VR_PIECE_LINE)
      Regres_fit_line(&pieces[i]->acc, 0, &pieces[i]->fit.line);
}

void mergeLines(vrSegment* segments, StrokePiece** pieces) {
  for (int32_t ia = 0; pieces[ia] != VR_PIECES_END; ++ia) {
    StrokePiece* a = pieces[ia];
    if (a == nullptr || a->kind == VR_PIECE_ARC) continue;
    int32_t ib;
    StrokePiece* b;
    while ((b = nextPiece(pieces, ia, &ib)) != nullptr && b->kind != VR_PIECE_ARC) {
      vrRegres sum;
      Regres_add(&a->acc, &b->acc, &sum);
      vrFitLine line;
      if (!accepted(Regres_fit_line(&sum, VR_FIT_RESIDUAL, &line), 0, 255)) break;
      a->kind = VR_PIECE_LINE;
      a->fit.line = line;
      a->acc = sum;
      swallow(segments, pieces, ia, ib);
    }
  }
}

}  // namespace

int32_t PRTITION(uint16_t* breaks, const uint16_t* x, const uint16_t* y, int32_t n,
                 int32_t tolerance) {
  // A failed partition leaves an empty list, never the last stroke's breaks.
  breaks[0] = VR_LIST_END;
  if (n > VR_STROKE_MAX_VERTICES) {
    vrLogError(kSource, 2210, VR_LEVEL_FATAL, VR_ERR_INVALID, "PRTITION - too many vertices",
               nullptr, 0);
    return 0;
  }
  if (n <= 0) return 0;
  // A tolerance of 0 or below accepts no chord, not even one of two
  // neighbouring vertices, and the cutting would never end.
  const int64_t t = tolerance < VR_MIN_TOLERANCE ? VR_MIN_TOLERANCE : tolerance;
  IndexStack stack(n > 1 ? n - 1 : 1);
  if (!stack.ready()) {
    vrLogError(kSource, 2230, VR_LEVEL_FATAL, VR_ERR_NOMEM, "PRTITION - Insufficient memory",
               nullptr, 0);
    return 0;
  }
  int32_t count = 0, start = 0, end = n - 1;
  for (;;) {
    int64_t d;
    const int32_t f = farthest(x, y, start, end, &d);
    // With t >= 1 the farthest vertex lies strictly inside the chord, so the
    // stack holds strictly decreasing ends and never outgrows n - 1.
    if (d >= t && f > start && f < end && stack.push(end)) {
      end = f;
      continue;
    }
    breaks[count++] = uint16_t(start);
    if (stack.empty()) break;
    start = end;
    end = stack.pop();
  }
  breaks[count++] = uint16_t(end);
  breaks[count] = VR_LIST_END;
  return count;
}

int32_t PartitionToSegments(vrStrokeWork* work, vrSegment* segments, const uint16_t* x,
                            const uint16_t* y, int32_t n) {
  const int32_t breaks = PRTITION(work->breaks, x, y, n, work->tolerance);
  int32_t s = 0;
  for (; s + 1 < breaks; ++s) {
    const uint16_t b = work->breaks[s], e = work->breaks[s + 1];
    segments[s] = {x[b], y[b], x[e], y[e]};
  }
  segments[s] = {VR_LIST_END, VR_LIST_END, VR_LIST_END, VR_LIST_END};
  return s;
}

StrokePiece** MakeStrokePieces(const vrStrokeWork* work, const uint16_t* x, const uint16_t* y) {
  int32_t segments = 0;
  while (work->breaks[segments] != VR_LIST_END && work->breaks[segments + 1] != VR_LIST_END)
    ++segments;
  auto** pieces =
      static_cast<StrokePiece**>(ogmmHeapCalloc(uint64_t(segments) + 1, sizeof(StrokePiece*)));
  if (pieces == nullptr) return nullptr;
  pieces[segments] = VR_PIECES_END;
  for (int32_t s = 0; s < segments; ++s) {
    auto* piece = static_cast<StrokePiece*>(ogmmHeapCalloc(1, sizeof(StrokePiece)));
    if (piece == nullptr) {
      FreeStrokePieces(pieces);
      return nullptr;
    }
    pieces[s] = piece;
    piece->kind = VR_PIECE_LINE;
    addLegs(&piece->acc, x, y, work->breaks[s], work->breaks[s + 1]);
  }
  return pieces;
}

void FreeStrokePieces(StrokePiece** pieces) {
  if (pieces == nullptr) return;
  for (int32_t i = 0; pieces[i] != VR_PIECES_END; ++i) ogmmHeapFree(pieces[i]);
  ogmmHeapFree(pieces);
}

void MergePieces(vrStrokeWork* work, vrSegment* segments, StrokePiece** pieces) {
  if (work->tiny) {
    MergeLinePieces(segments, pieces);
    return;
  }
  mergeArcs(segments, pieces);
  fitLines(pieces);
  mergeLines(segments, pieces);
}

void MergeLinePieces(vrSegment* segments, StrokePiece** pieces) {
  fitLines(pieces);
  mergeLines(segments, pieces);
}
