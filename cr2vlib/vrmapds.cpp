// MAP desegmentation entries: which joining passes run, with which limits, in
// which order, object by object or over the whole database, and the checks
// and marks around them.
#include "cr2vlib/vrmapds.h"

#include <memory>

#include "cr2vlib/vrblobmerge.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrlinejoin.h"
#include "cr2vlib/vrmapjunc.h"
#include "cr2vlib/vrobjalone.h"
#include "cr2vlib/vrownclean.h"
#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstruct.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrmapds";
constexpr uint16_t kLines = 1u << VR_LINE;
constexpr uint16_t kLinesAndCurves = 18;        // types 1, 4
constexpr uint16_t kPolylineCandidates = 562;   // types 1, 4, 5, 9
constexpr uint16_t kPolylinePieces = 50;        // types 1, 4, 5
constexpr uint16_t kSpatialPolylineTypes = 530; // types 1, 4, 9
constexpr uint16_t kLinesAndFlatArcs = 6;       // types 1, 2
constexpr int32_t kPolylineGap = 10;
constexpr int32_t kLineGap = 100;

bool isMap(const vrRecogParam* param, long line, const char* message) {
  if (param != nullptr && param->type == VR_MAP) return true;
  vrLogError(kSource, line, VR_LEVEL_FATAL, VR_ERR_INVALID, message, nullptr, 0);
  return false;
}

void warn(long line, const char* message) {
  vrLogError(kSource, line, VR_LEVEL_WARNING, VR_ERR_INVALID, message, nullptr, 0);
}

// The parameter's widths as the byte list of the snap table.
void loadSnapWidths(const vrRecogParam* param) {
  uint8_t bytes[10];
  int n = 0;
  for (; n < 9 && param->lineWidths[n] != 0xFFFF; ++n) bytes[n] = uint8_t(param->lineWidths[n]);
  bytes[n] = 255;
  Set_snap_widths(bytes);
}

// Clears the four-way partners once the passes that follow them are done,
// so that no record keeps a pointer to one released later.
void clearPartners() {
  V_Select_records(kPolylinePieces, 0);
  while (vrRecord* r = V_Next_record())
    for (int atStart : {1, 0})
      if (vrRecord** slot = Partner_slot(r, atStart)) *slot = nullptr;
  V_End_selection();
}

void topoBody() {
  Set_fit_tolerance(256);
  Deseg_lines(VR_LINE, kLines, 0, 10, 3, 1);
  Set_fit_tolerance(256);
  Deseg_lines(VR_LINE, kLines, 0, 2, 1, 1);
  V_Reset_flags(kLines);
  Merge_adjacent_blobs();
  Clean_joined_records();
}

void polylineBody(const vrRecogParam* param) {
  loadSnapWidths(param);
  Collapse_crossing_bridges(kLinesAndCurves, VR_ANGLE_30, VR_ANGLE_20);
  Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, VR_CURVE, kLinesAndCurves);
  Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, VR_LINE, kLinesAndCurves);
  for (uint16_t seed : {VR_POLYLINE, VR_CURVE, VR_JOINED_LINE, VR_LINE})
    Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, seed, kPolylineCandidates);
  // A ring closed through a band it shares leaves the other curve's two arms
  // alone at the band's end: chained once more, they meet.
  if (Close_chains_on_shared_bands() > 0)
    Deseg_polylines(0, 3, VR_ANGLE_30, VR_ANGLE_20, VR_POLYLINE, kPolylineCandidates);
  V_Reset_flags(kPolylinePieces);
  clearPartners();
}

// A spatial pass over the whole database: a new object at the head of the
// list takes the records made, the MAP quadtree is current while it runs,
// and the object goes again when it stayed empty. The tree and the current
// object are given back also when a fatal report ends the pass.
class SpatialScope {
 public:
  explicit SpatialScope(vrDatabase* database) : db(database), previous(V_Get_current_object()) {
    V_Set_root(db->objects);
    if (V_Create_object() == nullptr) return;
    db->objects = V_Get_root()->next;
    V_Set_current_object(db->objects);
    tree.reset(Build_map_quadtree(db->x0, db->y0, db->x1, db->y1));
    Set_read_tree(tree.get());
  }
  ~SpatialScope() {
    Close_locational_read();
    Set_read_tree(nullptr);
    V_Set_current_object(previous);
  }
  bool ready() const { return db->objects != nullptr && V_Get_current_object() == db->objects; }
  // The normal end: the tree freed, the new object dropped when empty.
  void finish() {
    Close_locational_read();
    Set_read_tree(nullptr);
    tree.reset();
    if (vrVrObjectEmpty(db->objects)) vrRemoveFirstObject(db);
    V_Set_root(db->objects);
  }
  SpatialScope(const SpatialScope&) = delete;
  SpatialScope& operator=(const SpatialScope&) = delete;

 private:
  vrDatabase* db;
  vrRecord* previous;
  std::unique_ptr<vrQuadtree, void (*)(vrQuadtree*)> tree{nullptr, Free_quadtree};
};

}  // namespace

void VrMapTopoDesegObject(vrRecord* object, vrRecogParam* param) {
  if (!isMap(param, 85, "VR - VrMapTopoDesegObject: Recognition parameter structure not of MAP type"))
    return;
  vrObjectAlone alone(object);
  topoBody();
}

vrDatabase* VrMapTopoDeseg(vrDatabase* db, vrRecogParam* param) {
  if (!isMap(param, 180, "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type"))
    return db;
  if (db->mapTopoVecDone) warn(185, "VR - VrMapTopoDeseg: DesegVec set when DesegVec already done");
  db->mapTopoVecDone = 1;
  V_Set_root(db->objects);
  for (vrRecord* object = db->objects; object != nullptr; object = object->next)
    VrMapTopoDesegObject(object, param);
  V_Set_root(db->objects);
  return db;
}

void VrMapTopoDesegObject2(vrRecord* object, vrRecogParam* param) {
  if (!isMap(param, 254, "VR - VrMapTopoDesegObject: Recognition parameter structure not of MAP type"))
    return;
  vrObjectAlone alone(object);
  polylineBody(param);
}

vrDatabase* VrMapBasic(vrDatabase* db, vrRecogParam* param) {
  if (!isMap(param, 375, "VR - VrMapBasic: vrRecogParam structure not of MAP type")) return db;
  if (db->mapPolylinesDone)
    warn(380, "VR - VrMapTopoDesegPolyline: Attempting to deseg polylines when already done");
  db->mapPolylinesDone = 1;
  if (db->objects == nullptr) return db;
  V_Set_root(db->objects);
  for (vrRecord* object = db->objects; object != nullptr; object = object->next)
    VrMapTopoDesegObject2(object, param);
  V_Set_root(db->objects);
  return db;
}

vrDatabase* vrMapSpatialDesegPolyline(vrDatabase* db, vrRecogParam* param) {
  if (!isMap(param, 437, "VR - vrMapSpatialDesegPolyline: vrRecogParam structure not of MAP type"))
    return db;
  db->mapSpatialPolylinesDone = 1;
  vrFinishDeseg(db);
  SpatialScope scope(db);
  if (!scope.ready()) return db;
  loadSnapWidths(param);
  for (uint16_t seed : {VR_POLYLINE, VR_CURVE, VR_LINE})
    Deseg_polylines(kPolylineGap, 50, VR_ANGLE_100, VR_ANGLE_20, seed, kSpatialPolylineTypes);
  V_Reset_flags(kSpatialPolylineTypes);
  scope.finish();
  return db;
}

vrDatabase* VrMapTopoDeseg2(vrDatabase* db, vrRecogParam* param) {
  if (!isMap(param, 561, "VR - VrMapTopoDeseg: Recognition parameter structure not of MAP type"))
    return db;
  db->mapTopoDeseg2Done = 1;
  VrMapBasic(db, param);
  vrFinishDeseg(db);
  return vrMapSpatialDesegPolyline(db, param);
}

vrDatabase* VrMapSpatialDeseg(vrDatabase* db, vrRecogParam* param) {
  if (!isMap(param, 614, "VR - VrMapSpatialDeseg: Recognition parameter structure not of MAP type"))
    return db;
  db->mapSpatialDone = 1;
  vrFinishDeseg(db);
  SpatialScope scope(db);
  if (!scope.ready()) return db;
  Set_fit_tolerance(0);
  Deseg_lines(VR_LINE, kLinesAndFlatArcs, kLineGap, 100, 10, 0);
  V_Reset_flags(kLines);
  scope.finish();
  return db;
}
