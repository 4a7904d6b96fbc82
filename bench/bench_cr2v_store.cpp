// The vectorizer's record store and fits. Record creation and release, and
// selection over a database of 100,000 records, have no peer: they are timed
// alone. Deleting list heads spread over many objects shows the cost of an
// unlink that no longer searches the objects. Line and circle fits from
// moment sums are compared with a plain double-precision least-squares fit
// of the same points written here.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/regres.h"
#include "cr2vlib/vrdbase.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kObjects = 1000;

// A database of kObjects objects holding kRecords records of mixed types:
// per object, blobs joined by lines, arcs and joined lines.
vrDatabase* buildDatabase() {
  vrDatabase* db = vrCreateVrDatabaseHandle();
  int perObject = kRecords / kObjects;
  for (int k = 0; k < kObjects; ++k) {
    vrRecord* object = V_Create_record(VR_OBJECT);
    vrAddVrObject(object, db);
    V_Set_root(db->objects);
    V_Set_current_object(object);
    vrRecord* last = nullptr;
    for (int i = 0; i < perObject; ++i) {
      uint16_t type = i % 3 == 0 ? VR_BLOB : i % 3 == 1 ? VR_LINE : (i % 6 == 2 ? VR_ARC : VR_JOINED_LINE);
      vrRecord* r = V_Create_record(type);
      r->width = 10;
      if (type == VR_BLOB) {
        last = r;
      } else {
        vrLine* l = vrAsLine(r);
        l->regres = V_Create_regres();
        l->startJunction = l->endJunction = last;
        V_Add_topo_ref(last, r);
        V_Add_topo_ref(last, r);
        if (i % 5 == 0) r->flags |= VR_FLAG_MERGED;
      }
      V_Link_record(r);
    }
  }
  return db;
}

struct Memory {
  Memory() { VYR_initOGMMPool(); }
  ~Memory() { ogmmDestroy(); }
};

void BM_StoreCreateAndRelease(benchmark::State& state) {
  for (auto _ : state) {
    Memory memory;
    vrDatabase* db = buildDatabase();
    vrFreeVrDatabase(db);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StoreCreateAndRelease)->Unit(benchmark::kMillisecond);

void BM_StoreSelectDelivered(benchmark::State& state) {
  Memory memory;
  vrDatabase* db = buildDatabase();
  const uint16_t mask = uint16_t(state.range(0));
  for (auto _ : state) {
    long n = 0;
    vrSelectRecords(db, mask);
    for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) ++n;
    vrEndSelection();
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StoreSelectDelivered)->Arg(34)->Arg(0x7FFF)->Unit(benchmark::kMillisecond);

// Deletes the head of every list in every object, object by object from the
// last, with the first object current: each head is found without a search.
void BM_StoreDeleteHeads(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Memory memory;
    vrDatabase* db = buildDatabase();
    V_Set_root(db->objects);
    V_Set_current_object(db->objects);
    std::vector<vrRecord*> heads;
    for (vrRecord* o = db->objects; o != nullptr; o = o->next)
      for (int t : {VR_BLOB, VR_LINE, VR_JOINED_LINE})
        for (vrRecord* r = vrAsObject(o)->lists[t]; r != nullptr; r = r->next) heads.push_back(r);
    state.ResumeTiming();
    for (vrRecord* r : heads) V_Delete_record(r);
    state.PauseTiming();
    benchmark::DoNotOptimize(heads.data());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kRecords * 5 / 6));
}
BENCHMARK(BM_StoreDeleteHeads)->Unit(benchmark::kMillisecond);

struct Pt {
  uint16_t x, y;
};

// Seeded point sets: noisy segments and arcs of a few hundred pixels.
std::vector<std::vector<Pt>> pointSets(bool arcs) {
  std::mt19937 rng(404);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<Pt>> sets(1000);
  for (auto& set : sets) {
    double cx = 2000 + 4000 * u(rng), cy = 2000 + 4000 * u(rng), a = 6.28 * u(rng);
    double r = 100 + 900 * u(rng);
    int n = 50 + int(350 * u(rng));
    for (int i = 0; i < n; ++i) {
      double off = u(rng) - 0.5, x, y;
      if (arcs) {
        double t = a + 3.0 * i / n;
        x = cx + (r + off) * std::cos(t);
        y = cy + (r + off) * std::sin(t);
      } else {
        x = cx + i * std::cos(a) - off * std::sin(a);
        y = cy + i * std::sin(a) + off * std::cos(a);
      }
      set.push_back({uint16_t(std::lround(x)), uint16_t(std::lround(y))});
    }
  }
  return sets;
}

void BM_FitLineOurs(benchmark::State& state) {
  auto sets = pointSets(false);
  for (auto _ : state) {
    for (const auto& set : sets) {
      vrRegres acc;
      Regres_clear(&acc);
      for (Pt p : set) Regres_add_point(&acc, p.x, p.y);
      vrFitLine line;
      benchmark::DoNotOptimize(Regres_fit_line(&acc, VR_FIT_RESIDUAL, &line));
      benchmark::DoNotOptimize(line);
    }
  }
}
BENCHMARK(BM_FitLineOurs)->Unit(benchmark::kMillisecond);

void BM_FitLinePlainDouble(benchmark::State& state) {
  auto sets = pointSets(false);
  for (auto _ : state) {
    for (const auto& set : sets) {
      double n = double(set.size()), mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
      for (Pt p : set) mx += p.x, my += p.y;
      mx /= n;
      my /= n;
      for (Pt p : set) {
        double dx = p.x - mx, dy = p.y - my;
        sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
      }
      double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
      double h = std::hypot(sxx - syy, 2 * sxy);
      double result[4] = {std::cos(theta), std::sin(theta), mx, (sxx + syy - h) / (2 * n)};
      benchmark::DoNotOptimize(result);
    }
  }
}
BENCHMARK(BM_FitLinePlainDouble)->Unit(benchmark::kMillisecond);

void BM_FitCircleOurs(benchmark::State& state) {
  auto sets = pointSets(true);
  for (auto _ : state) {
    for (const auto& set : sets) {
      vrRegres acc;
      Regres_clear(&acc);
      for (Pt p : set) Regres_add_point(&acc, p.x, p.y);
      vrFitCircle circle;
      benchmark::DoNotOptimize(Regres_fit_circle(&acc, VR_FIT_RESIDUAL, &circle));
      benchmark::DoNotOptimize(circle);
    }
  }
}
BENCHMARK(BM_FitCircleOurs)->Unit(benchmark::kMillisecond);

// The same algebraic fit from the points in doubles: centred normal
// equations solved by elimination, then the mean squared radial distance.
void BM_FitCirclePlainDouble(benchmark::State& state) {
  auto sets = pointSets(true);
  for (auto _ : state) {
    for (const auto& set : sets) {
      double n = double(set.size()), mx = 0, my = 0;
      for (Pt p : set) mx += p.x, my += p.y;
      mx /= n;
      my /= n;
      double m[3][4] = {};
      for (Pt p : set) {
        double u = p.x - mx, v = p.y - my, z = u * u + v * v, row[3] = {2 * u, 2 * v, 1};
        for (int i = 0; i < 3; ++i) {
          for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
          m[i][3] += row[i] * z;
        }
      }
      for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
          double f = m[k][i] / m[i][i];
          for (int j = i; j < 4; ++j) m[k][j] -= f * m[i][j];
        }
      double s[3];
      for (int i = 2; i >= 0; --i) {
        double t = m[i][3];
        for (int j = i + 1; j < 3; ++j) t -= m[i][j] * s[j];
        s[i] = t / m[i][i];
      }
      double r = std::sqrt(s[2] + s[0] * s[0] + s[1] * s[1]), ms = 0;
      for (Pt p : set) {
        double d = std::hypot(p.x - mx - s[0], p.y - my - s[1]) - r;
        ms += d * d;
      }
      double result[4] = {s[0] + mx, s[1] + my, r, ms / n};
      benchmark::DoNotOptimize(result);
    }
  }
}
BENCHMARK(BM_FitCirclePlainDouble)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
