// A document's input point manager: the one point filter, the point
// monitors and the input context reactors that the editor calls around and
// during every input request.
//
// Headless, every point a script gives to a point request (picked "x,y" or a
// cursor move "~x,y") is treated as the cursor's computed point: the filter
// may replace it, then every monitor sees the result. Points handed to
// filters and monitors are world points.
#pragma once

#include "host/core/geom.h"
#include "host/input/boundedlog.h"

#include <string>
#include <vector>

namespace host {

// What a filter or monitor is shown about one input point.
struct InputPoint {
  Point3d rawPoint;          // as the script gave it (world)
  Point3d computedPoint;     // after the host's own processing (the same, headless)
  bool pointComputed = true; // false when the input has no point (a typed number)
  bool picked = false;       // true for a pick, false for a cursor move
  const Point3d *lastPoint = nullptr; // the base point of the request, if any
};

// What a filter may answer.
struct InputPointFilterResult {
  bool hasNewPoint = false;
  Point3d newPoint;
  bool displayOsnapGlyph = false;
  std::string tooltip;
  bool retry = false; // refuse the point: the request asks again

  void setNewPoint(Point3d p) { hasNewPoint = true, newPoint = p; }
  void setDisplayOsnapGlyph(bool on) { displayOsnapGlyph = on; }
  void setNewTooltipString(std::string text) { tooltip = std::move(text); }
  void setRetry(bool on) { retry = on; }
};

// What a monitor may add.
struct InputPointMonitorResult {
  std::string additionalTooltip;
  void setAdditionalTooltipString(std::string text) { additionalTooltip = std::move(text); }
};

class InputPointFilter {
public:
  virtual ~InputPointFilter() = default;
  // Returns an error status (0 = fine); the result says what changes.
  virtual int processInputPoint(const InputPoint &input, InputPointFilterResult &result) = 0;
};

class InputPointMonitor {
public:
  virtual ~InputPointMonitor() = default;
  // input.computedPoint is the point after the filter.
  virtual int monitorInputPoint(const InputPoint &input, InputPointMonitorResult &result) = 0;
};

// Begin and end of each kind of input request, in the order they happen.
// end* receive the request's result code (RTNORM, RTNONE, RTCAN, RTKWORD ...)
// and the answer when there is one. Every notification defaults to nothing.
class InputContextReactor {
public:
  virtual ~InputContextReactor() = default;
  virtual void beginGetPoint(const Point3d * /*base*/, int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetPoint(int /*status*/, const Point3d & /*point*/, const std::string & /*keyword*/) {}
  virtual void beginGetCorner(const Point3d & /*base*/, int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetCorner(int /*status*/, const Point3d & /*point*/, const std::string & /*keyword*/) {}
  virtual void beginGetDistance(const Point3d * /*base*/, int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetDistance(int /*status*/, double /*distance*/, const std::string & /*keyword*/) {}
  virtual void beginGetAngle(const Point3d * /*base*/, int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetAngle(int /*status*/, double /*angle*/, const std::string & /*keyword*/) {}
  virtual void beginGetReal(int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetReal(int /*status*/, double /*value*/, const std::string & /*keyword*/) {}
  virtual void beginGetInteger(int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetInteger(int /*status*/, int /*value*/, const std::string & /*keyword*/) {}
  virtual void beginGetString(bool /*allowSpaces*/, int /*flags*/) {}
  virtual void endGetString(int /*status*/, const std::string & /*text*/) {}
  virtual void beginGetKeyword(int /*flags*/, const std::string & /*keywords*/) {}
  virtual void endGetKeyword(int /*status*/, const std::string & /*keyword*/) {}
  virtual void beginEntsel() {}
  virtual void endEntsel(int /*status*/) {}
  virtual void beginNentsel() {}
  virtual void endNentsel(int /*status*/) {}
  virtual void beginSSGet() {}
  virtual void endSSGet(int /*status*/) {}
  virtual void beginDragSequence(const std::string & /*prompt*/) {}
  virtual void endDragSequence(int /*status*/) {}
};

// One point seen by the manager, kept so tests and the window can show it.
struct InputPointRecord {
  Point3d raw;         // what the script gave (world)
  Point3d result;      // after the filter (world)
  bool picked = false; // pick or cursor move
  bool osnapGlyph = false;
  std::string tooltip; // the filter's, then each monitor's addition on new lines
  bool retried = false;
};

class InputPointManager {
public:
  // One filter at a time, as on the platform: registering while another is
  // registered fails (revoke it first); revoking with none fails.
  bool registerPointFilter(InputPointFilter *filter);
  bool revokePointFilter();
  InputPointFilter *currentPointFilter() const { return filter_; }

  bool addPointMonitor(InputPointMonitor *monitor);
  bool removePointMonitor(InputPointMonitor *monitor);
  bool addInputContextReactor(InputContextReactor *reactor);
  bool removeInputContextReactor(InputContextReactor *reactor);

  // Runs one point through the filter and the monitors and records it
  // (the record keeps the latest points, see boundedlog.h).
  // Returns the point to use; *retry is set when the filter refused it.
  Point3d process(Point3d world, bool picked, const Point3d *base, bool *retry);
  const std::vector<InputPointRecord> &history() const { return history_; }

  // Calls f on each input context reactor, in the order they were added,
  // tolerating reactors that remove themselves meanwhile.
  template <class F> void notify(F &&f) {
    const auto copy = reactors_;
    for (InputContextReactor *r : copy)
      if (isReactor(r)) f(*r);
  }

private:
  bool isReactor(InputContextReactor *r) const;

  InputPointFilter *filter_ = nullptr;
  std::vector<InputPointMonitor *> monitors_;
  std::vector<InputContextReactor *> reactors_;
  std::vector<InputPointRecord> history_;
};

} // namespace host
