// The drag loop: samples from the editor's answers, the jig's entity shown
// after every accepted sample.
#include "host/input/jig.h"

#include "host/input/answerparse.h"
#include "host/input/editor.h"

#include <cmath>
#include <numbers>

namespace host {

// Runs a drag by asking the jig's sampler for one sample after another until one of them ends it.
// The sampler calls an acquire method, which reads the editor's answers, stores the value and sets
// acquired_ and lastSample_; these flags and the returned status steer the loop. After a normal
// sample, update moves the entity and show logs it as a frame. editor_ is set only while the drag
// runs, so acquiring outside it yields kCancel.
Jig::DragStatus Jig::drag(Editor &editor) {
  editor_ = &editor;
  InputPointManager &points = editor.inputPointManager();
  points.notify([&](InputContextReactor &r) { r.beginDragSequence(prompt_); });
  editor.prompt(prompt_);
  DragStatus status = kCancel;
  while (true) {
    // Both flags describe a single sample; a value left from the previous round would hide a
    // sampler that asked nothing or end the drag too early.
    lastSample_ = false;
    acquired_ = false;
    status = sampler();
    // A sampler that asked nothing would be asked again forever.
    if (!acquired_) {
      status = kCancel;
      break;
    }
    // An update that returns false skips the frame but does not stop the drag.
    if (status == kNormal && update()) show();
    if (status != kNormal && status != kNoChange) break;
    if (lastSample_) {
      // A pick that changed nothing still ends the drag normally.
      status = kNormal;
      break;
    }
  }
  points.notify([&](InputContextReactor &r) { r.endDragSequence(status); });
  editor_ = nullptr;
  return status;
}

// Logs the frame marker before its vectors, so a reader of the log can tell where each frame
// starts. A jig without an entity logs nothing.
void Jig::show() {
  const JigEntity *shown = entity();
  if (!shown) return;
  std::vector<GrVector> vectors;
  shown->vectors(vectors);
  TransientGraphics &g = editor_->graphics();
  g.log(GraphicsEvent::JigFrame, {});
  for (const GrVector &v : vectors) g.log(GraphicsEvent::JigVector, v);
}

Jig::DragStatus Jig::acquirePoint(Point3d &point) { return acquire(Want::Point, nullptr, &point, nullptr); }
Jig::DragStatus Jig::acquirePoint(Point3d &point, const Point3d &base) {
  return acquire(Want::Point, &base, &point, nullptr);
}
Jig::DragStatus Jig::acquireDist(double &distance) { return acquire(Want::Dist, nullptr, nullptr, &distance); }
Jig::DragStatus Jig::acquireDist(double &distance, const Point3d &base) {
  return acquire(Want::Dist, &base, nullptr, &distance);
}
Jig::DragStatus Jig::acquireAngle(double &angle) { return acquire(Want::Angle, nullptr, nullptr, &angle); }
Jig::DragStatus Jig::acquireAngle(double &angle, const Point3d &base) {
  return acquire(Want::Angle, &base, nullptr, &angle);
}

// Loops until an answer gives a value or ends the drag, so the sampler never sees a refused one.
// The caller's variable is written only when the result is kNormal.
Jig::DragStatus Jig::acquire(Want want, const Point3d *worldBase, Point3d *point, double *value) {
  acquired_ = true;
  if (!editor_) return kCancel;
  Editor &e = *editor_;
  // The jig works in world coordinates; answers are typed in the UCS.
  Point3d base;
  if (worldBase && !e.trans(*worldBase, CoordSys::World, CoordSys::Ucs, false, &base)) base = *worldBase;
  const Point3d *ucsBase = worldBase ? &base : nullptr;
  // A list that cannot be read leaves this empty, and then no answer is taken as a keyword.
  const std::optional<KeywordList> keywords = KeywordList::parse(keywords_);
  while (true) {
    const Editor::Answer a = e.nextAnswer(prompt_);
    if (a.kind == Editor::Answer::End || a.kind == Editor::Answer::Cancel) {
      lastSample_ = true;
      return kCancel;
    }
    if (a.kind == Editor::Answer::Enter) {
      if (controls_ & kNullResponseAccepted) {
        lastSample_ = true;
        return kNull;
      }
      e.reject("Requires a point or a value.", prompt_);
      continue;
    }
    const bool move = a.text.starts_with('~');
    const std::string_view body = std::string_view(a.text).substr(move ? 1 : 0);
    if (!move && keywords) {
      const int k = keywords->match(a.text);
      // Keywords are tried before values. There are nine statuses, so index 0 gives kKW1 and index
      // 8 gives kKW9; a match further down the list is read as a value instead.
      if (k >= 0 && k < 9) {
        e.setLastKeyword(keywords->keywords()[static_cast<std::size_t>(k)].global);
        lastSample_ = true;
        return static_cast<DragStatus>(kKW1 + k);
      }
    }
    double number = 0;
    bool isNumber = false;
    if (want != Want::Point) {
      if (const std::optional<double> n = parseNumber(body)) {
        // Typed degrees become radians in one turn: 90 gives pi/2 and -90 gives 3 pi/2.
        number = want == Want::Angle ? normalizeAngle(*n * std::numbers::pi / 180) : *n;
        isNumber = true;
      }
    }
    if (!isNumber) {
      const std::optional<Point3d> typed = e.parsePoint(body, ucsBase);
      if (!typed) {
        // Only text that is neither a number nor a point gets here, and a cursor move is never
        // handed over as other input.
        if (!move && (controls_ & kAcceptOtherInputString)) {
          other_ = a.text;
          lastSample_ = true;
          return kOther;
        }
        e.reject("Invalid input.", prompt_);
        continue;
      }
      // The filter gets the point as typed, before z is dropped below. When it refuses, the prompt
      // is shown again without a complaint.
      const std::optional<Point3d> p = e.filterPoint(*typed, !move, ucsBase);
      if (!p) {
        e.prompt(prompt_);
        continue;
      }
      if (ucsBase) e.graphics().log(GraphicsEvent::RubberBand, {*ucsBase, *p, 7, false});
      Point3d onPlane = *p;
      // Without 3-D input the point lies in the UCS plane.
      if (!(controls_ & kAccept3dCoordinates)) onPlane.z = 0;
      Point3d world;
      if (!e.trans(onPlane, CoordSys::Ucs, CoordSys::World, false, &world)) world = onPlane;
      if (want == Want::Point) {
        *point = world;
      } else {
        // Measured in the UCS, like typed angles.
        const Vector3d d = onPlane - (ucsBase ? *ucsBase : e.lastPoint());
        // z plays no part, even with 3-D input. From base (1,1) to (4,5) the distance is 5 and the
        // angle is atan2(4,3), about 0.927.
        number = want == Want::Angle ? normalizeAngle(std::atan2(d.y, d.x)) : std::hypot(d.x, d.y);
      }
      // Only a pick moves the last point. If moves did too, "@" answers and measurements without a
      // base would start from the cursor's latest position.
      if (!move) e.setLastPoint(*p);
    }
    // Holds for typed and measured distances and for moves as well; angles are not checked.
    if (want == Want::Dist) {
      if ((number == 0 && (controls_ & kNoZeroResponseAccepted)) ||
          (number < 0 && (controls_ & kNoNegativeResponseAccepted))) {
        e.reject(number == 0 ? "Requires a nonzero value." : "Value must be positive.", prompt_);
        continue;
      }
    }
    if (value) *value = number;
    lastSample_ = !move;
    return kNormal;
  }
}

} // namespace host
