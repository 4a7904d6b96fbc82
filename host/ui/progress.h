// The status bar's progress meter: a label and a position in a range. The
// model records every start, move and restore; a terminal view draws it as a
// text bar on a stream, redrawn only when the shown percentage changes; a
// window shows it in its status bar.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct ProgressEvent {
  enum class Kind { Start, Pos, Restore };
  Kind kind = Kind::Start;
  std::string label;
  int value = 0; // Start: the range's end; Pos: the position
  int percent = 0;
};

class ProgressMeter {
public:
  // terminal: where the bar is drawn (standard error on a terminal), or
  // nullptr to draw nothing.
  explicit ProgressMeter(std::FILE* terminal = nullptr) : terminal_(terminal) {}

  int start(const std::string& label, int minimum = 0, int maximum = 100);
  int pos(int position);
  int restore();

  bool active() const { return active_; }
  int percent() const { return percent_; }
  const std::string& label() const { return label_; }
  const std::vector<ProgressEvent>& events() const { return events_; }

  // A window's status bar: told of every start, move and restore after the
  // model has taken it (the window keeps itself responsive from there).
  using View = std::function<void(const ProgressMeter&)>;
  void setView(View view) { view_ = std::move(view); }
  int redraws() const { return redraws_; }

private:
  void draw();

  std::FILE* terminal_;
  std::string label_;
  int minimum_ = 0, maximum_ = 100;
  int percent_ = -1;
  bool active_ = false;
  int redraws_ = 0;
  std::vector<ProgressEvent> events_;
  View view_;
};

} // namespace host
