// What the editor is asking for, as the view needs to know it: whether a
// point, corner, distance or angle request (or a jig's drag) waits, and from
// which base, so that cursor moves go to it and a rubber band follows them.
// Registered on every document's editor as an input context reactor.
#pragma once

#include <optional>
#include <vector>

#include "host/input/pointmanager.h"

namespace host {

class PointRequests : public InputContextReactor {
public:
  // A request that takes cursor moves waits.
  bool active() const { return !stack_.empty(); }
  // Its base point (UCS) when it has one, and whether it shows a box.
  std::optional<Point3d> base() const { return active() ? stack_.back().base : std::nullopt; }
  bool box() const { return active() && stack_.back().box; }

  void beginGetPoint(const Point3d *base, int, const std::string &) override { push(base, false); }
  void endGetPoint(int, const Point3d &, const std::string &) override { pop(); }
  void beginGetCorner(const Point3d &base, int, const std::string &) override { push(&base, true); }
  void endGetCorner(int, const Point3d &, const std::string &) override { pop(); }
  void beginGetDistance(const Point3d *base, int, const std::string &) override { push(base, false); }
  void endGetDistance(int, double, const std::string &) override { pop(); }
  void beginGetAngle(const Point3d *base, int, const std::string &) override { push(base, false); }
  void endGetAngle(int, double, const std::string &) override { pop(); }
  void beginDragSequence(const std::string &) override { push(nullptr, false); }
  void endDragSequence(int) override { pop(); }

private:
  struct Request {
    std::optional<Point3d> base;
    bool box = false;
  };
  void push(const Point3d *base, bool box) {
    stack_.push_back({base ? std::optional<Point3d>(*base) : std::nullopt, box});
  }
  void pop() {
    if (!stack_.empty()) stack_.pop_back();
  }
  std::vector<Request> stack_;
};

} // namespace host
