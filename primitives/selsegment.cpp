// Segment selection: the raster line through a pick is followed as one run per
// row, by a row tracker on the source where the line is steep and by a column
// tracker on a transposed S x S window (moved along as the line leaves it)
// where the line is flat. Where a run widens abruptly the tracker hands over
// to the other kind; where branches join or fork, short explorations decide
// whether the line goes on or ends there.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "primitives/selection.h"
#include "primitives/selrows.h"
#include "korvane/rasterror.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

namespace {

// A transposed window cut from the source, shared by the tracker that cut it
// and the copies taken from that tracker.
struct CutWindow {
  TPicture* picture;
  int32_t references;
};

// Classes of a row change.
constexpr int32_t CHANGE_NONE = 0;
constexpr int32_t CHANGE_LEFT = 1;      // widened, the first column moved left
constexpr int32_t CHANGE_RIGHT = 2;     // widened, the end moved right
constexpr int32_t CHANGE_BOTH = 3;      // widened on both sides
constexpr int32_t CHANGE_NARROWED = 4;  // triggers nothing

struct Tracker {
  Tracker* next;  // chain of all records of the call
  bool inUse;
  bool column;
  const TPicture* window;  // the source (row tracker) or the cut window's picture
  CutWindow* cut;
  TPicture* output;
  int32_t left, top, right, bottom;  // rows top..bottom-1; columns left..right
  int32_t originX, originY;          // column tracker: source position of the window
  int32_t first, end, row, farRow, width;
  int32_t prevFirst, prevEnd, prevWidth;
  int32_t* cur;  // runs of the row last read
  int32_t curCount;
  int32_t cursor;  // run index in cur
  int32_t* prev;   // runs of the row before it
  int32_t prevCount;
  int32_t direction;
  int32_t lastClass;
  int32_t restrictColumnLow, restrictColumnHigh;
  int32_t restrictRowLow, restrictRowHigh;  // -1, -1: no restriction
};

// Outcome of a step that may run out of memory.
enum class Step { Failed = -1, No = 0, Yes = 1 };

bool touches(int32_t first, int32_t end, int32_t first0, int32_t end0) {
  return end >= first0 && first <= end0;
}

class SegmentCall {
 public:
  SegmentCall(TPicture* source, TPicture* selection, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1)
      : source_(source), selection_(selection), x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}
  ~SegmentCall();
  SegmentCall(const SegmentCall&) = delete;
  SegmentCall& operator=(const SegmentCall&) = delete;

  int run(int32_t px, int32_t py);

 private:
  bool setUp();
  bool findStart(int32_t px, int32_t py, int32_t* sx, int32_t* sy);
  int32_t measureExtent(Tracker* t);
  int track(Tracker* chosen);
  bool transferColumnWork();

  Tracker* takeRecord();
  Tracker* copyOf(const Tracker* t);
  void release(Tracker* t);
  CutWindow* cutWindow(int32_t originX, int32_t originY);
  void dropWindow(CutWindow* w);

  void readInto(const Tracker* t, int32_t row, int32_t* list, int32_t* count) const;
  Step readRow(Tracker* t);
  bool takeRun(Tracker* t);
  void setCursor(Tracker* t) const;
  Step moveWindow(Tracker* t, bool beforeRead);
  Step placeWindow(Tracker* t, int32_t originX, int32_t originY);
  bool mark(const Tracker* t);
  bool marked(const Tracker* t);
  int32_t classify(const Tracker* t) const;
  int32_t runsOnFor(const Tracker* t, int32_t limit) const;
  Tracker* switchTracker(Tracker* t, int32_t change, bool* failed);
  Step testSwitch(Tracker* t);
  int32_t follow(Tracker* t, int32_t limit, bool selecting);
  int32_t explore(Tracker* t, int32_t kind, int32_t limit, bool selecting);

  TPicture* source_;
  TPicture* selection_;
  int32_t x0_, y0_, x1_, y1_;
  int32_t S_ = 0, T_ = 0;
  int32_t listColumns_ = 0;  // every run list holds a row of this many columns
  Tracker* chain_ = nullptr;
  Tracker* rowMaster_ = nullptr;
  Tracker* columnMaster_ = nullptr;
  TPicture* columnWork_ = nullptr;
  TPicture* scratchRow_ = nullptr;
  TPicture* scratchColumn_ = nullptr;
  int32_t* work_ = nullptr;
  int32_t markedRowLow_ = INT32_MAX, markedRowHigh_ = INT32_MIN;  // column work rows
};

SegmentCall::~SegmentCall() {
  for (Tracker* t = chain_; t != nullptr;) {
    Tracker* next = t->next;
    if (t->inUse) release(t);
    free_sline(t->cur);
    free_sline(t->prev);
    heap_free(t);
    t = next;
  }
  if (work_) free_sline(work_);
  FreeTPicture(columnWork_);
  FreeTPicture(scratchRow_);
  FreeTPicture(scratchColumn_);
}

Tracker* SegmentCall::takeRecord() {
  for (Tracker* t = chain_; t != nullptr; t = t->next)
    if (!t->inUse) return t;
  auto* t = static_cast<Tracker*>(heap_alloc_zeroed(1, sizeof(Tracker)));
  if (t == nullptr) return nullptr;
  t->cur = alloc_sline(uint32_t(listColumns_));
  t->prev = alloc_sline(uint32_t(listColumns_));
  if (t->cur == nullptr || t->prev == nullptr) {
    if (t->cur) free_sline(t->cur);
    if (t->prev) free_sline(t->prev);
    heap_free(t);
    return nullptr;
  }
  t->next = chain_;
  chain_ = t;
  return t;
}

Tracker* SegmentCall::copyOf(const Tracker* t) {
  Tracker* c = takeRecord();
  if (c == nullptr) {
    rastFail(RAST_ERR_NOMEM, "SelectSegmentTPicture");
    return nullptr;
  }
  Tracker* next = c->next;
  int32_t* cur = c->cur;
  int32_t* prev = c->prev;
  *c = *t;
  c->next = next;
  c->cur = cur;
  c->prev = prev;
  std::memcpy(cur, t->cur, sizeof(int32_t) * size_t(2 * t->curCount + 2));
  std::memcpy(prev, t->prev, sizeof(int32_t) * size_t(2 * t->prevCount + 2));
  if (c->cut) c->cut->references += 1;
  c->inUse = true;
  return c;
}

void SegmentCall::release(Tracker* t) {
  if (t == nullptr) return;
  dropWindow(t->cut);
  t->cut = nullptr;
  t->inUse = false;
}

void SegmentCall::dropWindow(CutWindow* w) {
  if (w == nullptr || --w->references > 0) return;
  FreeTPicture(w->picture);
  heap_free(w);
}

// A copy of the source's S x S square at the origin, transposed: its row r is
// source column originX + r, its column c source row originY + c.
CutWindow* SegmentCall::cutWindow(int32_t originX, int32_t originY) {
  auto* w = static_cast<CutWindow*>(heap_alloc(sizeof(CutWindow)));
  TPicture* p = AllocTPicture(uint32_t(S_), uint32_t(S_));
  if (w == nullptr || p == nullptr) {
    heap_free(w);
    FreeTPicture(p);
    rastFail(RAST_ERR_NOMEM, "SelectSegmentTPicture");
    return nullptr;
  }
  for (int32_t c = 0; c < S_; ++c) {
    GetSlineTPicture(source_, uint32_t(originY + c), work_, uint32_t(originX),
                     uint32_t(originX + S_ - 1), nullptr);
    if (work_[0] == -1) continue;
    OffsetSline(work_, -originX);
    if (!PutColumnSlineTPicture(p, uint32_t(c), work_, 1)) {
      heap_free(w);
      FreeTPicture(p);
      return nullptr;
    }
  }
  w->picture = p;
  w->references = 1;
  return w;
}

bool SegmentCall::setUp() {
  const double dpi = source_->rowDPI;
  // A DPI below 1 (negative or not a number included) leaves nothing to search.
  if (!(dpi >= 1.0)) return false;
  const int64_t window = std::min<int64_t>(int64_t(x1_) - x0_, int64_t(y1_) - y0_);
  S_ = int32_t(std::min<double>(std::trunc(dpi), double(window)));
  if (S_ < 1) return false;
  T_ = dpi / 10 > S_ / 2 ? S_ / 2 : int32_t(std::trunc(dpi / 10));

  // A row tracker reads up to the window's width; lists sized for it (and for
  // an S-column window row) can never be written past.
  listColumns_ = int32_t(std::max<int64_t>({int64_t(x1_) - x0_ + 1, int64_t(y1_) - y0_ + 1, S_})) + 3;
  work_ = alloc_sline(uint32_t(listColumns_));
  columnWork_ = AllocTPicture(selection_->columns, selection_->rows);
  scratchRow_ = AllocTPicture(selection_->rows, selection_->columns);
  scratchColumn_ = AllocTPicture(selection_->columns, selection_->rows);
  rowMaster_ = takeRecord();
  if (rowMaster_) rowMaster_->inUse = true;
  columnMaster_ = takeRecord();
  if (columnMaster_) columnMaster_->inUse = true;
  if (!work_ || !columnWork_ || !scratchRow_ || !scratchColumn_ || !rowMaster_ ||
      !columnMaster_) {
    rastFail(RAST_ERR_NOMEM, "SelectSegmentTPicture");
    return false;
  }

  Tracker& r = *rowMaster_;
  r.window = source_;
  r.output = selection_;
  r.left = x0_;
  r.top = y0_;
  r.right = x1_;
  r.bottom = y1_;
  r.restrictRowLow = r.restrictRowHigh = -1;
  r.cur[0] = r.cur[1] = r.prev[0] = r.prev[1] = -1;

  Tracker& c = *columnMaster_;
  c.column = true;
  c.output = columnWork_;
  c.left = c.top = 0;
  c.right = c.bottom = S_;
  c.restrictRowLow = c.restrictRowHigh = -1;
  c.cur[0] = c.cur[1] = c.prev[0] = c.prev[1] = -1;
  return true;
}

void SegmentCall::readInto(const Tracker* t, int32_t row, int32_t* list, int32_t* count) const {
  int32_t a, b;
  if (t->column) {
    a = 0;
    b = S_ - 1;
  } else {
    a = std::max(t->left, t->first - S_ / 2);
    b = std::min(t->right, t->end + S_ / 2);
  }
  if (t->restrictRowLow != -1 && row >= t->restrictRowLow && row <= t->restrictRowHigh) {
    a = std::max(a, t->restrictColumnLow);
    b = std::min(b, t->restrictColumnHigh);
  }
  if (a > b) {
    list[0] = list[1] = -1;
    *count = 0;
    return;
  }
  *count = selReadRuns(t->window, uint32_t(row), a, b, 1, list);
}

void SegmentCall::setCursor(Tracker* t) const {
  int32_t i = 0;
  while (i < t->curCount && t->cur[2 * i + 1] < t->first) ++i;
  t->cursor = i;
}

Step SegmentCall::readRow(Tracker* t) {
  if (t->row < t->top || t->row >= t->bottom) {
    if (!t->column) return Step::No;
    const Step moved = moveWindow(t, true);
    if (moved != Step::Yes) return moved;
    if (t->row < t->top || t->row >= t->bottom) return Step::No;
  }
  std::swap(t->cur, t->prev);
  t->prevCount = t->curCount;
  readInto(t, t->row, t->cur, &t->curCount);
  setCursor(t);
  return Step::Yes;
}

// Takes the run at the cursor when it touches the run before.
bool SegmentCall::takeRun(Tracker* t) {
  if (t->cursor >= t->curCount) return false;
  const int32_t f = t->cur[2 * t->cursor], e = t->cur[2 * t->cursor + 1];
  if (f > t->end) return false;
  t->first = f;
  t->end = e;
  t->width = e - f;
  t->cursor += 1;
  return true;
}

Step SegmentCall::placeWindow(Tracker* t, int32_t originX, int32_t originY) {
  CutWindow* w = cutWindow(originX, originY);
  if (w == nullptr) return Step::Failed;
  dropWindow(t->cut);
  t->cut = w;
  t->window = w->picture;
  t->originX = originX;
  t->originY = originY;
  return Step::Yes;
}

Step SegmentCall::moveWindow(Tracker* t, bool beforeRead) {
  int32_t localColumn, localRow;
  if (t->first <= t->left) localColumn = t->end - S_;
  else if (t->end >= t->right) localColumn = t->first - 1;
  else localColumn = t->left;
  if (t->row >= t->bottom) localRow = t->row - 1;
  else if (t->row <= t->top) localRow = t->row - S_ + 1;
  else localRow = t->top;

  const int32_t ox = std::clamp(t->originX + localRow, x0_, x1_ - S_);
  const int32_t oy = std::clamp(t->originY + localColumn, y0_, y1_ - S_);
  const int32_t dx = ox - t->originX, dy = oy - t->originY;
  if (dx == 0 && dy == 0) return Step::No;
  if (placeWindow(t, ox, oy) == Step::Failed) return Step::Failed;
  if (dx != 0) {
    t->row -= dx;
    t->restrictRowLow = t->restrictRowHigh = -1;
  }
  if (dy != 0) {
    t->first -= dy;
    t->end -= dy;
    t->prevFirst -= dy;
    t->prevEnd -= dy;
    t->restrictColumnLow -= dy;
    t->restrictColumnHigh -= dy;
    // The row behind is read again in the new window; before a read it is the
    // list the read turns into the previous one.
    const int32_t behind = t->row - t->direction;
    if (beforeRead) {
      if (behind >= 0 && behind < S_) readInto(t, behind, t->cur, &t->curCount);
    } else {
      if (behind >= 0 && behind < S_) readInto(t, behind, t->prev, &t->prevCount);
      if (t->row < 0 || t->row >= S_) return Step::No;
      readInto(t, t->row, t->cur, &t->curCount);
      setCursor(t);
      if (!takeRun(t)) return Step::No;
    }
  }
  return t->row >= 0 ? Step::Yes : Step::No;
}

bool SegmentCall::mark(const Tracker* t) {
  int32_t row = t->row, first = t->first, end = t->end;
  if (t->column) {
    row += t->originX;
    first += t->originY;
    end += t->originY;
  }
  if (t->output == columnWork_) {
    markedRowLow_ = std::min(markedRowLow_, row);
    markedRowHigh_ = std::max(markedRowHigh_, row);
  }
  return FillSpanTPicture(t->output, uint32_t(row), first, end - 1, 1) != 0;
}

bool SegmentCall::marked(const Tracker* t) {
  int32_t row = t->row, first = t->first, end = t->end;
  if (t->column) {
    row += t->originX;
    first += t->originY;
    end += t->originY;
  }
  GetSlineTPicture(t->output, uint32_t(row), work_, uint32_t(first), uint32_t(end - 1), nullptr);
  return work_[0] != -1;
}

int32_t SegmentCall::classify(const Tracker* t) const {
  const int32_t m = std::max(T_, t->prevWidth);
  if (std::abs(t->width - t->prevWidth) <= m) return CHANGE_NONE;
  int32_t df = t->first - t->prevFirst, de = t->end - t->prevEnd;
  if (std::abs(df) <= m) df = 0;
  if (std::abs(de) <= m) de = 0;
  if (t->width < t->prevWidth) return CHANGE_NARROWED;
  if (df < 0 && de > 0) return CHANGE_BOTH;
  if (df < 0) return CHANGE_LEFT;
  if (de > 0) return CHANGE_RIGHT;
  return CHANGE_NARROWED;
}

// How many rows, up to the limit, the tracker's own line runs on past the row
// where its run widened: its run of the row before is followed with a drift of
// one column a row, and held in place where everything around it is black.
int32_t SegmentCall::runsOnFor(const Tracker* t, int32_t limit) const {
  auto black = [&](int32_t row, int32_t column) {
    int32_t x = column, y = row;
    if (t->column) {
      x = t->originX + row;
      y = t->originY + column;
    }
    if (x < x0_ || x > x1_ || y < y0_ || y > y1_) return false;
    return selPixel(source_, x, y) != 0;
  };
  const int32_t width = t->prevEnd - t->prevFirst;
  int32_t f = t->prevFirst, e = t->prevEnd, row = t->row;
  for (int32_t n = 0; n < limit; ++n, row += t->direction) {
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t c = f - 1; c <= e; ++c)
      if (black(row, c)) {
        lo = std::min(lo, c);
        hi = std::max(hi, c);
      }
    if (lo > hi) return n;
    if (hi + 1 - lo <= width + 2) {
      f = lo;
      e = hi + 1;
    }
  }
  return limit;
}

// Hands the line over to a tracker of the other kind standing across the
// widened run; null when the hand-over is refused (failed set when for memory).
Tracker* SegmentCall::switchTracker(Tracker* t, int32_t change, bool* failed) {
  Tracker* n = copyOf(t->column ? rowMaster_ : columnMaster_);
  if (n == nullptr) {
    *failed = true;
    return nullptr;
  }
  int32_t coverLow, coverHigh;
  if (t->column) {
    n->first = t->originX + t->row;
    coverLow = t->originY + t->first;
    coverHigh = t->originY + t->end - 1;
    n->restrictRowLow = t->originY + t->prevFirst;
    n->restrictRowHigh = t->originY + t->prevEnd - 1;
  } else {
    const int32_t u = change == CHANGE_LEFT ? t->end - 1 : t->first;
    const int32_t ox = std::clamp(u - S_ / 2, x0_, x1_ - S_);
    const int32_t oy = std::clamp(t->row - S_ / 2, y0_, y1_ - S_);
    if (placeWindow(n, ox, oy) == Step::Failed) {
      release(n);
      *failed = true;
      return nullptr;
    }
    n->first = t->row - oy;
    coverLow = t->first - ox;
    coverHigh = t->end - 1 - ox;
    n->restrictRowLow = t->prevFirst - ox;
    n->restrictRowHigh = t->prevEnd - 1 - ox;
  }
  n->end = n->first + 1;
  n->width = 1;
  if (change == CHANGE_LEFT) {
    n->row = coverHigh;
    n->farRow = coverLow;
    n->direction = -1;
  } else {
    n->row = coverLow;
    n->farRow = coverHigh;
    n->direction = 1;
  }
  n->lastClass = change;
  n->prevWidth = t->prevWidth;
  if (t->direction == 1) {
    n->restrictColumnLow = n->first;
    n->restrictColumnHigh = n->right;
  } else {
    n->restrictColumnLow = n->left;
    n->restrictColumnHigh = n->first;
  }
  const Step tested = testSwitch(n);
  if (tested == Step::Yes) return n;
  release(n);
  if (tested == Step::Failed) *failed = true;
  return nullptr;
}

// A hand-over holds only where the new line does not also run on behind the
// tracker (a crossing rather than a turn) and does not drift sideways.
Step SegmentCall::testSwitch(Tracker* t) {
  Step s = readRow(t);
  if (s != Step::Yes) return s;
  if (!takeRun(t)) return Step::No;
  const int32_t n = std::abs(t->farRow - t->row);
  const int32_t drift = std::max(2 * t->prevWidth, 3);
  const int32_t startFirst = t->first, startEnd = t->end, startRow = t->row;
  int32_t lowest = startFirst, highest = startEnd, standRow = startRow;
  const int32_t forward = t->direction;
  t->direction = -forward;
  bool ended = false;
  for (int32_t walked = 0; walked < n + 4; ++walked) {
    t->row += t->direction;
    s = readRow(t);
    if (s == Step::Failed) return s;
    if (s == Step::No || !takeRun(t)) {
      ended = true;
      break;
    }
    lowest = std::min(lowest, t->first);
    highest = std::max(highest, t->end);
    if (std::max(0, highest - startEnd) + std::max(0, startFirst - lowest) > drift) return Step::No;
    standRow = t->row;
  }
  if (!ended) return Step::No;
  // Stand on the last row that had a run, facing forward again.
  t->direction = forward;
  t->row = standRow;
  s = readRow(t);
  if (s != Step::Yes) return s;
  if (!takeRun(t)) return Step::No;
  t->prevFirst = t->first;
  t->prevEnd = t->end;
  t->prevWidth = t->width;
  return Step::Yes;
}

// Explores the branches joining from the previous row (kind 8) or forking in
// the current one (kind 4); the count of branches whose follow reached the
// limit, or -1 on failure.
int32_t SegmentCall::explore(Tracker* t, int32_t kind, int32_t limit, bool selecting) {
  Tracker* c = copyOf(t);
  if (c == nullptr) return -1;
  int32_t reachEnd;  // candidates start at or before this column
  if (kind == 8) {
    c->direction = -t->direction;
    c->row = t->row - t->direction;
    const Step s = readRow(c);
    if (s != Step::Yes) {
      release(c);
      return s == Step::Failed ? -1 : 0;
    }
    // Drop the run the tracker came from.
    for (int32_t i = 0; i < c->curCount; ++i) {
      if (c->cur[2 * i] != t->prevFirst) continue;
      std::memmove(c->cur + 2 * i, c->cur + 2 * i + 2, sizeof(int32_t) * size_t(2 * (c->curCount - i)));
      c->curCount -= 1;
      break;
    }
    setCursor(c);
    reachEnd = t->end;
  } else {
    reachEnd = t->prevEnd;
  }

  int32_t reached = 0;
  bool candidateIsCurrent = kind == 4;
  for (;;) {
    int32_t f, e;
    if (candidateIsCurrent) {
      f = t->first;
      e = t->end;
    } else {
      if (c->cursor >= c->curCount || c->cur[2 * c->cursor] > reachEnd) break;
      f = c->cur[2 * c->cursor];
      e = c->cur[2 * c->cursor + 1];
      c->cursor += 1;
    }
    candidateIsCurrent = false;
    Tracker* b = copyOf(c);
    if (b == nullptr) {
      release(c);
      return -1;
    }
    if (kind == 4) {
      // The other forking runs are not this branch's.
      int32_t kept = 0;
      for (int32_t i = 0; i < b->curCount; ++i) {
        const int32_t rf = b->cur[2 * i], re = b->cur[2 * i + 1];
        if (rf != f && touches(rf, re, t->prevFirst, t->prevEnd)) continue;
        b->cur[2 * kept] = rf;
        b->cur[2 * kept + 1] = re;
        ++kept;
      }
      b->cur[2 * kept] = b->cur[2 * kept + 1] = -1;
      b->curCount = kept;
    }
    b->first = f;
    b->end = e;
    b->width = e - f;
    if (selecting) {
      if (!mark(b)) {
        release(b);
        release(c);
        return -1;
      }
    } else {
      b->output = b->column ? scratchColumn_ : scratchRow_;
    }
    b->row += b->direction;
    const int32_t r = follow(b, limit, selecting);
    release(b);
    if (r < 0) {
      release(c);
      return -1;
    }
    if (r >= limit) ++reached;
  }
  release(c);
  return reached;
}

// Follows the line from the tracker's run, one row per pass in its direction.
// Selecting, it marks the runs it passes and may switch orientation; otherwise
// it measures the branch (rows plus sideways spread) up to the limit. Returns
// the measure, the limit at a junction that ends the line, or -1 on failure.
int32_t SegmentCall::follow(Tracker* t, int32_t limit, bool selecting) {
  Tracker* own = nullptr;  // a tracker this follow switched to
  struct Releaser {
    SegmentCall* call;
    Tracker** own;
    ~Releaser() { call->release(*own); }
  } releaser{this, &own};

  const int32_t f0 = t->first, e0 = t->end;
  int32_t lowest = f0, highest = e0, leftEnd = f0, rightEnd = e0;
  int32_t count = 0, result = 0;
  for (;;) {
    Step s = readRow(t);
    if (s == Step::Failed) return -1;
    if (s == Step::No) return result;
    t->prevFirst = t->first;
    t->prevEnd = t->end;
    t->prevWidth = t->width;
    if (!takeRun(t)) return result;
    if (marked(t)) return result;
    if (t->column && (t->first <= t->left || t->end >= t->right)) {
      if (moveWindow(t, false) == Step::Failed) return -1;
    }
    const int32_t change = classify(t);
    if (!selecting) {
      leftEnd += t->first - t->prevFirst;
      rightEnd += t->end - t->prevEnd;
      lowest = std::min(lowest, leftEnd);
      highest = std::max(highest, rightEnd);
      result = std::max(0, highest - e0) + std::max(0, f0 - lowest) + count;
      if (result >= limit) return result;
      ++count;
    } else if (change == CHANGE_LEFT || change == CHANGE_RIGHT) {
      // Where the line itself runs on, the widening is a side branch: a long
      // one makes a junction that ends the line, a short one (a blob touching
      // the line) is passed. Only a line that ends there turns into it.
      const bool runsOn = runsOnFor(t, T_) >= T_;
      bool failed = false;
      Tracker* n = switchTracker(t, change, &failed);
      if (failed) return -1;
      if (n == nullptr) return result;
      if (!runsOn) {
        release(own);
        own = n;
        t = n;
        continue;
      }
      Tracker* branch = copyOf(n);
      release(n);
      if (branch == nullptr) return -1;
      branch->output = branch->column ? scratchColumn_ : scratchRow_;
      const int32_t reach = T_ + t->prevWidth;
      const int32_t measured = follow(branch, reach, false);
      release(branch);
      if (measured < 0) return -1;
      if (measured >= reach) return limit;
    } else if (change == CHANGE_BOTH) {
      return limit;
    }

    int32_t joins = 0;
    for (int32_t i = 0; i < t->prevCount; ++i)
      if (touches(t->prev[2 * i], t->prev[2 * i + 1], t->first, t->end)) ++joins;
    const bool fork = t->cursor < t->curCount && t->cur[2 * t->cursor] <= t->prevEnd;
    int32_t sum = 0;
    if (joins >= 2) {
      const int32_t r = explore(t, 8, limit - result, false);
      if (r < 0) return -1;
      sum = r;
      if (sum > 1) return limit;
    }
    if (sum == 1 || fork) {
      const int32_t r = explore(t, 4, limit - result, false);
      if (r < 0) return -1;
      sum += r;
      if (sum > 1) return limit;
    }
    if (!selecting && sum > 0) return limit;
    if (selecting && sum == 1) {
      if (joins >= 2 && explore(t, 8, limit, true) < 0) return -1;
      if (fork) return explore(t, 4, limit, true) < 0 ? -1 : result;
    }
    if (!mark(t)) return -1;
    t->row += t->direction;
  }
}

bool SegmentCall::findStart(int32_t px, int32_t py, int32_t* sx, int32_t* sy) {
  if (selPixel(source_, px, py)) {
    *sx = px;
    *sy = py;
    return true;
  }
  const int32_t q = S_ / 4;
  Tracker probe = *rowMaster_;
  probe.first = std::max(px - q, x0_);
  probe.end = std::min(px + q, x1_);
  const int32_t firstRow = std::max(py - q, y0_);
  const int32_t rows = std::min(y1_ - firstRow, 2 * q);
  int32_t best = 1000, bestX = 0, bestY = 0;
  bool seen = false;
  for (int32_t row = firstRow; row < firstRow + rows; ++row) {
    int32_t n;
    readInto(&probe, row, work_, &n);
    for (int32_t i = 0; i < n; ++i) {
      seen = true;
      const int32_t f = work_[2 * i], last = work_[2 * i + 1] - 1;
      const int32_t column = last <= px ? last : f >= px ? f : px;
      const int32_t d = std::abs(px - column) + std::abs(py - row);
      if (d < best) {
        best = d;
        bestX = column;
        bestY = row;
      }
    }
  }
  if (!seen) return false;
  if (best == 1000) {
    bestX = px;
    bestY = py;
  }
  *sx = bestX;
  *sy = bestY;
  return true;
}

// The sideways extent of the line over up to five rows each way from the start.
int32_t SegmentCall::measureExtent(Tracker* t) {
  int32_t low = t->first, high = t->end;
  const int32_t startRow = t->row, startFirst = t->first, startEnd = t->end;
  int32_t* list = work_;
  for (int32_t direction : {-1, 1}) {
    int32_t lastEnd = startEnd;
    for (int32_t k = 1; k <= 5; ++k) {
      const int32_t row = startRow + direction * k;
      if (row < t->top || row >= t->bottom) break;
      int32_t n;
      Tracker probe = *t;
      probe.first = startFirst;
      probe.end = startEnd;
      readInto(&probe, row, list, &n);
      int32_t i = 0;
      while (i < n && list[2 * i + 1] < startFirst) ++i;
      if (i >= n || list[2 * i] > startEnd) break;
      int32_t taken = list[2 * i + 1];
      low = std::min(low, list[2 * i]);
      high = std::max(high, taken);
      for (++i; i < n && list[2 * i] <= lastEnd; ++i) {
        taken = list[2 * i + 1];
        high = std::max(high, taken);
      }
      lastEnd = taken;
    }
  }
  return high - low;
}

int SegmentCall::track(Tracker* chosen) {
  Tracker* a = copyOf(chosen);
  if (a == nullptr) return 0;
  if (!mark(a)) {
    release(a);
    return 0;
  }
  a->direction = -1;
  a->row -= 1;
  int32_t r = follow(a, T_, true);
  release(a);
  if (r < 0) return 0;

  Tracker* b = copyOf(chosen);
  if (b == nullptr) return 0;
  if (b->column && placeWindow(b, chosen->originX, chosen->originY) == Step::Failed) {
    release(b);
    return 0;
  }
  b->direction = 1;
  b->row += 1;
  r = follow(b, T_, true);
  release(b);
  return r < 0 ? 0 : 1;
}

// The column-traced pixels join the selection, each marked row of the column
// work picture becoming a column of the selection.
bool SegmentCall::transferColumnWork() {
  for (int32_t row = markedRowLow_; row <= markedRowHigh_; ++row) {
    GetSlineTPicture(columnWork_, uint32_t(row), work_, uint32_t(y0_), uint32_t(y1_), nullptr);
    if (work_[0] == -1) continue;
    if (!PutColumnSlineTPicture(selection_, uint32_t(row), work_, 1)) return false;
  }
  return true;
}

int SegmentCall::run(int32_t px, int32_t py) {
  if (!setUp()) return 0;
  if (px < x0_ || px > x1_ - 1 || py < y0_ || py > y1_) return 0;
  int32_t sx, sy;
  if (!findStart(px, py, &sx, &sy)) return 0;

  Tracker& r = *rowMaster_;
  r.first = sx;
  r.end = sx + 1;
  r.width = 1;
  r.row = sy;
  Tracker* column = copyOf(columnMaster_);
  if (column == nullptr) return 0;
  {
    const int32_t ox = std::clamp(sx - S_ / 2, x0_, x1_ - S_);
    const int32_t oy = std::clamp(sy - S_ / 2, y0_, y1_ - S_);
    if (placeWindow(column, ox, oy) == Step::Failed) return 0;
    column->first = sy - oy;
    column->end = column->first + 1;
    column->width = 1;
    column->row = column->farRow = sx - ox;
    column->direction = 1;
    column->restrictRowLow = column->restrictRowHigh = -1;
  }

  // Prime both: the run through the start pixel, which is also the run before.
  for (Tracker* t : {&r, column}) {
    if (readRow(t) != Step::Yes || !takeRun(t)) return 0;
    t->prevFirst = t->first;
    t->prevEnd = t->end;
    t->prevWidth = t->width;
  }

  Tracker* chosen = measureExtent(column) < measureExtent(&r) ? column : &r;
  const int result = track(chosen);
  // A failed transfer would leave part of the line out of a selection reported
  // whole; it is a failure for memory like any other.
  if (result == 1 && !transferColumnWork()) return 0;
  return result;
}

}  // namespace

int SelectSegmentTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                          int32_t x1, int32_t y1, int32_t px, int32_t py) {
  // A window reaching past the picture is cut to it rather than read outside.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = int32_t(std::min<int64_t>(x1, int64_t(source->columns) - 1));
  y1 = int32_t(std::min<int64_t>(y1, int64_t(source->rows) - 1));
  if (x0 >= x1 || y0 >= y1) return 0;
  SegmentCall call(source, selection, x0, y0, x1, y1);
  return call.run(px, py);
}
