// The drivers' common course, the recovery markers and the progress
// accumulators they keep for the front ends.
#include "cr2vlib/vrr2vcore.h"

#include <algorithm>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrobjsch.h"

vrRecoveryMarkers vrMarkers{};

namespace {

constexpr const char* kSource = "cr2vlib/source/vrr2v";
// Fresh arena blocks an object may take before its blocks are looked over for
// ones it left wholly free: the working memory of one large object would
// otherwise stay with the arena while the records of the rest grow.
constexpr int kReleaseAfterBlocks = 16;

double progressDone = 0;
double progressTotal = 0;

double pixelsOf(const VrObject* list) {
  double sum = 0;
  for (const VrObject* o = list; o != nullptr; o = o->next) sum += double(o->pixels);
  return sum;
}

}  // namespace

void vrClearRecoveryMarkers() { vrMarkers = {}; }

void vrReleaseRecovery(bool map) {
  VrFreeObjects(vrMarkers.pending);
  if (map) {
    vrFreeMapDatabase(vrMarkers.current);
    vrFreeMapDatabasePair(vrMarkers.pair);
  } else {
    vrFreeVrDatabase(vrMarkers.current);
    vrFreeVrDatabasePair(vrMarkers.pair);
  }
  vrClearRecoveryMarkers();
}

void vrSortLineWidths(int widths[8], const char* source, long line, const char* message) {
  for (int i = 0; i < 8; ++i)
    if (widths[i] < 0) vrLogError(source, line, VR_LEVEL_FATAL, VR_ERR_INVALID, message, nullptr, 0);
  int sorted[8];
  std::copy(widths, widths + 8, sorted);
  std::sort(sorted, sorted + 8);
  // A zero sorts first and so ends the list before any width.
  int n = 0;
  for (int v : sorted) {
    if (v == 0) break;
    if (n == 0 || widths[n - 1] != v) widths[n++] = v;
  }
  // Eight distinct widths fill the array and need no end mark.
  if (n < 8) widths[n] = -1;
}

int16_t vrShortField(int value, int least) {
  return int16_t(std::clamp(value, std::max(least, int(INT16_MIN)), int(INT16_MAX)));
}

void vrWidthsFromModule(vrRecogParam* param, const int* moduleWidths, const char* source,
                        long line, const char* message) {
  // A negative width is refused before the raise to 2 could hide it.
  for (int i = 0; i < 8; ++i)
    if (moduleWidths[i] < 0)
      vrLogError(source, line, VR_LEVEL_FATAL, VR_ERR_INVALID, message, nullptr, 0);
  int widths[8];
  for (int i = 0; i < 8; ++i) widths[i] = std::max(moduleWidths[i], 2);
  vrSortLineWidths(widths, source, line, message);
  for (int i = 0; i < 8; ++i)
    param->lineWidths[i] = widths[i] < 0 ? 0xFFFF : uint16_t(vrShortField(widths[i]));
  param->lineWidths[8] = 0xFFFF;
}

vrDatabasePair* vrRunDriver(const vrDriverFamily& family, VrObjectSet* set, vrRecogParam* param,
                            vrProgressAdapter adapter, bool fromFile) {
  if (set == nullptr) return nullptr;
  if (fromFile) family.fillFromModule(param, set->dpi);
  vrObjectSelection* selection = vrSelectObjectsBySize(set, param);
  if (adapter != nullptr) {
    progressTotal = pixelsOf(selection->large->objects) + pixelsOf(selection->small->objects);
    progressDone = 0;
  }
  auto* pair = static_cast<vrDatabasePair*>(ogmmHeapCalloc(1, sizeof(vrDatabasePair)));
  if (pair == nullptr) {
    vrLogError(family.source, fromFile ? family.fileLine : family.imageLine, VR_LEVEL_FATAL,
               VR_ERR_NOMEM, family.noMemory, nullptr, 0);
    return nullptr;
  }
  vrMarkers.pair = pair;
  pair->large = family.convertSet(selection->large, param, adapter);
  pair->small = family.convertSet(selection->small, param, adapter);
  vrFreeObjectSelection(selection);
  return pair;
}

vrDatabase* vrConvertSet(VrObjectSet* set, uint8_t kind, vrProgressAdapter adapter,
                         vrRecord* (*chain)(VrObject*, const vrRecogParam*),
                         const vrRecogParam* param) {
  vrDatabase* db = vrCreateVrDatabaseHandle();
  vrMarkers.current = db;
  db->kind = kind;
  if (kind == VR_CAD) db->cadVectorized = 1;
  else db->mapVectorized = 1;
  // The database keeps its bounds in 16 bits: a larger page is refused, never wrapped.
  if (!vrSetDatabaseBounds(db, set->firstColumn, set->firstRow, set->lastColumn, set->lastRow))
    vrLogError(kSource, 120, VR_LEVEL_FATAL, VR_ERR_INVALID,
               "vrR2v - picture too large for the vector coordinates", nullptr, 0);
  db->rasterObjects = set->keep;
  set->keep = nullptr;
  if (kind == VR_CAD && set->frame != nullptr) {
    VrFrame* frame = set->frame;
    set->frame = nullptr;
    vrAddVrObject(vrCadR2vFrame(frame, param), db);
  }
  while (set->objects != nullptr) {
    VrObject* object = set->objects;
    set->objects = object->next;
    if (set->objects != nullptr) set->objects->prev = nullptr;
    object->next = nullptr;
    progressDone += double(object->pixels);
    vrMarkers.pending = set->objects;
    const int blocks = ogmmBlockCount();
    vrAddVrObject(chain(object, param), db);
    if (ogmmBlockCount() - blocks >= kReleaseAfterBlocks) ogmmReleaseFreeBlocks();
    if (adapter != nullptr) adapter(progressDone, progressTotal);
  }
  vrMarkers.pending = nullptr;
  ogmmFree(set);
  ogmmReleaseFreeBlocks();
  vrMarkers.current = nullptr;
  return db;
}
