// DXF files of a large drawing: 100,000 entities (lines, circles, arcs,
// light polylines, texts on ten layers) and one image entity the size of an
// A0 sheet scanned at 400 dpi. Loaded and saved by ours, by ezdxf and by
// dxflib alone, each as a child process under GNU time so that the peak
// resident size is the operation's own; the time is measured inside the
// child around the operation only (no process start, no Python import).
//
// dxflib reads through callbacks and keeps nothing, and writes what it is
// handed without handles, owners or dictionaries, so its rows are the floor
// of parsing and formatting, not a drawing database.
#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include "bench/spawn.h"
#include "host/db/block.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"
#include "host/dxf/dxf.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace host;
namespace fs = std::filesystem;

// The entity kind follows i % 20, so of 100,000 entities 40,000 are lines, 20,000 circles, 15,000
// arcs, 15,000 polylines and 10,000 texts. The image comes on top of this count.
constexpr int kEntities = 100000;

// Uses TMPDIR if set, else /tmp. The directory may already exist, so every caller can ask for it
// again.
fs::path scratch() {
  const char *t = std::getenv("TMPDIR");
  fs::path p = fs::path(t ? t : "/tmp") / "korvane_bench_dxf";
  fs::create_directories(p);
  return p;
}

// The seed is fixed, so each run of the same binary measures the same drawing. Adding or
// reordering a draw from the generator changes every entity after it.
std::unique_ptr<Database> bigDrawing() {
  auto db = std::make_unique<Database>();
  // Built like a file is read: no undo steps.
  db->setUndoRecording(false);
  for (int i = 0; i < 10; ++i) {
    auto layer = std::make_unique<LayerRecord>("LAYER" + std::to_string(i));
    layer->color = 1 + i;
    db->addRecord(TableKind::Layer, std::move(layer));
  }
  std::mt19937 random(41);
  std::uniform_real_distribution<double> coord(0, 1189), small(1, 50), angle(0, 6.28);
  for (int i = 0; i < kEntities; ++i) {
    // Braces evaluate left to right, so x is drawn before y. A call with parentheses would leave
    // that order open.
    const Point3d p{coord(random), coord(random), 0};
    EntityData data;
    switch (i % 20) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
      data = LineData{p, {coord(random), coord(random), 0}};
      break;
    case 8: case 9: case 10: case 11:
      data = CircleData{p, small(random)};
      break;
    case 12: case 13: case 14:
      data = ArcData{p, small(random), angle(random), angle(random)};
      break;
    case 15: case 16: case 17: {
      LwPolylineData lw;
      // Five vertices in a zigzag: x moves by 0, 3, 6, 9, 12 and y by 0, 4, 0, 4, 0, which makes
      // each segment 5 long.
      for (int k = 0; k < 5; ++k) lw.vertices.push_back({p.x + k * 3, p.y + (k % 2) * 4, 0, 0, 0});
      data = lw;
      break;
    }
    default: {
      TextData t;
      t.position = t.alignmentPoint = p;
      t.height = 2.5;
      t.text = "Room " + std::to_string(i);
      data = t;
    }
    }
    auto e = std::make_unique<Entity>(data);
    // Layers go by i % 10 and kinds by i % 20, so the two are tied: the texts (18 and 19) are
    // found on LAYER8 and LAYER9 only.
    e->setLayer("LAYER" + std::to_string(i % 10));
    db->appendEntity(std::move(e));
  }
  // An A0 sheet at 400 dpi, one pixel 25.4/400 mm.
  auto def = std::make_unique<ImageDef>();
  def->sourceFile = "sheet_a0.tif";
  def->widthPx = 13244;
  def->heightPx = 18728;
  // The pixel size in centimetres, to match the unit below: 25.4 / 400 = 0.0635 mm, or 0.00635 cm.
  def->resolutionX = def->resolutionY = 25.4 / 400 / 10;
  def->resolutionUnits = ResolutionUnit::Centimetre;
  ObjectId defId;
  db->addImageDef(std::move(def), "sheet_a0", &defId);
  ImageData im;
  // u and v are the steps of one pixel in drawing units, here millimetres: 13,244 x 0.0635 is
  // about 841 and 18,728 x 0.0635 about 1,189.
  im.u = {25.4 / 400, 0, 0};
  im.v = {0, 25.4 / 400, 0};
  im.width = 13244;
  im.height = 18728;
  auto e = std::make_unique<Entity>(EntityData{im});
  ObjectId imageId;
  // The image is appended last because dxflibWrite finishes its file at the first image it meets;
  // entities behind it would be left out there.
  db->appendEntity(std::move(e), {}, &imageId);
  db->linkImage(imageId, defId);
  return db;
}

// Written once per process, on the first call, replacing what an earlier run left. A failed save
// is only printed and the path is still returned; the failure then shows up in the children that
// read it.
const fs::path &bigFile() {
  static const fs::path path = [] {
    const fs::path p = scratch() / "big.dxf";
    std::string error;
    if (!dxf::saveDxfFile(*bigDrawing(), p.string(), &error)) std::fprintf(stderr, "%s\n", error.c_str());
    return p;
  }();
  return path;
}

// ezdxf's side, written out at start: the operation's seconds to argv[3].
constexpr const char *kEzdxf = R"PY(
import sys, time, ezdxf
what, path, timing = sys.argv[1], sys.argv[2], sys.argv[3]
t = time.perf_counter()
doc = ezdxf.readfile(path)
read = time.perf_counter() - t
if what == "write":
    t = time.perf_counter()
    doc.saveas(path + ".ezdxf.dxf")
    open(timing, "w").write(str(time.perf_counter() - t))
else:
    open(timing, "w").write(str(read))
)PY";

// Overrides none of the adapter's empty callbacks, so what dxflib parses is dropped at once.
class Quiet : public DL_CreationAdapter {};

// A drawing read by ours, written through dxflib's writer.
void dxflibWrite(const Database &db, const std::string &path) {
  DL_Dxf dxf;
  DL_WriterA *w = dxf.out(path.c_str(), DL_Codes::AC1015);
  dxf.writeHeader(*w);
  w->sectionEnd();
  w->sectionTables();
  dxf.writeVPort(*w);
  auto *layers = dynamic_cast<const SymbolTable *>(db.peek(db.tableId(TableKind::Layer)));
  // The table's header carries the number of layers, so the count goes out before the records.
  w->tableLayers(static_cast<int>(layers->records().size()));
  for (ObjectId id : layers->records()) {
    auto *l = dynamic_cast<const LayerRecord *>(db.peek(id));
    dxf.writeLayer(*w, DL_LayerData(l->name(), 0), DL_Attributes("", l->color, 0, "CONTINUOUS", 1.0));
  }
  w->tableEnd();
  w->sectionEnd();
  w->sectionEntities();
  auto *ms = dynamic_cast<const BlockRecord *>(db.peek(db.modelSpaceId()));
  for (ObjectId id : ms->entities()) {
    auto *e = dynamic_cast<const Entity *>(db.peek(id));
    const DL_Attributes a(e->layer(), 256, 0, "BYLAYER", 1.0);
    const EntityData &d = e->data();
    if (auto *l = std::get_if<LineData>(&d)) {
      dxf.writeLine(*w, DL_LineData(l->start.x, l->start.y, 0, l->end.x, l->end.y, 0), a);
    } else if (auto *c = std::get_if<CircleData>(&d)) {
      dxf.writeCircle(*w, DL_CircleData(c->center.x, c->center.y, 0, c->radius), a);
    } else if (auto *r = std::get_if<ArcData>(&d)) {
      // The database keeps angles in radians and DXF arcs want degrees: pi / 2 becomes 90.
      dxf.writeArc(*w, DL_ArcData(r->center.x, r->center.y, 0, r->radius, r->startAngle * 180 / M_PI,
                                  r->endAngle * 180 / M_PI), a);
    } else if (auto *p = std::get_if<LwPolylineData>(&d)) {
      // The vertex count is written first, so exactly that many writeVertex calls must follow
      // before the end call.
      dxf.writePolyline(*w, DL_PolylineData(static_cast<int>(p->vertices.size()), 0, 0, p->closed ? 1 : 0), a);
      for (const LwPolylineVertex &v : p->vertices) dxf.writeVertex(*w, DL_VertexData(v.x, v.y, 0, v.bulge));
      dxf.writePolylineEnd(*w);
    } else if (auto *t = std::get_if<TextData>(&d)) {
      dxf.writeText(*w, DL_TextData(t->position.x, t->position.y, 0, t->position.x, t->position.y, 0, t->height,
                                    1, 0, 0, 0, t->text, "STANDARD", 0), a);
    } else if (auto *im = std::get_if<ImageData>(&d)) {
      const DL_ImageData data("", im->origin.x, im->origin.y, 0, im->u.x, im->u.y, 0, im->v.x, im->v.y, 0,
                              static_cast<int>(im->width), static_cast<int>(im->height), 50, 50, 0);
      // The image definition belongs in the objects section and must carry the handle returned
      // here. That is why this branch closes the entities, writes the objects and ends the file
      // itself.
      const unsigned long handle = dxf.writeImage(*w, data, a);
      w->sectionEnd();
      dxf.writeObjects(*w);
      dxf.writeImageDef(*w, static_cast<int>(handle), data);
      dxf.writeObjectsEnd(*w);
      w->dxfEOF();
      w->close();
      // The writer from out() belongs to this function, so both ways out close and delete it.
      delete w;
      return;
    }
  }
  // Reached only when the drawing holds no image: the same ending, with no image definition among
  // the objects.
  w->sectionEnd();
  dxf.writeObjects(*w);
  dxf.writeObjectsEnd(*w);
  w->dxfEOF();
  w->close();
  delete w;
}

// The child's work: one operation, its seconds written to `timing`.
int child(const std::string &what, const std::string &path, const std::string &timing) {
  const auto start = std::chrono::steady_clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  double elapsed = 0;
  if (what == "ours-read") {
    // The result is a temporary that dies at the end of this condition, so the measured time
    // includes releasing the database.
    if (!dxf::readDxfFile(path).db) return 1;
    elapsed = seconds();
  } else if (what == "ours-write" || what == "dxflib-write") {
    // Both writers need a loaded drawing first. The clock restarts after the read, but the peak
    // memory of the process still includes the loaded database.
    auto r = dxf::readDxfFile(path);
    if (!r.db) return 1;
    const auto t = std::chrono::steady_clock::now();
    std::string error;
    if (what == "ours-write") {
      if (!dxf::saveDxfFile(*r.db, path + ".ours.dxf", &error)) return 1;
    } else {
      dxflibWrite(*r.db, path + ".dxflib.dxf");
    }
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  } else if (what == "dxflib-read") {
    Quiet quiet;
    DL_Dxf dxf;
    if (!dxf.in(path, &quiet)) return 1;
    elapsed = seconds();
  } else {
    return 2;
  }
  std::ofstream(timing) << elapsed;
  return 0;
}

void run(benchmark::State &state, const std::vector<std::string> &command) {
  const fs::path timing = scratch() / "timing.txt", stats = scratch() / "stats.txt";
  long rss = 0;
  for (auto _ : state) {
    // Removed first, so that a child which writes nothing cannot pass off the previous child's
    // number as its own.
    fs::remove(timing);
    const benchspawn::Child c = benchspawn::run(command, stats.string());
    double seconds = 0;
    std::ifstream in(timing);
    if (!c.ok || !(in >> seconds)) {
      state.SkipWithError("the child failed");
      return;
    }
    state.SetIterationTime(seconds);
    rss = c.maxRssKb;
  }
  // From the last child run, converted from kilobytes.
  state.counters["peak_MB"] = static_cast<double>(rss) / 1024;
}

// The link is resolved here, in the parent: handed on as it is, it would name whichever process
// opens it.
std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

void Ours(benchmark::State &state, const char *what) {
  run(state, {self(), "--child", std::string("ours-") + what, bigFile().string(), (scratch() / "timing.txt").string()});
}
void Dxflib(benchmark::State &state, const char *what) {
  run(state, {self(), "--child", std::string("dxflib-") + what, bigFile().string(), (scratch() / "timing.txt").string()});
}
void Ezdxf(benchmark::State &state, const char *what) {
  // The temporary stream closes at the end of its statement, so the script is complete on disk
  // before Python starts. The arguments follow the order the script reads them in: operation,
  // path, timing file.
  const fs::path script = scratch() / "ezdxf_bench.py";
  std::ofstream(script) << kEzdxf;
  run(state, {"/usr/bin/python3", script.string(), what, bigFile().string(), (scratch() / "timing.txt").string()});
}

BENCHMARK_CAPTURE(Ours, read, "read")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Ezdxf, read, "read")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Dxflib, read, "read")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// The writers save under big.dxf plus a suffix of their own, so the shared input stays unchanged
// for the rows that follow.
BENCHMARK_CAPTURE(Ours, write, "write")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Ezdxf, write, "write")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Dxflib, write, "write")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  // Child mode must be settled before anything else: going on to bigFile() would rebuild the
  // drawing inside the child, rewrite its input and raise its peak memory.
  if (argc == 5 && std::string(argv[1]) == "--child") return child(argv[2], argv[3], argv[4]);
  benchmark::Initialize(&argc, argv);
  // Made up front, so the drawing is on disk before the first benchmark starts.
  bigFile();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
