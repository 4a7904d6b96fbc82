// The automatic raster snap's one process-wide object: the input context
// reactor, the point filter it installs, the manager it was added to and the
// filter that was registered before ours. The filter tries the object-snap
// bits the user has set, intersection first, and moves the cursor point onto
// the raster feature found, with the glyph and a tooltip. While the filter
// is installed the aperture box shows; the user's setting comes back when it
// is removed.
#include "plugin/commands/pointfilter.h"

#include <optional>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/input/editor.h"
#include "plugin/commands/rastersnap.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

constexpr int kTextCannotInstall = 1030;

struct OsnapToRasterSnap {
  int osnapBit;
  int tooltip; // main-catalogue text
};
constexpr OsnapToRasterSnap SnapOrder[] = {{32, 559}, {1, 557}, {512, 558}, {8, 505}};

host::InputPointManager *CurrentManager() {
  host::Session *session = host::facadeSession();
  host::Document *doc = session != nullptr ? session->documents().curDocument() : nullptr;
  return doc != nullptr ? &doc->editor().inputPointManager() : nullptr;
}

class GCInputPointFilter : public host::InputPointFilter {
public:
  int processInputPoint(const host::InputPoint &input, host::InputPointFilterResult &result) override;
};

class VyrContextReactor : public host::InputContextReactor {
public:
  void beginGetPoint(const host::Point3d *, int, const std::string &) override;
  void endGetPoint(int, const host::Point3d &, const std::string &) override;
};

struct RasterPointFilterState {
  int suspended = 0;
  VyrContextReactor reactor;
  int reactorAdded = 0;
  host::InputPointManager *manager = nullptr;
  GCInputPointFilter filter;
  host::InputPointFilter *previous = nullptr;
  int installed = 0;
  // Point requests inside a point request (a transparent snap's picks) find
  // the filter installed already: only the outermost removes it.
  int depth = 0;
  std::optional<ApertureBoxShown> box;
};

RasterPointFilterState RasterPointFilter;

int GCInputPointFilter::processInputPoint(const host::InputPoint &input, host::InputPointFilterResult &result) {
  if (AutoSnapIsOn() == 0 || !input.pointComputed || RasterPointFilter.suspended != 0) return 0;
  const int bits = GetOsnapMode();
  const double point[2] = {input.computedPoint.x, input.computedPoint.y};
  for (const OsnapToRasterSnap &row : SnapOrder) {
    if ((bits & row.osnapBit) == 0) continue;
    double snapped[2];
    if (RasterSnapFilterPoint(row.osnapBit, point, snapped) != 1) continue;
    result.setDisplayOsnapGlyph(true);
    result.setNewTooltipString(PromptText(row.tooltip));
    result.setNewPoint({snapped[0], snapped[1], 0.0});
    return 0;
  }
  return 0;
}

void VyrContextReactor::beginGetPoint(const host::Point3d *, int, const std::string &) {
  if (AutoSnapIsOn() != 0 && InstallPointFilter() == 0) {
    acutPrintf("Cannot install point filter.\n");
    PrintText("%s", PromptText(kTextCannotInstall));
  }
}

void VyrContextReactor::endGetPoint(int, const host::Point3d &, const std::string &) { RemovePointFilter(); }

} // namespace

int InstallPointFilter() {
  RasterPointFilterState &s = RasterPointFilter;
  if (AutoSnapIsOn() == 0) return 1;
  host::InputPointManager *manager = CurrentManager();
  if (manager == nullptr) {
    s.previous = nullptr;
    return 0;
  }
  if (s.installed != 0 && manager->currentPointFilter() == &s.filter) {
    ++s.depth;
    return 1;
  }
  s.previous = manager->currentPointFilter();
  if (s.previous == nullptr || manager->revokePointFilter()) {
    if (manager->registerPointFilter(&s.filter)) {
      s.installed = 1;
      s.depth = 1;
      s.box.emplace();
      return 1;
    }
    if (s.previous != nullptr) manager->registerPointFilter(s.previous);
  }
  s.previous = nullptr;
  return 0;
}

int RemovePointFilter() {
  RasterPointFilterState &s = RasterPointFilter;
  if (s.installed == 0) return 1;
  if (--s.depth > 0) return 1;
  host::InputPointManager *manager = CurrentManager();
  if (manager == nullptr) return 0;
  s.installed = 0;
  s.depth = 0;
  s.box.reset();
  if (!manager->revokePointFilter()) {
    s.previous = nullptr;
    return 0;
  }
  if (s.previous != nullptr) manager->registerPointFilter(s.previous);
  s.previous = nullptr;
  return 1;
}

void SuspendPointFilter() { RasterPointFilter.suspended = 1; }

void ResumePointFilter() { RasterPointFilter.suspended = 0; }

int PointFilterSuspended() { return RasterPointFilter.suspended; }

int AttachRasterPointFilter() {
  RasterPointFilterState &s = RasterPointFilter;
  host::InputPointManager *manager = CurrentManager();
  if (manager == nullptr) return 0;
  // Attached already to this document's manager: nothing more to add.
  if (s.reactorAdded != 0 && s.manager == manager) return 1;
  if (s.reactorAdded != 0) DetachRasterPointFilter();
  if (!manager->addInputContextReactor(&s.reactor)) {
    s.manager = nullptr;
    return 0;
  }
  s.reactorAdded = 1;
  s.manager = manager;
  return 1;
}

int DetachRasterPointFilter() {
  RasterPointFilterState &s = RasterPointFilter;
  if (s.reactorAdded != 0 && s.manager != nullptr) {
    s.reactorAdded = 0;
    host::Session *session = host::facadeSession();
    const int count = session != nullptr ? session->documents().documentCount() : 0;
    for (int i = 0; i < count; ++i) {
      host::Document *doc = session->documents().document(i);
      if (doc == nullptr || &doc->editor().inputPointManager() != s.manager) continue;
      if (!s.manager->removeInputContextReactor(&s.reactor)) {
        s.manager = nullptr;
        return 0;
      }
      break;
    }
  }
  s.reactorAdded = 0;
  s.manager = nullptr;
  return 1;
}
