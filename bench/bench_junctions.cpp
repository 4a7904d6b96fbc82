// Junction processing as a share of the whole CAD conversion of the common A0
// drawing at 400 dpi: the stages run in the front end's order, the junction
// steps (owner reduction, conversion to 1/1024 pixel, junction resolution)
// timed apart from the grabbing, per-object chain, short-link merge and
// desegmentation before them.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/pages.h"
#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncproc.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrcadds.h"
#include "cr2vlib/vrr2v.h"
#include "cr2vlib/vrstruct.h"
#include "korvane/rastheap.h"
#include "korvane/rowaccess.h"

namespace {

TPicture* a0Picture() {
  static TPicture* picture = [] {
    const benchpages::Page page = benchpages::drawingA0();
    TPicture* p = AllocTPicture(page.rows, page.columns);
    for (uint32_t y = 0; y < page.rows; ++y) PutSlineTPicture(p, y, page.runs[y].data(), 1);
    p->rowDPI = p->columnDPI = 400;
    return p;
  }();
  return picture;
}

void BM_JunctionShareA0(benchmark::State& state) {
  TPicture* picture = a0Picture();
  rastHeap = AllocNamedHeap(0, "bench");
  using Clock = std::chrono::steady_clock;
  double junctionSeconds = 0, wholeSeconds = 0;
  for (auto _ : state) {
    VYR_initOGMMPool();
    const auto start = Clock::now();
    vrRecogParam* param = vrCreateVrRecogParam(VR_CAD);
    param->dpi = 400;
    param->noiseMin = 0;
    param->noiseMax = 4;
    param->lineWidthMax = 64;
    Set_coordinate_unit(1);
    vrDatabasePair* pair = vrCadR2vImage(picture, param, nullptr);
    vrDatabase* db = pair->large;
    vrMergeShortLinks(db);
    VrCadTopoDeseg(db, param);
    VrCadSpatialDeseg(db, param);
    V_Set_root(db->objects);
    V_Set_current_object(db->objects);
    const auto junctionsStart = Clock::now();
    keep_single_owners();
    convert_db_to_extended();
    resolve_junctions();
    const auto end = Clock::now();
    const double junctions = std::chrono::duration<double>(end - junctionsStart).count();
    junctionSeconds += junctions;
    wholeSeconds += std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(junctions);
    vrFreeVrDatabasePair(pair);
    vrFreeVrRecogParam(param);
    ogmmDestroy();
  }
  state.counters["whole_ms"] = 1000 * wholeSeconds / double(state.iterations());
  state.counters["share"] = junctionSeconds / wholeSeconds;
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
}

}  // namespace

BENCHMARK(BM_JunctionShareA0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
