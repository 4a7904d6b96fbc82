// Selection on an A0 drawing at 400 dpi: the time one pick takes (segment,
// line, circle, arc) for interactive use, and labelling the objects of the
// whole page against leptonica's pixConnComp (8-connected, boxes only) on the
// same picture in the same run, on that drawing and on the shared dense page.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cmath>
#include <vector>

#include "bench/a0_drawing.h"
#include "bench/pages.h"
#include "primitives/circles.h"
#include "primitives/fill.h"
#include "primitives/lines.h"
#include "primitives/objlabel.h"
#include "primitives/selection.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"
#include "korvane/tpicture.h"

namespace {

using benchdrawing::kColumns;
using benchdrawing::kRows;

// Holds the global rastHeap for the length of one benchmark. The destructor frees the heap and
// nulls the global, so anything taken from it has to be released first. Only one may be alive at a
// time, since a second would overwrite the pointer.
struct ScratchHeap {
  ScratchHeap() { rastHeap = AllocNamedHeap(0, "bench"); }
  ~ScratchHeap() {
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
};

// Known figures drawn over the common drawing, to be picked.
struct Figure {
  int32_t x1, y1, x2, y2, width;
};
// The entries are picked by index, and the pick benchmarks below pass the number of entries as a
// literal (5 here, 3 for the circles), so a figure added here also needs that count raised.
constexpr Figure kLines[] = {
    {1000, 2000, 9000, 2000, 5},    {2000, 3000, 2000, 12000, 3}, {3000, 14000, 11000, 17000, 7},
    {12000, 1000, 10500, 9000, 4},  {500, 16000, 6000, 16300, 2},
};
struct Circle {
  int32_t cx, cy, r, width;
};
constexpr Circle kCircles[] = {{6000, 8000, 900, 5}, {9000, 12000, 150, 3}, {4000, 5000, 2000, 7}};

// Builds the page in layers: the common drawing row by row, then the figures, then the text. The
// caller owns the result.
TPicture* selectionDrawing() {
  TPicture* p = AllocTPicture(kRows, kColumns);
  const auto& rows = benchdrawing::drawing();
  for (uint32_t r = 0; r < kRows; ++r) PutSlineTPicture(p, r, rows[r].data(), 1);
  for (const Figure& f : kLines) DrawFatLineTPicture(p, f.x1, f.y1, f.x2, f.y2, f.width, 1);
  for (const Circle& c : kCircles) DrawCircleTPicture(p, c.cx, c.cy, c.r, c.width, 1);
  // Text: lines of character-sized blobs (12 x 18 pixels, some touching).
  for (int32_t line = 0; line < 120; ++line) {
    const int32_t y = 300 + line * 150;
    for (int32_t x = 400 + (line % 7) * 40; x + 14 < int32_t(kColumns); x += 19 + (x / 7) % 5)
      if ((x / 19 + line) % 9 != 0) FillRectangleTPicture(p, x, y + (x % 3), x + 11, y + 17, 1);
  }
  p->columnDPI = p->rowDPI = 400;
  return p;
}

const TPicture* page() {
  // Built on the first call and then shared by the benchmarks, so whoever uses it must leave the
  // picture unchanged.
  static TPicture* p = selectionDrawing();
  return p;
}

// The page to label: argument 0 the drawing with the figures, 1 the dense page.
const TPicture* labelPage(benchmark::State& state) {
  // Also sets the label shown in the report, so both labelling benchmarks name their page alike.
  if (state.range(0) == 0) {
    state.SetLabel("A0 drawing with figures");
    return page();
  }
  state.SetLabel(benchpages::sharedA0Name(1));
  // The lambda runs only when the dense page is first asked for; later calls get the same picture.
  static TPicture* dense = [] {
    const benchpages::Page& d = benchpages::sharedA0(1);
    TPicture* p = AllocTPicture(d.rows, d.columns);
    for (uint32_t r = 0; r < d.rows; ++r) PutSlineTPicture(p, r, d.runs[r].data(), 1);
    p->columnDPI = p->rowDPI = 400;
    return p;
  }();
  return dense;
}

// Copies the picture run by run into a 1 bit leptonica image, so that both sides label the same
// pixels. The caller destroys the result.
PIX* leptonicaPage(const TPicture* p) {
  PIX* pix = pixCreate(int(kColumns), int(kRows), 1);
  // A row of alternating pixels is the worst case: kColumns / 2 runs of two values each fill
  // kColumns entries, and the 8 spare ones take the end mark.
  std::vector<int32_t> runs(kColumns + 8);
  for (uint32_t r = 0; r < kRows; ++r) {
    GetSlineTPicture(p, r, runs.data(), 0, kColumns - 1, nullptr);
    // A run is a start column and the column after its end, so 100, 112 sets 12 pixels; a start of
    // -1 ends the row.
    for (const int32_t* run = runs.data(); run[0] != -1; run += 2)
      pixRasterop(pix, run[0], int(r), run[1] - run[0], 1, PIX_SET, nullptr, 0, 0);
  }
  return pix;
}

// One pick per iteration, cycling through the figures; the selection is
// cleared outside the timing.
template <class Pick>
void runPicks(benchmark::State& state, int count, Pick pick) {
  // Declared first so that it is destroyed last, after the selection has been freed below.
  ScratchHeap heap;
  TPicture* source = const_cast<TPicture*>(page());
  TPicture* selection = AllocRegisterTPicture(source);
  int i = 0, selected = 0;
  for (auto _ : state) {
    // The sum of what the picks return becomes an average per pick in the counter, which shows
    // whether the picks found anything.
    selected += pick(source, selection, i % count);
    ++i;
    state.PauseTiming();
    ClearTPicture(selection);
    state.ResumeTiming();
  }
  state.counters["selected"] = double(selected) / double(i);
  FreeTPicture(selection);
}

void BM_PickSegment(benchmark::State& state) {
  runPicks(state, 5, [](TPicture* s, TPicture* sel, int k) {
    const Figure& f = kLines[k];
    // The point is set a little off the middle of the line: the vertical line at x = 2000 is
    // picked at (2003, 7502), three columns from its centre.
    const int32_t px = (f.x1 + f.x2) / 2 + 3, py = (f.y1 + f.y2) / 2 + 2;
    return SelectSegmentTPicture(s, sel, 0, 0, int32_t(kColumns) - 1, int32_t(kRows) - 1, px, py);
  });
}

void BM_PickLine(benchmark::State& state) {
  runPicks(state, 5, [](TPicture* s, TPicture* sel, int k) {
    const Figure& f = kLines[k];
    int32_t v[4];
    int16_t w;
    // Picks with the exact end points and width the line was drawn with; the measured values that
    // come back are dropped.
    return SelectLineTPicture(s, sel, f.x1, f.y1, f.x2, f.y2, 0, 0, f.width, &v[0], &v[1], &v[2],
                              &v[3], &w);
  });
}

void BM_PickCircle(benchmark::State& state) {
  runPicks(state, 3, [](TPicture* s, TPicture* sel, int k) {
    const Circle& c = kCircles[k];
    int32_t x, y;
    int16_t r, w;
    return SelectCircleTPicture(s, sel, c.cx, c.cy, c.r, 0, c.width, &x, &y, &r, &w);
  });
}

void BM_PickArc(benchmark::State& state) {
  runPicks(state, 3, [](TPicture* s, TPicture* sel, int k) {
    const Circle& c = kCircles[k];
    // Point on the circle at angle a, anticlockwise from the right; the sine is subtracted because
    // rows count downwards. For the first circle, 0.4 gives (6829, 7650).
    auto at = [&](double a, int32_t* x, int32_t* y) {
      *x = int32_t(std::lround(c.cx + c.r * std::cos(a)));
      *y = int32_t(std::lround(c.cy - c.r * std::sin(a)));
    };
    int32_t q[6], p[6];
    int16_t w;
    at(0.4, &q[0], &q[1]);
    at(1.4, &q[2], &q[3]);
    at(2.4, &q[4], &q[5]);
    return SelectArcTPicture(s, sel, q[0], q[1], q[2], q[3], q[4], q[5], 0, 0, c.width, &p[0],
                             &p[1], &p[2], &p[3], &p[4], &p[5], &w);
  });
}

void BM_LabelPageOurs(benchmark::State& state) {
  ScratchHeap heap;
  TPicture* source = const_cast<TPicture*>(labelPage(state));
  uint32_t objects = 0;
  for (auto _ : state) {
    // Freeing the context is part of the timed work, as destroying the boxes is on the leptonica
    // side. A null context counts as no objects.
    LabelContext* c = label_objects(source, 0, 0, int32_t(kColumns) - 1, int32_t(kRows) - 1, 1);
    objects = c ? c->objectCount : 0;
    free_label_context(c);
  }
  state.counters["objects"] = objects;
}

void BM_LabelPageLeptonica(benchmark::State& state) {
  // The conversion happens before the loop and is not timed.
  PIX* pix = leptonicaPage(labelPage(state));
  int32_t objects = 0;
  for (auto _ : state) {
    BOXA* boxa = pixConnComp(pix, nullptr, 8);
    objects = boxaGetCount(boxa);
    boxaDestroy(&boxa);
  }
  state.counters["objects"] = objects;
  pixDestroy(&pix);
}

// Speckle removal's selection over the whole page: labelling, filtering and
// writing the small objects.
void BM_SpecklesPage(benchmark::State& state) {
  ScratchHeap heap;
  TPicture* source = const_cast<TPicture*>(page());
  TPicture* selection = AllocRegisterTPicture(source);
  for (auto _ : state) {
    SelectSpecklesTPicture(source, selection, 0, 0, int32_t(kColumns) - 1, int32_t(kRows) - 1, 1,
                           20);
    // Clearing is kept out of the timing, and each pass starts from an empty selection.
    state.PauseTiming();
    ClearTPicture(selection);
    state.ResumeTiming();
  }
  FreeTPicture(selection);
}

BENCHMARK(BM_PickSegment)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PickLine)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PickCircle)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PickArc)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Repetitions come from the command line, so that rounds of both sides interleave.
BENCHMARK(BM_LabelPageOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// Arguments 0 and 1 choose the page in labelPage, and must stay the same as for our side for the
// rows to compare.
BENCHMARK(BM_LabelPageLeptonica)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecklesPage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
