// MAP front end: the MAP parameters set from the caller's values, the MAP
// driver and post-recognition stages, and delivery of lines and of curves and
// polylines as point arrays to the caller's callback.
#include <algorithm>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/juncproc.h"
#include "cr2vlib/vrdebug.h"
#include "cr2vlib/vrmapds.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrrecord.h"
#include "cr2vlib/vrstruct.h"
#include "r2vtool/r2vrun.h"

namespace {

// Turns a picture into lines, curves and polylines through the MAP driver and streams them to a
// callback. r2vMapImage packs the arguments for r2vGuardedRun, and runMap writes them into the
// shared parameter module, reads them back for the picture's resolution and runs the stages in
// order. Lines go out as ints, curves and polylines as arrays of doubles that live only for the
// duration of the call. Tracing a polyline also dismantles its member list, so polylines are
// delivered last, just before both databases are freed.
constexpr const char* kSource = "r2vtool/source/rastmap";

struct MapRun {
  const TPicture* image;
  double lineWidthMax;
  const double* lineWidths;
  double smoothing;
  int composeSegments, layerFill, textString;
  double textOption;
  char units;
  contourCallBack callback;
};

// Counts in pairs of doubles because the first pair holds width and point count and the later ones
// hold points. Within a guarded run the fatal report throws, so callers use the result without a
// null test.
double* takeArray(uint64_t pairs) {
  auto* array = static_cast<double*>(ogmmCalloc(pairs, 2 * sizeof(double)));
  if (array == nullptr)
    vrLogError(kSource, 250, VR_LEVEL_FATAL, VR_ERR_NOMEM, "Not enough memory", nullptr, 0);
  return array;
}

// The point of a chunk, x in the low and y in the high 16 bits.
void chunkPoint(uint32_t packed, double* out) {
  // For example, 0x00030005 is x 5, y 3.
  out[0] = double(packed & 0xFFFF);
  out[1] = double(packed >> 16);
}

// Visits the curve's points in order, bounded by its point count.
template <class Visit>
void forEachCurvePoint(const vrCurve* curve, Visit&& visit) {
  // Stops at the point count or at the end of the chunk list, whichever comes first, so unused
  // slots of the last chunk are not visited.
  int32_t left = curve->pointCount;
  for (const vrPointChunk* c = curve->points; c != nullptr && left > 0; c = c->forward)
    for (int i = 0; i < VR_CHUNK_POINTS && left > 0; ++i, --left) visit(c->points[i]);
}

// Kind is 1 for the whole selection, without the snap and alignment flags of the CAD lines. The
// buffer is reused between calls.
void deliverLines(vrDatabase* db, contourCallBack callback) {
  int data[8] = {};
  vrSelectRecords(db, 0x22);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    const auto* line = static_cast<const vrLinkRecord*>(r);
    const bool x = vrIsExtended(r);
    data[0] = x ? line->ends.x.startX : r2vUnits(line->ends.c.startX, false);
    data[1] = x ? line->ends.x.startY : r2vUnits(line->ends.c.startY, false);
    data[2] = x ? line->ends.x.endX : r2vUnits(line->ends.c.endX, false);
    data[3] = x ? line->ends.x.endY : r2vUnits(line->ends.c.endY, false);
    data[4] = int(r->width) * 1024 / 5;
    callback(1, data);
  }
  vrEndSelection();
}

void deliverCurves(vrDatabase* db, contourCallBack callback) {
  vrSelectRecords(db, 0x10);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord()) {
    const auto* curve = static_cast<const vrCurve*>(r);
    const int32_t n = curve->pointCount;
    if (n <= 0) continue;
    // One extra pair for the header: a curve of 3 points takes 4 pairs, with the width in element
    // 0, the count in element 1 and the points from element 2 on.
    double* array = takeArray(uint64_t(n) + 1);
    array[0] = int(r->width) * 1024 / 5;
    array[1] = n;
    double* out = array + 2;
    forEachCurvePoint(curve, [&](uint32_t p) {
      chunkPoint(p, out);
      out += 2;
    });
    callback(5, array);
    ogmmFree(array);
  }
  vrEndSelection();
}

void deliverPolylines(vrDatabase* db, contourCallBack callback) {
  vrSelectRecords(db, 0x200);
  for (vrRecord* r = vrNextRecord(); r != nullptr; r = vrNextRecord())
    r2vTracePolyline(r, callback);
  vrEndSelection();
}

int runMap(vrRecogParam* param, void* context) {
  const MapRun& run = *static_cast<const MapRun*>(context);
  set_mapparam_val(MAP_SMOOTHING, vrTruncateToInt(run.smoothing));
  set_mapparam_val(MAP_LINE_WIDTH_MAX, run.lineWidthMax);
  set_mapparam_val(MAP_SMALL_MODE, vrTruncateToInt(run.textOption));
  set_mapparam_bol(2, run.composeSegments);
  set_mapparam_bol(3, run.layerFill);
  set_mapparam_bol(5, run.textString);
  set_mapparam_widths(run.lineWidths);
  set_mapparam_units(run.units);
  // Comes after the setters and before the first get_mapparam, so the values read below are the
  // ones just set.
  set_mapparam_stale();

  const int16_t dpi = r2vPictureDpi(run.image);
  param->dpi = dpi;
  param->noiseMin = 0;
  param->noiseMax = 4;
  param->smallMin = 0;
  param->smallMax = 0;
  param->lineWidthMax = vrShortField(get_mapparam(MAP_LINE_WIDTH_MAX, dpi));
  param->spare = vrShortField(get_mapparam(MAP_SPARE, dpi));
  param->smallObjectMode = vrShortField(get_mapparam(MAP_SMALL_MODE, dpi));
  param->smoothing = vrShortField(get_mapparam(MAP_SMOOTHING, dpi), 1);
  vrWidthsFromModule(param, get_mapparam_widths(0, dpi), kSource, 103,
                     "vrMapR2v - Invalid Line Width");
  Set_coordinate_unit(1);

  vrDatabasePair* pair = vrMapR2vRaster(run.image, param, r2vMapProgress);
  if (pair == nullptr) return R2V_NO_RESULT;
  vrDatabase* db = pair->large;
  if (db != nullptr && db->objects != nullptr) {
    vrMergeShortLinks(db);
    r2vReport(91);
    VrMapTopoDeseg(db, param);
    r2vReport(93);
    VrMapTopoDeseg2(db, param);
    r2vReport(94);
    VrMapSpatialDeseg(db, param);
    r2vReport(95);
    VrProcessJunctions(db);
    r2vReport(97);
    DBG_vr_data_consistent(kSource, 660, db);
    if (run.callback != nullptr) deliverLines(db, run.callback);
    r2vReport(98);
    if (run.callback != nullptr) deliverCurves(db, run.callback);
    r2vReport(99);
    // r2vTracePolyline frees each chain's list links and its connector records, so no later step
    // may walk the members.
    if (run.callback != nullptr) deliverPolylines(db, run.callback);
    r2vReport(100);
  }
  // The two databases go before the pair that points to them, and the marker is cleared so that a
  // recovery cannot release them again.
  r2vFreeMapDatabase(pair->large);
  r2vFreeMapDatabase(pair->small);
  ogmmHeapFree(pair);
  vrMarkers.pair = nullptr;
  return R2V_DONE;
}

}  // namespace

void r2vSortLineWidths(int widths[8]) {
  vrSortLineWidths(widths, kSource, 103, "vrMapR2v - Invalid Line Width");
}

void r2vFreeMapDatabase(vrDatabase* db) { vrFreeMapDatabase(db); }

// Joins a chain's members into one point array, delivers it, then takes the chain apart. A second
// call on the same record would find no members and deliver the start point alone.
void r2vTracePolyline(vrRecord* polyline, contourCallBack callback) {
  auto* chain = static_cast<vrChainRecord*>(polyline);
  const bool extended = vrIsExtended(polyline);
  const double unit = extended ? 1024.0 : 1.0;

  // First pass: the direction each member is walked in, and the point total.
  int64_t total = 0, members = 0;
  vrRecord* at = chain->startJunction;
  for (vrListLink* link = chain->members; link != nullptr;) {
    auto* member = static_cast<vrLinkRecord*>(link->member);
    // A member starting at the current junction is walked forward; otherwise it is taken as
    // reversed, without comparing its end junction. Bit 0x0001 carries the choice to the second
    // pass.
    if (member->startJunction == at) {
      member->flags |= 0x0001;
      at = member->endJunction;
    } else {
      member->flags &= uint16_t(~0x0001u);
      at = member->startJunction;
    }
    total += vrType(member) == VR_CURVE ? static_cast<vrCurve*>(link->member)->pointCount : 2;
    ++members;
    link = link->next;
    // The member list may be a ring or end in null; both loops accept either.
    if (link == chain->members) break;
  }
  // Neighbours share a joint, so each member adds one point fewer than it has. A line, a 5-point
  // curve and a line give 9 - 3 = 6, and with the start point 7.
  total -= members;

  // The lower bound keeps a negative total, possible with curves of no points, from wrapping in
  // the unsigned cast.
  double* array = takeArray(uint64_t(std::max<int64_t>(total, 0)) + 2);
  const int64_t room = total + 2;
  array[0] = int(polyline->width) * 1024 / 5;
  array[1] = double(total + 1);
  int64_t used = 1;
  auto add = [&](double x, double y) {
    // The index counts pairs and starts past the header; this bound keeps a member that yields
    // more points than were counted from writing beyond the array.
    if (used >= room) return;
    array[2 * used] = x;
    array[2 * used + 1] = y;
    ++used;
  };
  // The start keeps its fraction like every later point, so that a closed
  // ring ends exactly where it starts.
  if (extended) add(chain->ends.x.startX / unit, chain->ends.x.startY / unit);
  else add(chain->ends.c.startX, chain->ends.c.startY);
  // Element 1 carried the count; the start point went into the first pair.
  for (vrListLink* link = chain->members; link != nullptr;) {
    auto* member = static_cast<vrLinkRecord*>(link->member);
    const bool forward = (member->flags & 0x0001) != 0;
    if (vrType(member) == VR_CURVE) {
      const auto* curve = static_cast<const vrCurve*>(link->member);
      const int32_t n = curve->pointCount;
      uint32_t* points = nullptr;
      int32_t k = 0;
      points = static_cast<uint32_t*>(ogmmCalloc(uint64_t(std::max(n, 1)), sizeof(uint32_t)));
      if (points == nullptr)
        vrLogError(kSource, 250, VR_LEVEL_FATAL, VR_ERR_NOMEM, "Not enough memory", nullptr, 0);
      // Chunks are read forward only, so the points are copied flat to allow a reversed walk; k
      // counts those really visited.
      forEachCurvePoint(curve, [&](uint32_t p) { points[k++] = p; });
      double xy[2];
      if (forward) {
        // The joint is already in the array and is left out: with 4 points, forward adds 1, 2, 3
        // and reversed adds 2, 1, 0.
        for (int32_t i = 1; i < k; ++i) {
          chunkPoint(points[i], xy);
          add(xy[0], xy[1]);
        }
      } else {
        for (int32_t i = k - 2; i >= 0; --i) {
          chunkPoint(points[i], xy);
          add(xy[0], xy[1]);
        }
      }
      ogmmFree(points);
    } else if (extended) {
      add((forward ? member->ends.x.endX : member->ends.x.startX) / unit,
          (forward ? member->ends.x.endY : member->ends.x.startY) / unit);
    } else {
      add(forward ? member->ends.c.endX : member->ends.c.startX,
          forward ? member->ends.c.endY : member->ends.c.startY);
    }
    link = link->next;
    if (link == chain->members) break;
  }
  callback(5, array);

  for (vrListLink* link = chain->members; link != nullptr;) {
    // The successor is read before the link is freed, and a ring's closing link becomes null to
    // end the loop. Members other than connectors stay in the database.
    vrListLink* next = link->next == chain->members ? nullptr : link->next;
    if (vrType(link->member) == VR_CONNECTOR) V_Free_record(link->member);
    ogmmFree(link);
    link = next;
  }
  chain->members = nullptr;
  ogmmFree(array);
}

int r2vMapImage(const TPicture* image, double lineWidthMax, const double* lineWidths,
                double smoothing, int composeSegments, int layerFill, int textString,
                double textOption, char units, contourCallBack callback) {
  // A null callback is accepted: the stages run and nothing is delivered.
  if (image == nullptr || lineWidths == nullptr) return R2V_FAILED;
  MapRun run{image,      lineWidthMax, lineWidths, smoothing, composeSegments,
             layerFill,  textString,   textOption, units,     callback};
  return r2vGuardedRun(VR_MAP, runMap, &run);
}
