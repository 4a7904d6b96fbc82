// The module's collector of glyph outline segments, the status answer shared
// by the burning calls, and the one engine call that fills a collected glyph.
#include <cstdlib>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/rasterizestatus.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"

namespace {

constexpr int32_t kGrowth = 48;

OutlineCollector ModuleCollector{};

} // namespace

OutlineCollector *ActiveOutlineCollector = nullptr;

// Statuses 0 and 7 both count as success. Any other status doubles as the number of the message
// text shown, and callers see only 2.
int ReportBurnStatus(int32_t status) {
  if (status == 0 || status == 7) return 0;
  ShowMessage(PromptText(status));
  return 2;
}

OutlineCollector *EnsureOutlineCollector() {
  if (!ActiveOutlineCollector) ActiveOutlineCollector = &ModuleCollector;
  return ActiveOutlineCollector;
}

int CollectOutlineSegment(const double from[2], const double to[2], OutlineCollector *collector) {
  // A segment needs two free points. The first one grows the array from 0 to 48 points, enough for
  // 24 segments.
  if (collector->count + 2 > collector->capacity) {
    const int32_t capacity = collector->capacity + kGrowth;
    void *grown = std::realloc(collector->points, static_cast<size_t>(capacity) * sizeof(G_POINT));
    // When realloc fails the old block stays valid and the collector still points at it, so the
    // segments gathered so far are kept.
    if (!grown) return 1;
    collector->points = static_cast<G_POINT *>(grown);
    collector->capacity = capacity;
  }
  collector->points[collector->count] = G_POINT{from[0], from[1]};
  collector->points[collector->count + 1] = G_POINT{to[0], to[1]};
  collector->count += 2;
  return 0;
}

int FlushOutlineCollector(OutlineCollector *collector) {
  if (collector->mode != 1) return 0;
  reditPolygon polygon{};
  G_PGON_VERTCNT(&polygon) = collector->count;
  G_PGON_CLOSED(&polygon) = 1;
  // The polygon borrows the collector's array, so the points must stay in place until the engine
  // call returns.
  G_PGON_VERTLST(&polygon) = collector->points;
  return ReportBurnStatus(RasterEdit(REDIT_FONT, REDIT_POLYGON_POLY(&polygon)));
}

void ClearOutlineCollector(OutlineCollector *collector) {
  collector->mode = 0;
  // The capacity stays as it is, so the next glyph overwrites the same array from its start.
  collector->count = 0;
}
