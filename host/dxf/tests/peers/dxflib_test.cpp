// dxflib as an independent reader of our files: the layers it finds and the
// entities it reports, by kind and layer, are those of the drawing we saved.
// It has no callbacks for shapes and tolerance frames, so those are not counted.
#include "host/dxf/dxf.h"
#include "host/dxf/tests/sampledrawing.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using namespace host;

// Kind and layer of every entity outside blocks, and the layer names.
class Counter : public DL_CreationAdapter {
public:
  std::map<std::string, int> entities;
  std::set<std::string> layers;

  // dxflib hands over the file's bytes; our names are Latin-1 there.
  void addLayer(const DL_LayerData &d) override {
    std::string utf8;
    for (unsigned char c : d.name) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    layers.insert(utf8);
  }
  void addBlock(const DL_BlockData &) override { ++inBlock_; }
  void endBlock() override { --inBlock_; }
  void addPoint(const DL_PointData &) override { count("POINT"); }
  void addLine(const DL_LineData &) override { count("LINE"); }
  void addXLine(const DL_XLineData &) override { count("XLINE"); }
  void addRay(const DL_RayData &) override { count("RAY"); }
  void addArc(const DL_ArcData &) override { count("ARC"); }
  void addCircle(const DL_CircleData &) override { count("CIRCLE"); }
  void addEllipse(const DL_EllipseData &) override { count("ELLIPSE"); }
  void addPolyline(const DL_PolylineData &) override { count("POLYLINE"); }
  void addSpline(const DL_SplineData &) override { count("SPLINE"); }
  void addInsert(const DL_InsertData &) override { count("INSERT"); }
  void addTrace(const DL_TraceData &) override { count("TRACE"); }
  void addSolid(const DL_SolidData &) override { count("SOLID"); }
  void addMText(const DL_MTextData &) override { count("MTEXT"); }
  void addText(const DL_TextData &) override { count("TEXT"); }
  void addDimAlign(const DL_DimensionData &, const DL_DimAlignedData &) override { count("DIMENSION"); }
  void addLeader(const DL_LeaderData &) override { count("LEADER"); }
  void addHatch(const DL_HatchData &) override { count("HATCH"); }
  void addImage(const DL_ImageData &) override { count("IMAGE"); }

private:
  void count(const std::string &kind) {
    if (inBlock_ == 0) ++entities[kind + " " + getAttributes().getLayer()];
  }
  int inBlock_ = 0;
};

TEST(DxfDxflibPeer, CountsOurEntitiesAndLayers) {
  auto db = dxftest::sampleDrawing();
  const std::string path = std::string(KORVANE_TEST_TMP) + "/dxf_dxflib_peer.dxf";
  std::string error;
  ASSERT_TRUE(dxf::saveDxfFile(*db, path, &error)) << error;
  Counter counter;
  DL_Dxf reader;
  ASSERT_TRUE(reader.in(path, &counter));

  std::set<std::string> layers;
  auto *table = dynamic_cast<const SymbolTable *>(db->peek(db->tableId(TableKind::Layer)));
  for (ObjectId id : table->records()) layers.insert(dynamic_cast<const LayerRecord *>(db->peek(id))->name());
  EXPECT_EQ(counter.layers, layers);

  std::map<std::string, int> ours;
  auto *ms = dynamic_cast<const BlockRecord *>(db->peek(db->modelSpaceId()));
  for (ObjectId id : ms->entities()) {
    auto *e = dynamic_cast<const Entity *>(db->peek(id));
    std::string kind = e->kindName();
    if (kind == "SHAPE" || kind == "TOLERANCE") continue;
    if (kind == "LWPOLYLINE") kind = "POLYLINE"; // one callback for both
    ++ours[kind + " " + e->layer()];
  }
  EXPECT_EQ(counter.entities, ours);
}

} // namespace
