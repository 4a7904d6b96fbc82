// The analyzer: decides for each traced chain which stretches are strokes of
// steady width (for line and arc fitting) and which belong to thick regions
// (for filling), writing a class into the chain and marks into its code where
// the two meet, and taper marks on the region pixels that still narrow
// towards a stroke.
#include <algorithm>
#include <cstdlib>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrparam.h"
#include "cr2vlib/vrtrace.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vranalyz";
constexpr int kBins = 366;
constexpr int32_t kLargeSide = 50;
constexpr int32_t kMinDominantCount = 4;

struct WidthBin {
  int16_t width;  // -1 closes the table
  int32_t count;
};

// One entry of a chain code, walked across the code's blocks.
struct CodePos {
  ChainCodeBlock* block;
  int index;

  ChainCodeEntry& entry() const { return block->entries[index]; }
  bool next() {
    if (index + 1 < TRACE_BLOCK_ENTRIES) {
      ++index;
    } else {
      if (block->nextBlock == nullptr) return false;
      block = block->nextBlock;
      index = 0;
    }
    return true;
  }
  bool prev() {
    if (index > 0) {
      --index;
    } else {
      if (block->prevBlock == nullptr) return false;
      block = block->prevBlock;
      index = TRACE_BLOCK_ENTRIES - 1;
    }
    return true;
  }
  // Steps forward onto a filled entry; false at the end of the code.
  bool advance() { return next() && !empty(); }
  bool empty() const { return entry().value == 0; }
  // The distance value without the taper mark, which shares its word.
  int32_t value() const { return int32_t(uint16_t(entry().value) & ~TRACE_MARK); }
  // Bit 15: a stroke mark, or the -1 that opens the code.
  bool negative() const { return entry().direction < 0; }
  int32_t stepLength() const { return (entry().direction & 1) != 0 ? 14 : 10; }
  bool operator==(const CodePos& o) const { return block == o.block && index == o.index; }
};

CodePos lastEntry(CodePos p) {
  CodePos last = p;
  while (p.advance()) last = p;
  return last;
}

bool setStrokeMark(const CodePos& p) {
  if (p.negative()) return false;
  p.entry().direction = int16_t(uint16_t(p.entry().direction) | TRACE_MARK);
  return true;
}

bool clearStrokeMark(const CodePos& p) {
  if (!p.negative()) return false;
  p.entry().direction = int16_t(uint16_t(p.entry().direction) & ~TRACE_MARK);
  return true;
}

void setTaperMark(const CodePos& p) {
  p.entry().value = int16_t(uint16_t(p.entry().value) | TRACE_MARK);
}

int32_t wholePixels(int32_t value) { return (value + 5) / 10; }

void setClass(TraceChain* chain, uint16_t cls) {
  chain->flags = uint16_t((chain->flags & 0x0FFF) | (cls << TRACE_CLASS_SHIFT));
}

// The table of widths in the order they first appear; widths beyond its
// size are left uncounted.
class WidthHistogram {
 public:
  WidthHistogram() : bins_(static_cast<WidthBin*>(ogmmHeapMalloc((kBins + 1) * sizeof(WidthBin)))) {}
  ~WidthHistogram() { ogmmHeapFree(bins_); }
  WidthHistogram(const WidthHistogram&) = delete;
  WidthHistogram& operator=(const WidthHistogram&) = delete;
  bool ready() const { return bins_ != nullptr; }

  void count(CodePos p) {
    used_ = 0;
    do
      if (!p.empty()) add(wholePixels(p.value()));
    while (p.advance());
    bins_[used_].width = -1;
  }
  // The first of the widths counted most often.
  WidthBin dominant() const {
    if (used_ == 0) return {-1, 0};
    int best = 0;
    for (int i = 1; i < used_; ++i)
      if (bins_[i].count > bins_[best].count) best = i;
    return bins_[best];
  }
  int32_t countWithin(int32_t low, int32_t high) const {
    int32_t sum = 0;
    for (int i = 0; i < used_; ++i)
      if (bins_[i].width >= low && bins_[i].width <= high) sum += bins_[i].count;
    return sum;
  }

 private:
  void add(int32_t width) {
    for (int i = 0; i < used_; ++i)
      if (bins_[i].width == width) {
        ++bins_[i].count;
        return;
      }
    if (used_ == kBins) return;
    bins_[used_++] = {int16_t(width), 1};
  }

  WidthBin* bins_;
  int used_ = 0;
};

struct ChainState {
  TraceChain* chain;
  CodePos first;
  int32_t marks = 0;  // stroke marks in the code

  uint16_t cls() const { return traceChainClass(chain); }
  void mark(const CodePos& p) {
    if (setStrokeMark(p)) ++marks;
  }
  bool unmark(const CodePos& p) {
    if (!clearStrokeMark(p)) return false;
    --marks;
    return true;
  }
};

// A stretch of entries whose widths stay in the band is a stroke when its
// value changes by less than 3 per 10 of its length.
void markStroke(ChainState& s, const CodePos& first, const CodePos& last, int32_t length,
                const CodePos* ender) {
  if (length <= 0 || std::abs(first.value() - last.value()) * 10 / length >= 3) return;
  if (first == s.first) {
    setClass(s.chain, TRACE_CLASS_STROKE_FIRST);
  } else if (first.negative()) {
    // Only a code analysed before can hold a mark here.
    CodePos after = first;
    if (after.advance()) s.mark(after);
  } else {
    s.mark(first);
  }
  if (ender == nullptr) return;
  // An ender of direction 0, or one already marked, hands the mark to the
  // stroke's own last entry.
  s.mark(ender->entry().direction < 1 ? last : *ender);
}

void findStrokes(ChainState& s, int32_t low, int32_t high) {
  CodePos p = s.first, start = s.first, last = s.first;
  bool inside = false;
  int32_t length = 0;
  do {
    const int32_t w = wholePixels(p.value());
    if (w >= low && w <= high) {
      if (!inside) {
        inside = true;
        start = p;
        length = 0;
      } else {
        length += p.stepLength();
      }
      last = p;
    } else if (inside) {
      inside = false;
      markStroke(s, start, last, length, &p);
    }
  } while (p.advance());
  if (inside) markStroke(s, start, last, length, nullptr);
}

// The first Q tenths past a junction become thick region whatever the
// stroke search found there.
void startZone(ChainState& s, int32_t vs) {
  const int32_t q = std::max(14, vs * 72 / 100);
  CodePos p = s.first, before = s.first;
  int32_t sum = 0, cleared = 0;
  while (p.advance()) {
    if (s.unmark(p)) ++cleared;
    sum += p.stepLength();
    if (sum > q) break;
    before = p;
  }
  if (s.cls() == TRACE_CLASS_THICK_FIRST) {
    if (cleared % 2 == 1) s.mark(before);
  } else {
    setClass(s.chain, TRACE_CLASS_THICK_FIRST);
    if (cleared % 2 == 0) s.mark(before);
  }
}

void endZone(ChainState& s, int32_t ve) {
  const bool inStroke = (s.cls() == TRACE_CLASS_THICK_FIRST && s.marks % 2 == 1) ||
                        (s.cls() == TRACE_CLASS_STROKE_FIRST && s.marks % 2 == 0);
  const int32_t q = std::max(14, ve * 72 / 100);
  CodePos p = lastEntry(s.first);
  int32_t sum = 0, cleared = 0;
  // The opening entry is never walked into: its -1 is no stroke mark.
  while (!(p == s.first)) {
    if (s.unmark(p)) ++cleared;
    sum += p.stepLength();
    if (sum > q) break;
    p.prev();
  }
  if (inStroke == (cleared % 2 == 0)) s.mark(p);
}

void taperAtMarks(ChainState& s) {
  bool begins = s.cls() == TRACE_CLASS_THICK_FIRST;
  CodePos p = s.first;
  while (p.advance()) {
    if (!p.negative()) continue;
    if (begins)
      TaperBeforeMark(p.block, p.index);
    else
      TaperAfterMark(p.block, p.index);
    begins = !begins;
  }
}

void analyzeLargeChain(TraceChain* chain, WidthHistogram& histogram, int32_t widthMax) {
  const int32_t vs = chain->start->value, ve = chain->end->value;
  // In 32 bits: two huge end values must not wrap into a small sum.
  if (chain->code == nullptr || vs + ve >= traceChainLength(chain)) {
    setClass(chain, TRACE_CLASS_THICK);
    return;
  }
  ChainState s{chain, CodePos{chain->code, 0}};
  histogram.count(s.first);
  setClass(chain, TRACE_CLASS_THICK_FIRST);
  const WidthBin dominant = histogram.dominant();
  const int32_t d = dominant.width;
  if (dominant.count < kMinDominantCount || d > widthMax / 2 ||
      histogram.countWithin(std::max(d - 2, 0), d + 1) / 2 < d) {
    setClass(chain, TRACE_CLASS_THICK);
    return;
  }
  findStrokes(s, std::max(d - 2, 0), d + 1);
  if (chain->start->degree != 2) {
    if (chain->start->degree != 1) startZone(s, vs);
    if (chain->end->degree != 1) endZone(s, ve);
  }
  if (s.cls() == TRACE_CLASS_THICK_FIRST && s.marks == 0) {
    setClass(chain, TRACE_CLASS_THICK);
    return;
  }
  taperAtMarks(s);
}

}  // namespace

VrTrace* VrAnalyzer(VrTrace* trace, const vrRecogParam* param) {
  if (trace == nullptr || param == nullptr) return nullptr;
  if (trace->chains == nullptr) return trace;
  const int32_t w = trace->right - trace->left, h = trace->bottom - trace->top;
  const int32_t p = param->smallMax;
  if (w < p && h < p) {
    for (TraceChain* c = trace->chains; c != nullptr; c = c->next)
      setClass(c, TRACE_CLASS_STROKE_FIRST);
    return trace;
  }
  if (w < kLargeSide && h < kLargeSide) {
    for (TraceChain* c = trace->chains; c != nullptr; c = c->next) {
      const bool thin = c->start->value < 10 * c->steps && c->end->value < 10 * c->steps;
      setClass(c, thin ? TRACE_CLASS_STROKE_FIRST : TRACE_CLASS_THICK);
    }
    return trace;
  }
  WidthHistogram histogram;
  if (!histogram.ready()) {
    vrLogError(kSource, 96, VR_LEVEL_FATAL, VR_ERR_NOMEM, "VrAnalyzer - Insufficient memory",
               nullptr, 0);
    return nullptr;
  }
  for (TraceChain* c = trace->chains; c != nullptr; c = c->next)
    analyzeLargeChain(c, histogram, param->lineWidthMax);
  return trace;
}

void TaperBeforeMark(ChainCodeBlock* block, int index) {
  const CodePos at{block, index};
  const int32_t a = at.value();
  int32_t widest = 0;
  for (CodePos q = at; q.prev();) {
    widest = std::max(widest, q.value());
    if (q.negative()) break;
  }
  CodePos p = at;
  int32_t sum = 0;
  for (;;) {
    sum += p.stepLength();
    if (!p.prev() || p.negative() || p.value() == widest || sum > a) return;
    setTaperMark(p);
  }
}

// The walk always meets the part's widest value before the next mark or the
// code's end, since that value lies within the stretch it walks.
void TaperAfterMark(ChainCodeBlock* block, int index) {
  const CodePos at{block, index};
  const int32_t b = at.value();
  CodePos before = at;
  const int32_t a = before.prev() ? before.value() : b;
  int32_t widest = b;
  for (CodePos q = at; q.advance() && !q.negative();) widest = std::max(widest, q.value());
  if (b == widest) return;
  setTaperMark(at);
  CodePos p = at;
  int32_t sum = 0;
  while (p.advance() && !p.negative()) {
    sum += p.stepLength();
    if (p.value() == widest || sum > a) return;
    setTaperMark(p);
  }
}
