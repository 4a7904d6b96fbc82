// The document's point manager: a filter moving scripted points, monitors
// seeing the result, and input context reactors told of each request in
// order, including a reactor that installs a filter for each point request.
#include "host/input/editor.h"
#include "host/input/jig.h"
#include "host/script/script.h"

#include <gtest/gtest.h>

namespace {

using host::InputPoint;
using host::Point3d;

// Snaps x and y to whole numbers, like an object snap would.
struct GridSnap : host::InputPointFilter {
  // Counts calls for cursor moves as well as picks, including those that return early.
  int calls = 0;
  bool refuseNegative = false;
  // The return value is 0 on each path; what the filter wants is told through r alone. A retry
  // leaves before any new point, glyph or tooltip is set.
  int processInputPoint(const InputPoint &in, host::InputPointFilterResult &r) override {
    ++calls;
    if (!in.pointComputed) return 0;
    if (refuseNegative && in.computedPoint.x < 0) {
      r.setRetry(true);
      return 0;
    }
    r.setNewPoint({std::round(in.computedPoint.x), std::round(in.computedPoint.y), 0});
    r.setDisplayOsnapGlyph(true);
    r.setNewTooltipString("Grid");
    return 0;
  }
};

// Keeps the point as it stands after the filter, and whether it was a pick or just a move. Both
// lists grow by one per call, so equal positions belong to the same event.
struct Watcher : host::InputPointMonitor {
  std::vector<Point3d> seen;
  std::vector<bool> picked;
  int monitorInputPoint(const InputPoint &in, host::InputPointMonitorResult &r) override {
    seen.push_back(in.computedPoint);
    picked.push_back(in.picked);
    r.setAdditionalTooltipString("seen");
    return 0;
  }
};

TEST(HostPointManager, FilterChangesThePointAndMonitorsSeeIt) {
  // The cursor move passes through the filter and the monitors like the pick: 0.4,0.6 becomes 0,1
  // and 2.2,3.7 becomes 2,4.
  host::ScriptSource script("~0.4,0.6 2.2,3.7\n");
  host::Editor e(script);
  GridSnap snap;
  Watcher watch;
  auto &pm = e.inputPointManager();
  ASSERT_TRUE(pm.registerPointFilter(&snap));
  ASSERT_TRUE(pm.addPointMonitor(&watch));
  Point3d p;
  ASSERT_EQ(e.getPoint(nullptr, "P: ", &p), host::RTNORM);
  EXPECT_EQ(p, (Point3d{2, 4, 0}));
  EXPECT_EQ(snap.calls, 2); // the cursor move and the pick
  EXPECT_EQ(watch.seen, (std::vector<Point3d>{{0, 1, 0}, {2, 4, 0}}));
  EXPECT_EQ(watch.picked, (std::vector<bool>{false, true}));
  ASSERT_EQ(pm.history().size(), 2u);
  // The record holds the point both before and after the filter, so raw keeps 2.2,3.7 though the
  // request returned 2,4.
  const auto &last = pm.history().back();
  EXPECT_EQ(last.raw, (Point3d{2.2, 3.7, 0}));
  EXPECT_EQ(last.result, (Point3d{2, 4, 0}));
  EXPECT_TRUE(last.osnapGlyph);
  // The monitor's text is added on a line of its own below the filter's and does not replace it.
  EXPECT_EQ(last.tooltip, "Grid\nseen");
}

TEST(HostPointManager, OneFilterAtATime) {
  host::ScriptSource script("");
  host::Editor e(script);
  GridSnap a, b;
  auto &pm = e.inputPointManager();
  EXPECT_FALSE(pm.revokePointFilter());
  EXPECT_TRUE(pm.registerPointFilter(&a));
  // A second filter is refused and the first stays in place. To change filters, the current one
  // has to be revoked first.
  EXPECT_FALSE(pm.registerPointFilter(&b));
  EXPECT_EQ(pm.currentPointFilter(), &a);
  EXPECT_TRUE(pm.revokePointFilter());
  EXPECT_TRUE(pm.registerPointFilter(&b));
  EXPECT_EQ(pm.currentPointFilter(), &b);
  Watcher w;
  EXPECT_TRUE(pm.addPointMonitor(&w));
  // The same monitor can't be added twice, so it would not be told of one point twice; removing it
  // a second time reports false as well.
  EXPECT_FALSE(pm.addPointMonitor(&w));
  EXPECT_TRUE(pm.removePointMonitor(&w));
  EXPECT_FALSE(pm.removePointMonitor(&w));
}

TEST(HostPointManager, RefusedPointIsAskedAgain) {
  host::ScriptSource script("-1,0 1.2,0\n");
  host::Editor e(script);
  GridSnap snap;
  // The point -1,0 now makes the filter ask for a retry. getPoint then does not return: it shows
  // its prompt again and takes 1.2,0, which snaps to 1.
  snap.refuseNegative = true;
  e.inputPointManager().registerPointFilter(&snap);
  Point3d p;
  ASSERT_EQ(e.getPoint(nullptr, "P: ", &p), host::RTNORM);
  EXPECT_EQ(p, (Point3d{1, 0, 0}));
  EXPECT_EQ(e.transcript(), "P: -1,0\nP: 1.2,0\n");
}

TEST(HostPointManager, FilterWorksInWorldCoordinates) {
  struct Shifted : host::UcsProvider {
    // The origin lies half a grid step off, which separates the two systems: snapping 1.2 directly
    // in the UCS would give 1, not the expected 1.5.
    host::Ucs currentUcs() const override { return {{0.5, 0, 0}, {1, 0, 0}, {0, 1, 0}}; }
  } ucs;
  host::ScriptSource script("1.2,1.2\n");
  host::Editor e(script);
  e.setUcsProvider(&ucs);
  GridSnap snap;
  e.inputPointManager().registerPointFilter(&snap);
  Point3d p;
  ASSERT_EQ(e.getPoint(nullptr, "P: ", &p), host::RTNORM);
  // World 1.7 snaps to 2, which is 1.5 in the UCS.
  EXPECT_EQ(p, (Point3d{1.5, 1, 0}));
}

// Turns each callback into one line of text, so the order of requests, their statuses and some of
// their values can be compared as a single list.
struct Recorder : host::InputContextReactor {
  std::vector<std::string> events;
  void beginGetPoint(const Point3d *, int, const std::string &) override { events.push_back("beginGetPoint"); }
  void endGetPoint(int status, const Point3d &, const std::string &kw) override {
    // Status and keyword are joined without a space, which is why the expected list holds
    // "-5005Undo".
    events.push_back("endGetPoint " + std::to_string(status) + kw);
  }
  void beginGetCorner(const Point3d &, int, const std::string &) override { events.push_back("beginGetCorner"); }
  void endGetCorner(int status, const Point3d &, const std::string &) override {
    events.push_back("endGetCorner " + std::to_string(status));
  }
  void beginGetDistance(const Point3d *, int, const std::string &) override { events.push_back("beginGetDistance"); }
  void endGetDistance(int status, double d, const std::string &) override {
    events.push_back("endGetDistance " + std::to_string(status) + " " + std::to_string(int(d)));
  }
  void beginGetAngle(const Point3d *, int, const std::string &) override { events.push_back("beginGetAngle"); }
  void endGetAngle(int status, double, const std::string &) override {
    events.push_back("endGetAngle " + std::to_string(status));
  }
  void beginGetReal(int, const std::string &) override { events.push_back("beginGetReal"); }
  void endGetReal(int status, double, const std::string &) override {
    events.push_back("endGetReal " + std::to_string(status));
  }
  void beginGetInteger(int, const std::string &) override { events.push_back("beginGetInteger"); }
  void endGetInteger(int status, int v, const std::string &) override {
    events.push_back("endGetInteger " + std::to_string(status) + " " + std::to_string(v));
  }
  void beginGetString(bool, int) override { events.push_back("beginGetString"); }
  void endGetString(int status, const std::string &t) override {
    events.push_back("endGetString " + std::to_string(status) + " " + t);
  }
  void beginGetKeyword(int, const std::string &kw) override { events.push_back("beginGetKeyword " + kw); }
  void endGetKeyword(int status, const std::string &kw) override {
    events.push_back("endGetKeyword " + std::to_string(status) + " " + kw);
  }
  void beginDragSequence(const std::string &prompt) override { events.push_back("beginDrag " + prompt); }
  void endDragSequence(int status) override { events.push_back("endDrag " + std::to_string(status)); }
};

TEST(HostPointManager, ContextReactorEventOrder) {
  // One token serves each request in turn: 1,1 a point, u the keyword, 2,2 the corner, 3 the
  // distance, 45 the angle, and so on. ^C cancels the last point request before the drag, and 5,5
  // is left for the drag.
  host::ScriptSource script("1,1 u 2,2 3 45 1.5 7 word y ^C 5,5\n");
  host::Editor e(script);
  Recorder rec;
  ASSERT_TRUE(e.inputPointManager().addInputContextReactor(&rec));
  Point3d p;
  double d;
  int i;
  std::string s;
  e.getPoint(nullptr, "", &p);
  // Keywords apply to the next request only, so this has to stand directly before the getPoint
  // that is to accept "u".
  e.initGet(0, "Undo");
  e.getPoint(&p, "", &p);
  e.getCorner(p, "", &p);
  e.getDist(&p, "", &d);
  e.getAngle(&p, "", &d);
  e.getReal("", &d);
  e.getInt("", &i);
  e.getString(false, "", &s);
  e.initGet(0, "Yes No");
  e.getKword("", &s);
  e.getPoint(nullptr, "", &p);
  struct PointJig : host::Jig {
    Point3d p;
    DragStatus sampler() override { return acquirePoint(p); }
    bool update() override { return true; }
    const host::JigEntity *entity() const override { return nullptr; }
  } jig;
  jig.setDispPrompt("Drag: ");
  // The reactor hears of a drag as one begin and one end. The point acquired inside it produces no
  // beginGetPoint, and a drag that ends with a pick reports 0 where a request reports 5100.
  jig.drag(e);
  ASSERT_TRUE(e.inputPointManager().removeInputContextReactor(&rec));
  // The script is used up, so this request is cancelled, yet neither its begin nor its end may
  // show up in the list.
  e.getPoint(nullptr, "", &p); // not seen any more
  const std::vector<std::string> want = {
      "beginGetPoint",      "endGetPoint 5100",         "beginGetPoint",    "endGetPoint -5005Undo",
      "beginGetCorner",     "endGetCorner 5100",        "beginGetDistance", "endGetDistance 5100 3",
      "beginGetAngle",      "endGetAngle 5100",         "beginGetReal",     "endGetReal 5100",
      "beginGetInteger",    "endGetInteger 5100 7",     "beginGetString",   "endGetString 5100 word",
      "beginGetKeyword Yes No", "endGetKeyword 5100 Yes", "beginGetPoint",  "endGetPoint -5002",
      "beginDrag Drag: ",   "endDrag 0",
  };
  EXPECT_EQ(rec.events, want);
}

// As a plug-in's automatic snap does: a reactor that puts its filter in at
// the start of every point request and takes it out at the end, putting
// back the filter that was there before.
struct SnapInstaller : host::InputContextReactor {
  // This pointer and mine must be set before the first request, as both callbacks use them.
  host::InputPointManager *pm = nullptr;
  host::InputPointFilter *mine = nullptr, *previous = nullptr;
  void beginGetPoint(const Point3d *, int, const std::string &) override {
    // Remembered before anything changes, since the manager holds one filter and won't take a
    // second beside it. The new filter goes in only if there was none or the old one could be
    // revoked.
    previous = pm->currentPointFilter();
    if (!previous || pm->revokePointFilter()) pm->registerPointFilter(mine);
  }
  void endGetPoint(int, const Point3d &, const std::string &) override {
    // Its own filter has to come out first, or putting the previous one back would be refused. If
    // there was none before, the manager is left without a filter.
    pm->revokePointFilter();
    if (previous) pm->registerPointFilter(previous);
    previous = nullptr;
  }
};

TEST(HostPointManager, ReactorInstallsAFilterForEachPointRequest) {
  host::ScriptSource script("1.4,1.4 1.4,1.4 3.4,1.4\n");
  host::Editor e(script);
  auto &pm = e.inputPointManager();
  GridSnap snap, other;
  SnapInstaller installer;
  installer.pm = &pm;
  installer.mine = &snap;
  // Registered before the first request, so that the reactor has a filter to set aside and
  // restore.
  pm.registerPointFilter(&other);
  pm.addInputContextReactor(&installer);
  Point3d p;
  ASSERT_EQ(e.getPoint(nullptr, "", &p), host::RTNORM);
  EXPECT_EQ(snap.calls, 1);
  EXPECT_EQ(other.calls, 0);
  EXPECT_EQ(pm.currentPointFilter(), &other); // restored
  // A distance request is no point request: the registered filter serves it.
  double d = 0;
  ASSERT_EQ(e.getDist(nullptr, "", &d), host::RTNORM);
  // Without a base the distance takes two points. The filter turns them into 1,1 and 3,1, hence 2
  // and the two calls of other, while snap stays at the one call it had.
  EXPECT_EQ(d, 2);
  EXPECT_EQ(other.calls, 2);
  EXPECT_EQ(snap.calls, 1);
}

} // namespace
