// ezdxf as the oracle: every file we write passes its audit and it reads back
// the same entities (kind, layer, colour, key point), layers and image links;
// a file ezdxf writes with every entity kind we model reads into ours with
// the same listing and no entity left out.
#include "host/dxf/dxf.h"
#include "host/dxf/tests/sampledrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace host;

// Joins the call operators of several lambdas in one object, so that std::visit picks the lambda
// by the type held in the variant.
template <class... F> struct Overload : F... {
  using F::operator()...;
};
template <class... F> Overload(F...) -> Overload<F...>;

// Picks the one point that stands for an entity in the listing. It has to be the point the Python
// side prints for that kind, since the lists are compared as text. There is no catch-all lambda,
// so a new alternative of EntityVariant has to be given its own.
Point3d keyPoint(const EntityData &data) {
  return std::visit(Overload{
                        [](const PointData &d) { return d.position; },
                        [](const LineData &d) { return d.start; },
                        [](const RayData &d) { return d.base; },
                        [](const XlineData &d) { return d.base; },
                        [](const ArcData &d) { return d.center; },
                        [](const CircleData &d) { return d.center; },
                        [](const EllipseData &d) { return d.center; },
                        [](const SplineData &d) {
                          // A spline given by fit points alone has no control points; at() throws
                          // if it has neither, which fails the test.
                          return d.controlPoints.empty() ? d.fitPoints.at(0) : d.controlPoints[0];
                        },
                        [](const SolidData &d) { return d.corners[0]; },
                        [](const TraceData &d) { return d.corners[0]; },
                        [](const TextData &d) { return d.position; },
                        [](const MTextData &d) { return d.location; },
                        [](const AttributeDefinitionData &d) { return d.text.position; },
                        [](const AttributeData &d) { return d.text.position; },
                        [](const BlockReferenceData &d) { return d.position; },
                        [](const Polyline2dData &d) { return d.vertices.at(0).position; },
                        [](const LwPolylineData &d) { return Point3d{d.vertices.at(0).x, d.vertices.at(0).y, 0}; },
                        [](const HatchData &d) {
                          // Just the first path counts: its first polyline vertex or, for a path
                          // of edges, a point of its first edge.
                          const HatchPath &p = d.paths.at(0);
                          if (!p.polyline.empty()) return Point3d{p.polyline[0].x, p.polyline[0].y, 0};
                          return std::visit([](const auto &e) -> Point3d {
                            // Chosen at compile time by whether the edge type has a start member;
                            // an edge type without one gives its centre.
                            if constexpr (requires { e.start; }) return e.start;
                            else return e.center;
                          }, p.edges.at(0));
                        },
                        [](const LeaderData &d) { return d.vertices.at(0); },
                        [](const ShapeData &d) { return d.position; },
                        [](const ToleranceData &d) { return d.position; },
                        [](const DimensionData &d) { return d.definitionPoint; },
                        [](const ImageData &d) { return d.origin; },
                    },
                    static_cast<const EntityVariant &>(data));
}

// Six decimals on both sides make the coordinates comparable as text, with 0.5 as 0.500000. Minus
// zero prints as -0.000000 and so doesn't match zero.
std::string fixed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// Our database in the listing form of ezdxf_peer.py.
std::vector<std::string> listing(const Database &db) {
  std::vector<std::string> out;
  auto *layers = dynamic_cast<const SymbolTable *>(db.peek(db.tableId(TableKind::Layer)));
  for (ObjectId id : layers->records()) out.push_back("layer " + dynamic_cast<const LayerRecord *>(db.peek(id))->name());
  auto *blocks = dynamic_cast<const SymbolTable *>(db.peek(db.tableId(TableKind::Block)));
  std::vector<std::string> images;
  for (ObjectId b : blocks->records()) {
    auto *rec = dynamic_cast<const BlockRecord *>(db.peek(b));
    if (b == db.paperSpaceId()) continue;
    for (ObjectId e : rec->entities()) {
      auto *ent = dynamic_cast<const Entity *>(db.peek(e));
      const Point3d p = keyPoint(ent->data());
      out.push_back("entity " + rec->name() + " " + ent->kindName() + " " + ent->layer() + " " +
                    std::to_string(ent->colorIndex()) + " " + fixed(p.x) + " " + fixed(p.y));
      if (auto *im = std::get_if<ImageData>(&ent->data()); im && b == db.modelSpaceId())
        images.push_back("image " + fixed(im->origin.x) + " " + fixed(im->origin.y) + " " +
                         dynamic_cast<const ImageDef *>(db.peek(im->definition))->sourceFile);
    }
  }
  out.insert(out.end(), images.begin(), images.end());
  return out;
}

// Runs the peer script with a command and a file, and returns what it prints, one string a line.
// The exit status is dropped when the pipe closes, so the callers take an empty list as the sign
// of failure.
std::vector<std::string> runPeer(const std::string &command, const std::string &file) {
  const std::string line = "/usr/bin/python3 " + std::string(KORVANE_SOURCE_DIR) +
                           "/host/dxf/tests/peers/ezdxf_peer.py " + command + " '" + file + "'";
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(line.c_str(), "r"), pclose);
  std::vector<std::string> out;
  if (!pipe) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, pipe.get())) {
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
  return out;
}

std::string tempPath(const char *name) { return std::string(KORVANE_TEST_TMP) + "/" + name; }

// A set, so the order in which the two sides list their layers doesn't matter.
std::set<std::string> layersOf(const std::vector<std::string> &lines) {
  std::set<std::string> out;
  for (const std::string &l : lines)
    if (l.starts_with("layer ")) out.insert(l);
  return out;
}
// With an empty block name this keeps everything but layers, image lines included; with a name,
// just the entity lines of that block.
std::vector<std::string> withoutLayers(const std::vector<std::string> &lines, const std::string &block) {
  std::vector<std::string> out;
  for (const std::string &l : lines)
    if (!l.starts_with("layer ") && (block.empty() || l.starts_with("entity " + block + " "))) out.push_back(l);
  return out;
}

TEST(DxfEzdxfPeer, OurFilePassesTheAuditAndReadsBackTheSame) {
  auto db = dxftest::sampleDrawing();
  const std::string path = tempPath("dxf_peer_ours.dxf");
  std::string error;
  ASSERT_TRUE(dxf::saveDxfFile(*db, path, &error)) << error;
  const std::vector<std::string> theirs = runPeer("check", path);
  ASSERT_FALSE(theirs.empty());
  for (const std::string &l : theirs) EXPECT_FALSE(l.starts_with("error ") || l.starts_with("fix ")) << l;
  const std::vector<std::string> ours = listing(*db);
  // ezdxf adds the layer of definition points when a drawing has none.
  std::set<std::string> theirLayers = layersOf(theirs);
  // Erasing does nothing when the layer is absent. The sample must have no such layer itself, or
  // the comparison below would fail.
  theirLayers.erase("layer Defpoints");
  EXPECT_EQ(theirLayers, layersOf(ours));
  EXPECT_EQ(withoutLayers(theirs, ""), withoutLayers(ours, ""));
}

TEST(DxfEzdxfPeer, TheirFileWithEveryKindReadsWholeIntoOurs) {
  const std::string path = tempPath("dxf_peer_theirs.dxf");
  const std::vector<std::string> theirs = runPeer("write", path);
  ASSERT_FALSE(theirs.empty());
  dxf::ReadResult r = dxf::readDxfFile(path);
  ASSERT_TRUE(r.db) << r.error;
  // Only objects we do not model (materials, styles of multi-lines ...) may be left out.
  for (const std::string &w : r.warnings) EXPECT_NE(w.find(" object"), std::string::npos) << w;
  EXPECT_EQ(layersOf(listing(*r.db)), layersOf(theirs));
  const std::vector<std::string> ours = listing(*r.db);
  EXPECT_EQ(withoutLayers(ours, ""), withoutLayers(theirs, ""));
  // Every kind we model is in their file.
  std::set<std::string> kinds;
  for (const std::string &l : theirs)
    if (l.starts_with("entity ")) kinds.insert(l.substr(0, l.find(' ', l.find(' ', 7) + 1)));
  EXPECT_GE(kinds.size(), 22u);
}

} // namespace
