// CAD front ends: a picture or a caller's object set through the CAD driver,
// the post-recognition stages in their order, and delivery of lines, arcs,
// circles and arrowhead triangles in 1/1024 pixel to the caller's callback.
#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncproc.h"
#include "cr2vlib/vrcadds.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrsymbol.h"
#include "r2vtool/r2valign.h"
#include "r2vtool/r2vrun.h"
#include "r2vtool/r2vsnap.h"

namespace {

// Carries a picture or a caller's object set through CAD recognition and hands the resulting
// primitives to a callback. Both entry points pack their arguments into one record for
// r2vGuardedRun, which calls runCad with it; a non-null object set selects the object driver. The
// stages then build on one another: short links merged, topological separation, optional symbols,
// spatial separation, and a post-process that snaps and composes. Delivery comes last, before the
// database is freed, so record pointers given to the callback must not be kept after the run.
struct CadRun {
  const TPicture* image;
  VrObjectSet* objects;
  int16_t dpi;
  double orthoTolerance;
  int orthoUseWidth;
  double gridTolerance;
  int gridUseWidth;
  int composedSegments;
  int promoteAlignments;
  convertCallBack callback;
  const G_PGON* rectifyInfo;
  int recognizeSymbols;
  int estimateGrid;
  int alignByOwner;
  int16_t spatialDistance;
};

// Widths are held in fifths of a pixel and leave in 1/1024 pixel, truncated: 5 gives 1024, 3 gives
// 614.
int deliveredWidth(const vrRecord* r) { return int(r->width) * 1024 / 5; }

// The additions can be tested apart as bits: 17 when snapState is set, 257 when alignCount is, 273
// for both.
int lineKind(const vrRecord* r) {
  return 1 + (r->snapState != 0 ? 16 : 0) + (r->alignCount != 0 ? 256 : 0);
}

void deliverLinks(vrDatabase* db, convertCallBack callback) {
  // One buffer serves the whole loop, so a callback that keeps the values must copy them; elements
  // 5 to 7 stay 0.
  int data[8] = {};
  vrSelectRecords(db, 0x22);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    // State 255 withholds a record from delivery; other nonzero states only add 16 to the kind.
    if (r->snapState == 255) continue;
    const auto* line = static_cast<const vrLinkRecord*>(r);
    const bool x = vrIsExtended(r);
    data[0] = x ? line->ends.x.startX : r2vUnits(line->ends.c.startX, false);
    data[1] = x ? line->ends.x.startY : r2vUnits(line->ends.c.startY, false);
    data[2] = x ? line->ends.x.endX : r2vUnits(line->ends.c.endX, false);
    data[3] = x ? line->ends.x.endY : r2vUnits(line->ends.c.endY, false);
    data[4] = deliveredWidth(r);
    callback(lineKind(r), data, r);
  }
  vrEndSelection();
}

// Centre and radius come first for both kinds. Kind 2 adds the two end points and puts the width
// in element 7; kind 3 has the width in element 3 and zeros after it. With snapState set they
// arrive as 18 and 19.
void deliverCircular(vrDatabase* db, uint16_t mask, int kind, convertCallBack callback) {
  int data[8] = {};
  vrSelectRecords(db, mask);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    if (r->snapState == 255) continue;
    const auto* arc = static_cast<const vrLine*>(r);
    const bool x = vrIsExtended(r);
    data[0] = r2vUnits(arc->centreX, x);
    data[1] = r2vUnits(arc->centreY, x);
    data[2] = r2vUnits(arc->shape.radius, x);
    if (kind == 2) {
      data[3] = x ? arc->ends.x.startX : r2vUnits(arc->ends.c.startX, false);
      data[4] = x ? arc->ends.x.startY : r2vUnits(arc->ends.c.startY, false);
      data[5] = x ? arc->ends.x.endX : r2vUnits(arc->ends.c.endX, false);
      data[6] = x ? arc->ends.x.endY : r2vUnits(arc->ends.c.endY, false);
      data[7] = deliveredWidth(r);
    } else {
      data[3] = deliveredWidth(r);
    }
    callback(kind + (r->snapState != 0 ? 16 : 0), data, r);
  }
  vrEndSelection();
}

// Triangles have no record of their own: they are three-point fills of kind 512 hanging on
// junctions. The callback gets a null record with kind 4 and must not read through it.
void deliverTriangles(vrDatabase* db, convertCallBack callback) {
  int data[8] = {};
  vrSelectRecords(db, 0x1);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    for (vrFillItem* item = static_cast<vrJunction*>(r)->fills; item != nullptr;
         item = item->next) {
      if (item->kind != 512 || item->count != 3) continue;
      const int16_t* p = vrFillPoints(item);
      // Read as unsigned before the shift, so a coordinate above 32767 does not turn negative; 100
      // becomes 102400.
      for (int i = 0; i < 6; ++i) data[i] = int(uint32_t(uint16_t(p[i])) << 10);
      callback(4, data, nullptr);
    }
  }
  vrEndSelection();
}

void deliver(vrDatabase* db, convertCallBack callback) {
  deliverLinks(db, callback);
  deliverCircular(db, 0x108, 2, callback);
  deliverCircular(db, 0x440, 3, callback);
  deliverTriangles(db, callback);
}

// Runs a symbol step with the database's first object as root and current
// object, the previous ones put back afterwards.
template <class Step>
void onFirstObject(vrDatabase* db, Step step) {
  vrRecord* root = V_Get_root();
  vrRecord* current = V_Get_current_object();
  V_Set_root(db->objects);
  V_Set_current_object(db->objects);
  step();
  V_Set_root(root);
  V_Set_current_object(current);
}

int runCad(vrRecogParam* param, void* context) {
  const CadRun& run = *static_cast<const CadRun*>(context);
  param->dpi = run.objects != nullptr ? run.dpi : r2vPictureDpi(run.image);
  param->noiseMin = 0;
  param->noiseMax = 4;
  param->recognizeSymbols = uint32_t(run.recognizeSymbols);
  param->smallMin = 0;
  param->smallMax = 0;
  param->lineWidthMax = 64;
  param->spatialDistance = run.spatialDistance;
  Set_coordinate_unit(1);
  vrDatabasePair* pair = run.objects != nullptr
                             ? vrCadR2vObjects(run.objects, param, r2vCadProgress)
                             : vrCadR2vImage(run.image, param, r2vCadProgress);
  // No pair means R2V_NO_RESULT, but a pair whose large database is absent or has no objects still
  // ends in R2V_DONE, with no callback calls and no codes 91 to 100.
  if (pair == nullptr) return R2V_NO_RESULT;
  vrDatabase* db = pair->large;
  if (db != nullptr && db->objects != nullptr) {
    vrMergeShortLinks(db);
    r2vReport(91);
    VrCadTopoDeseg(db, param);
    r2vReport(93);
    db->flatArcStepDone = 1;
    onFirstObject(db, Mark_right_angle_records);
    r2vReport(94);
    if (param->recognizeSymbols != 0) {
      db->symbolsDone = 1;
      onFirstObject(db, Recognize_symbols);
      r2vReport(95);
    }
    VrCadSpatialDeseg(db, param);
    r2vReport(97);
    r2vCadPostProcess(db, run.orthoTolerance, run.orthoUseWidth, run.gridTolerance,
                      run.gridUseWidth, run.composedSegments, run.promoteAlignments, 1,
                      run.rectifyInfo, run.estimateGrid, run.alignByOwner);
    r2vReport(99);
    if (run.callback != nullptr) deliver(db, run.callback);
    r2vReport(100);
  }
  vrFreeVrDatabasePair(pair);
  // Cleared because the pair is gone; a recovery that still found it here would release it again.
  vrMarkers.pair = nullptr;
  return R2V_DONE;
}

}  // namespace

// The order is fixed by the record form: the run analysis inside promotion works on compact pixel
// ends, so it precedes the conversion, while snapping and arc refitting need extended records.
// Refitting follows snapping because it fits arcs to lines already snapped.
void r2vCadPostProcess(vrDatabase* db, double orthoTolerance, int orthoUseWidth,
                       double gridTolerance, int gridUseWidth, int composedSegments,
                       int promoteAlignments, int resolve, const G_PGON* rectifyInfo,
                       int estimateGrid, int alignByOwner) {
  // Promotion and composition take no database argument and work on the current root's objects, so
  // the root must be set first.
  V_Set_root(db->objects);
  V_Set_current_object(db->objects);
  int allowed = 1;
  if (promoteAlignments) {
    r2vPromoteAlignments(alignByOwner);
    allowed = DBG_Check_database(1);
  } else {
    keep_single_owners();
  }
  convert_db_to_extended();
  db->extendedInteger = 1;
  r2vSnapAngles(db, orthoTolerance, orthoUseWidth, gridTolerance, gridUseWidth, rectifyInfo,
                estimateGrid);
  r2vRefitArcs();
  // When the check after promotion returns 0, junction resolution and composition are both
  // skipped; the snapping above has been done either way.
  if (allowed) {
    if (resolve) {
      vrResolveJunctionsOnPage(db);
      db->junctionsDone = 1;
    }
    r2vComposeSegments(composedSegments);
  }
}

int r2vCadImage(const TPicture* image, double orthoTolerance, int orthoUseWidth,
                double gridTolerance, int gridUseWidth, int composedSegments,
                int promoteAlignments, convertCallBack callback, const G_PGON* rectifyInfo,
                int recognizeSymbols, int estimateGrid, int alignByOwner, int16_t spatialDistance) {
  if (image == nullptr) return R2V_FAILED;
  // The dpi of 0 is a filler: with no object set, runCad takes the resolution from the picture.
  CadRun run{image,           nullptr,           0,           orthoTolerance,
             orthoUseWidth,   gridTolerance,     gridUseWidth, composedSegments,
             promoteAlignments, callback,        rectifyInfo, recognizeSymbols,
             estimateGrid,    alignByOwner,      spatialDistance};
  return r2vGuardedRun(VR_CAD, runCad, &run);
}

int r2vCadObjects(VrObjectSet* objects, double orthoTolerance, int orthoUseWidth,
                  double gridTolerance, int gridUseWidth, int composedSegments,
                  int promoteAlignments, convertCallBack callback, const G_PGON* rectifyInfo,
                  int recognizeSymbols, int estimateGrid, int alignByOwner,
                  int16_t spatialDistance, int16_t dpi) {
  if (objects == nullptr) return R2V_NO_RESULT;
  CadRun run{nullptr,         objects,           dpi,         orthoTolerance,
             orthoUseWidth,   gridTolerance,     gridUseWidth, composedSegments,
             promoteAlignments, callback,        rectifyInfo, recognizeSymbols,
             estimateGrid,    alignByOwner,      spatialDistance};
  return r2vGuardedRun(VR_CAD, runCad, &run);
}
