// Registration of the point filter, monitors and context reactors, and the
// path of one input point through them.
#include "host/input/pointmanager.h"

#include <algorithm>

namespace host {

namespace {

// Null and repeated pointers are refused with false, so a list holds an item at most once and one
// removeOne takes it out completely.
template <class T> bool addOnce(std::vector<T *> &list, T *item) {
  if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(item);
  return true;
}

template <class T> bool removeOne(std::vector<T *> &list, T *item) {
  const auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

} // namespace

bool InputPointManager::registerPointFilter(InputPointFilter *filter) {
  if (!filter || filter_) return false;
  filter_ = filter;
  return true;
}

bool InputPointManager::revokePointFilter() {
  if (!filter_) return false;
  filter_ = nullptr;
  return true;
}

bool InputPointManager::addPointMonitor(InputPointMonitor *monitor) { return addOnce(monitors_, monitor); }
bool InputPointManager::removePointMonitor(InputPointMonitor *monitor) { return removeOne(monitors_, monitor); }
bool InputPointManager::addInputContextReactor(InputContextReactor *reactor) { return addOnce(reactors_, reactor); }
bool InputPointManager::removeInputContextReactor(InputContextReactor *reactor) {
  return removeOne(reactors_, reactor);
}

bool InputPointManager::isReactor(InputContextReactor *r) const {
  return std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end();
}

Point3d InputPointManager::process(Point3d world, bool picked, const Point3d *base, bool *retry) {
  InputPointRecord record;
  record.raw = world;
  // Starting from the given point means that with no filter, or one that sets no new point, the
  // input passes through unchanged.
  record.result = world;
  record.picked = picked;
  InputPoint input;
  input.rawPoint = world;
  input.computedPoint = world;
  input.picked = picked;
  input.lastPoint = base;
  if (filter_) {
    InputPointFilterResult r;
    filter_->processInputPoint(input, r);
    if (r.hasNewPoint) record.result = r.newPoint;
    record.osnapGlyph = r.displayOsnapGlyph;
    record.tooltip = r.tooltip;
    record.retried = r.retry;
  }
  // A point the filter refused is hidden from the monitors, yet it still goes into the history
  // with its retried flag set.
  if (!record.retried) {
    input.computedPoint = record.result;
    // Monitors may add or remove monitors while being called, so the loop walks a copy. The lookup
    // in the live list skips one removed meanwhile, and one added now is first called for the next
    // point.
    const auto monitors = monitors_;
    for (InputPointMonitor *m : monitors) {
      if (std::find(monitors_.begin(), monitors_.end(), m) == monitors_.end()) continue;
      InputPointMonitorResult r;
      m->monitorInputPoint(input, r);
      if (!r.additionalTooltip.empty())
        record.tooltip += (record.tooltip.empty() ? "" : "\n") + r.additionalTooltip;
    }
  }
  if (retry) *retry = record.retried;
  // Copied out first because the record is moved into the history on the next line.
  const Point3d result = record.result;
  appendBounded(history_, std::move(record));
  return result;
}

} // namespace host
