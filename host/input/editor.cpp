// The editor's output, answers, transient graphics, coordinates and hooks.
// The input requests themselves are in requests.cpp.
#include "host/input/editor.h"

#include "host/input/answerparse.h"
#include "host/script/answers.h"
#include "host/script/script.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace host {

// Feeds answers to the input calls and collects what the editor prints. nextAnswer takes injected
// text before it asks the answer source and runs transparent commands itself, so its callers see a
// cancel, the end, an Enter or a text. Output goes through write, to the transcript first and then
// to the sink. Typed points are read in the UCS by parsePoint, and filterPoint carries them
// through world coordinates for the input point manager and back. The answer source is held by
// reference and must outlive the editor.
Editor::Editor(AnswerSource &answers) : answers_(answers) {}

void Editor::write(std::string_view text) {
  transcript_ += text;
  if (sink_) sink_(text);
}

void Editor::prompt(std::string_view text) { write(text); }

void Editor::printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass below uses up args, so the pass that writes the text needs a copy taken
  // beforehand.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    // One byte more than n leaves room for the terminating null, which resize then cuts off: "abc"
    // has n 3, a buffer of 4 and a final size of 3.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
    write(text);
  }
  va_end(again);
}

void Editor::injectInput(std::string_view text) {
  ScriptSource split{std::string(text)};
  std::vector<std::string> tokens;
  while (std::optional<std::string> t = split.nextToken()) tokens.push_back(std::move(*t));
  // After earlier injected text not yet taken: in the order it was sent.
  for (std::string &t : tokens) injected_.push_back(std::move(t));
}

Editor::Answer Editor::nextAnswer(std::string_view promptText) {
  while (true) {
    std::optional<std::string> token;
    // Remembered before the token leaves the queue, because the check on transparent commands
    // below still needs to know where it came from.
    const bool sent = !injected_.empty();
    if (sent) {
      token = std::move(injected_.front());
      injected_.pop_front();
    } else {
      token = answers_.nextToken();
    }
    // Cancel and end of answers print the same text, but the kind keeps them apart for the caller.
    if (!token || *token == kCancelToken) {
      write("*Cancel*\n");
      return {token ? Answer::Cancel : Answer::End, {}};
    }
    if (echo_ && !token->starts_with('~')) write(*token + "\n");
    // A lone quote is too short to name a command and goes on as ordinary text.
    if (token->size() > 1 && token->front() == '\'') {
      const std::string name = token->substr(1);
      // Refused inside another transparent command and from sent text: a
      // command that sends itself, or a script of nothing but transparent
      // commands, would otherwise run without end or nest without bound.
      if (inTransparent_ || sent) {
        write("** " + name + " cannot be run transparently here **\n");
      } else if (transparent_) {
        // The command's own requests are its own, even inside a pick.
        inTransparent_ = true;
        const int quiet = std::exchange(quietRequests_, 0);
        transparent_(name);
        quietRequests_ = quiet;
        inTransparent_ = false;
      } else {
        write("Unknown command \"" + name + "\".\n");
      }
      // The caller never learns that a command was typed, so the prompt is repeated here before a
      // fresh token is taken.
      write(promptText);
      continue;
    }
    if (token->empty()) return {Answer::Enter, {}};
    return {Answer::Text, std::move(*token)};
  }
}

void Editor::reject(std::string_view why, std::string_view promptText) {
  write(why);
  write("\n");
  write(promptText);
}

void Editor::setLastKeyword(std::string word) {
  lastKeyword_ = std::move(word);
  hasKeyword_ = true;
}

// Gives RTERROR, with *out untouched, until setLastKeyword has been called once. out may be null
// to ask only whether there is a keyword.
int Editor::getInput(std::string *out) const {
  if (!hasKeyword_) return RTERROR;
  if (out) *out = lastKeyword_;
  return RTNORM;
}

std::optional<Point3d> Editor::parsePoint(std::string_view token, const Point3d *base) const {
  return parsePointText(token, base ? *base : lastPoint_);
}

std::optional<Point3d> Editor::filterPoint(Point3d ucsPoint, bool picked, const Point3d *base) {
  Point3d world, worldBase;
  // With degenerate UCS axes trans fails and the coordinates pass through unchanged; the way back
  // below falls back likewise.
  if (!trans(ucsPoint, CoordSys::Ucs, CoordSys::World, false, &world)) world = ucsPoint;
  if (base && !trans(*base, CoordSys::Ucs, CoordSys::World, false, &worldBase)) worldBase = *base;
  bool retry = false;
  const Point3d result = points_.process(world, picked, base ? &worldBase : nullptr, &retry);
  if (retry) return std::nullopt;
  Point3d back;
  if (!trans(result, CoordSys::World, CoordSys::Ucs, false, &back)) back = result;
  return back;
}

int Editor::grDraw(Point3d from, Point3d to, int color, bool highlight) {
  graphics_.draw({from, to, color, highlight});
  return RTNORM;
}

int Editor::grVecs(const std::vector<GrVector> &vectors, const Matrix3d *transform) {
  // Copied by value, so that the transform leaves the caller's vectors as they were.
  for (GrVector v : vectors) {
    if (transform) {
      v.from = transform->apply(v.from);
      v.to = transform->apply(v.to);
    }
    graphics_.draw(v);
  }
  return RTNORM;
}

int Editor::redraw() {
  graphics_.clear();
  return RTNORM;
}

Ucs Editor::currentUcs() const { return ucs_ ? ucs_->currentUcs() : Ucs{}; }

bool Editor::trans(Point3d in, CoordSys from, CoordSys to, bool displacement, Point3d *out) const {
  const Ucs u = currentUcs();
  const double lx = u.xAxis.length(), ly = u.yAxis.length();
  if (lx == 0 || ly == 0) return false;
  // Only the directions of the axes count: an x axis of (2,0,0) becomes (1,0,0), so lengths are
  // not scaled by it.
  const Vector3d x = (1 / lx) * u.xAxis, y = (1 / ly) * u.yAxis;
  Vector3d z = cross(x, y);
  const double lz = z.length();
  // The cross product of two unit vectors is as long as the sine of their angle, so this refuses
  // parallel axes, which span no plane.
  if (lz < 1e-12) return false;
  z = (1 / lz) * z;
  const Matrix3d ucsToWorld = Matrix3d::fromAxes(u.origin, x, y, z);
  Matrix3d worldToUcs;
  if (!ucsToWorld.inverse(&worldToUcs)) return false;

  // Display coordinates are world coordinates (see CoordSys).
  const bool fromUcs = from == CoordSys::Ucs, toUcs = to == CoordSys::Ucs;
  // Stays as it is when neither or both sides are the UCS, though degenerate axes have already
  // failed the call by then.
  Point3d p = in;
  if (fromUcs && !toUcs) {
    // A displacement ignores the origin. With the origin at (10,0,0) and default axes, UCS (1,2,0)
    // becomes world (11,2,0) as a point but stays (1,2,0) as a displacement.
    if (displacement) {
      const Vector3d v = ucsToWorld.applyVector({p.x, p.y, p.z});
      p = {v.x, v.y, v.z};
    } else {
      p = ucsToWorld.apply(p);
    }
  } else if (!fromUcs && toUcs) {
    if (displacement) {
      const Vector3d v = worldToUcs.applyVector({p.x, p.y, p.z});
      p = {v.x, v.y, v.z};
    } else {
      p = worldToUcs.apply(p);
    }
  }
  if (out) *out = p;
  return true;
}

int Editor::command(const std::vector<std::string> &tokens) { return command_ ? command_(tokens) : RTERROR; }

} // namespace host
