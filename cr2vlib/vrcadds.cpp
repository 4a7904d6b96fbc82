// CAD desegmentation entries: which joining passes run, with which limits and
// in which order, the warnings about switches and repeated runs, and the
// clean-up around the passes.
#include "cr2vlib/vrcadds.h"

#include <algorithm>
#include <memory>

#include "cr2vlib/vrarcjoin.h"
#include "cr2vlib/vrblobmerge.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrlinejoin.h"
#include "cr2vlib/vrobjalone.h"
#include "cr2vlib/vrownclean.h"
#include "cr2vlib/vrstruct.h"

namespace {

// Both entries check the parameter block and the done marks in the database, then run the line and
// arc joiners according to DesegVec and DesegArc. The topological entry handles objects one by
// one, joining at distance 0 in two rounds before blobs are merged and joined records cleaned. The
// spatial entry instead works with a newly created current object and finds its candidates through
// a quadtree installed for the length of the passes. A done mark only causes a warning; the passes
// still run again.
constexpr const char* kSource = "cr2vlib/source/vrcadds";
constexpr uint16_t kStraight = 6;    // types 1, 2
constexpr uint16_t kCandidates = 14;  // types 1, 2, 3
constexpr int16_t kOnePixel = 256;

void report(long line, int level, const char* message) {
  vrLogError(kSource, line, level, VR_ERR_INVALID, message, nullptr, 0);
}

void warn(long line, const char* message) { report(line, VR_LEVEL_WARNING, message); }

bool isCad(const vrRecogParam* param, long line, const char* message) {
  // A null param is reported like a wrong type, so callers must return on false before reading any
  // switch.
  if (param != nullptr && param->type == VR_CAD) return true;
  report(line, VR_LEVEL_FATAL, message);
  return false;
}

// The 0 passed ahead of the ratios is the distance that spatialPasses fills in. Lines are joined
// before arcs.
void joinGroup(const vrRecogParam* param, int32_t chainRatio, int32_t seedRatio) {
  Set_fit_tolerance(kOnePixel);
  if (param->DesegVec) Deseg_lines(VR_LINE, kStraight, 0, chainRatio, seedRatio, 0);
  if (param->DesegArc) {
    Deseg_arcs(VR_ARC, kCandidates, 0, chainRatio, seedRatio);
    Deseg_arcs(VR_FLATARC, kCandidates, 0, chainRatio, seedRatio);
  }
}

// Joined lines are dropped when only arcs are joined: a piece they alone held
// is free again.
void dropJoinedLines() {
  {
    vrSelectionScope pieces(kStraight, 0);
    while (vrRecord* r = V_Next_record()) {
      // Extended records keep a single owner in place of the slot array, so their slots must not
      // be read.
      if ((r->flags & VR_FLAG_MERGE_MARKS) == 0 || vrIsExtended(r)) continue;
      vrRecord** slots = vrAsLine(r)->own.owners;
      int kept = 0;
      // Packs the surviving owners to the front, because slot readers stop at the first null:
      // {line, arc, null, null} becomes {arc, null, null, null}.
      for (int k = 0; k < 4; ++k)
        if (slots[k] != nullptr && vrType(slots[k]) != VR_JOINED_LINE) slots[kept++] = slots[k];
      std::fill(slots + kept, slots + 4, nullptr);
      if (kept == 0) r->flags = uint16_t(r->flags & ~VR_FLAG_MERGE_MARKS);
    }
  }
  // Deletion waits until the slots are cleared, since the loop above reads each owner's type.
  vrSelectionScope lines(uint16_t(1u << VR_JOINED_LINE), 0);
  while (vrRecord* r = V_Next_record()) V_Delete_record(r);
}

// Owns the tree; a copy would free it twice.
struct TreeScope {
  explicit TreeScope(vrQuadtree* t) : tree(t) { Set_read_tree(t); }
  ~TreeScope() {
    // The read is closed and the tree uninstalled before it is freed, so the reader is never left
    // with a dangling tree.
    Close_locational_read();
    Set_read_tree(nullptr);
    Free_quadtree(tree);
  }
  TreeScope(const TreeScope&) = delete;
  TreeScope& operator=(const TreeScope&) = delete;
  vrQuadtree* tree;
};

void spatialPasses(const vrRecogParam* param, int32_t distance) {
  Set_fit_tolerance(kOnePixel);
  if (param->DesegVec) Deseg_lines(VR_LINE, kStraight, distance, 20, 5, 0);
  if (param->DesegArc) {
    Deseg_arcs(VR_ARC, kCandidates, distance, 20, 5);
    Deseg_arcs(VR_FLATARC, kCandidates, distance, 20, 5);
    // At distance 0 the line and arc passes still run, but the triples are skipped.
    if (distance > 0) Circles_from_line_triples(distance);
  }
  V_Reset_flags(kCandidates);
}

}  // namespace

vrDatabase* VrCadTopoDeseg(vrDatabase* db, vrRecogParam* param) {
  if (!isCad(param, 292, "VR - VrCadTopoDeseg: Recognition parameter structure not of CAD type"))
    return db;
  if (!param->DesegVec && !db->cadTopoVecDone && param->DesegArc)
    warn(302, "VR - VrCadTopoDeseg: Attempting to deseg arcs without desegmenting vectors");
  if (!param->DesegVec && !param->DesegArc)
    warn(307, "VR - VrCadTopoDeseg: Neither DesegVec set nor DesegArc set");
  if (param->DesegVec && db->cadTopoVecDone)
    warn(311, "VR - VrCadTopoDeseg: DesegVec set when DesegVec already done");
  if (param->DesegArc && db->cadTopoArcDone)
    warn(316, "VR - VrCadTopoDeseg: DesegArc set when DesegArc already done");
  // Set after the checks above, which would otherwise warn on a first run.
  if (param->DesegVec) db->cadTopoVecDone = 1;
  if (param->DesegArc) db->cadTopoArcDone = 1;
  // Each object repeats the check for missing switches: with neither set, three objects give four
  // warnings in all.
  for (vrRecord* object = db->objects; object != nullptr; object = object->next)
    VrCadTopoDesegObject(object, param);
  return db;
}

void VrCadTopoDesegObject(vrRecord* object, vrRecogParam* param) {
  if (!isCad(param, 85,
             "VR - VrCadTopoDesegObject: Recognition parameter structure not of CAD type"))
    return;
  if (!param->DesegVec && !param->DesegArc)
    warn(89,
         "VR - VrCadTopoDesegObject: Neither DesegVec nor DesegArc set in recognition parameter "
         "structure");
  vrObjectAlone alone(object);
  joinGroup(param, 10, 3);
  joinGroup(param, 2, 1);
  // Must precede Merge_adjacent_blobs, which can turn a looping joined line into a plain line that
  // this selection would miss.
  if (param->DesegArc && !param->DesegVec) dropJoinedLines();
  V_Reset_flags(kCandidates);
  Merge_adjacent_blobs();
  Clean_joined_records();
}

vrDatabase* VrCadSpatialDeseg(vrDatabase* db, vrRecogParam* param) {
  if (!isCad(param, 376, "VR - VrCadSpatialDeseg: Recognition parameter structure not of CAD type"))
    return db;
  if (!param->DesegVec && !param->DesegArc)
    warn(382, "VR - VrCadSpatialDeseg: Neither DesegVec nor DesegArc set");
  if (param->DesegVec && db->cadSpatialVecDone)
    warn(386, "VR - VrCadSpatialDeseg: DesegVec set and DesegVec already done");
  if (param->DesegArc && db->cadSpatialArcDone)
    warn(390, "VR - VrCadSpatialDeseg: DesegArc set and DesegArc already done");
  if (param->DesegVec) db->cadSpatialVecDone = 1;
  if (param->DesegArc) db->cadSpatialArcDone = 1;
  vrFinishDeseg(db);

  vrRecord* previous = V_Get_current_object();
  vrRecord* spatial = V_Create_object();
  if (spatial == nullptr) return db;
  vrAddVrObject(spatial, db);
  // Read after the new object is added, as that may change the head of the list.
  V_Set_root(db->objects);
  V_Set_current_object(spatial);
  {
    vrQuadtree* tree = Build_line_quadtree(db->x0, db->y0, db->x1, db->y1);
    if (tree != nullptr) {
      TreeScope scope(tree);
      // A negative distance would turn the search windows backwards.
      spatialPasses(param, std::max<int32_t>(param->spatialDistance, 0));
    }
  }
  // Runs once the tree is gone, even if none could be built. Removal changes the list head, so the
  // root is set again afterwards.
  if (vrVrObjectEmpty(db->objects)) vrRemoveFirstObject(db);
  V_Set_root(db->objects);
  V_Set_current_object(previous);
  return db;
}
