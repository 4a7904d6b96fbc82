// The progress meter's model and its text bar.
#include "host/ui/progress.h"

#include <algorithm>

#include "host/core/result.h"

namespace host {

namespace {
// Keeps a label, a range and a whole percentage, logs each call it accepts as an event, and draws
// a text bar when it has a terminal stream. start() must come before pos(), which fails while the
// meter is inactive.
constexpr int kBarWidth = 40;
}

int ProgressMeter::start(const std::string& label, int minimum, int maximum) {
  label_ = label;
  minimum_ = minimum;
  // The range is at least one, so pos() cannot divide by zero.
  maximum_ = maximum > minimum ? maximum : minimum + 1;
  active_ = true;
  percent_ = 0;
  events_.push_back({ProgressEvent::Kind::Start, label, maximum, 0});
  draw();
  if (view_) view_(*this);
  return RTNORM;
}

int ProgressMeter::pos(int position) {
  if (!active_) return RTERROR;
  long long span = static_cast<long long>(maximum_) - minimum_;
  // Positions outside the range are clamped: in 0 to 200, 50 gives 25 percent and 300 gives 100.
  long long done = std::clamp<long long>(static_cast<long long>(position) - minimum_, 0, span);
  int percent = static_cast<int>(done * 100 / span);
  events_.push_back({ProgressEvent::Kind::Pos, label_, position, percent});
  if (percent != percent_) {
    percent_ = percent;
    draw();
  }
  // Called even when the percentage, and so the bar, did not change.
  if (view_) view_(*this);
  return RTNORM;
}

int ProgressMeter::restore() {
  if (active_ && terminal_) {
    // Blank the bar's line so the next output starts clean.
    std::fprintf(terminal_, "\r%*s\r", static_cast<int>(label_.size()) + kBarWidth + 8, "");
    std::fflush(terminal_);
  }
  active_ = false;
  percent_ = -1;
  events_.push_back({ProgressEvent::Kind::Restore, label_, 0, 0});
  if (view_) view_(*this);
  return RTNORM;
}

void ProgressMeter::draw() {
  if (!terminal_) return;
  ++redraws_;
  char bar[kBarWidth + 1];
  // Rounds down: 37 percent fills 14 of 40 places.
  int filled = percent_ * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(terminal_, "\r%s [%s] %3d%%", label_.c_str(), bar, percent_);
  std::fflush(terminal_);
}

} // namespace host
