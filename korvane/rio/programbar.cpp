// The programs' progress bar: one run's state, the terminal question asked at
// its start, and the clock read only when the percentage moves.
#include "korvane/rio/programbar.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

struct Bar {
  const char* label = "";
  Clock::time_point started{};
  bool terminal = false;
  bool drawn = false;
  int seen = -1;  // the last percentage reported, drawn or not
};

Bar bar;

}  // namespace

void ProgramBarStart(const char* label) {
  bar = Bar{label != nullptr ? label : "", Clock::now(), isatty(fileno(stderr)) == 1, false, -1};
}

void ProgramBarShow(int percent) {
  if (!bar.terminal || percent == bar.seen) return;
  bar.seen = percent;
  if (Clock::now() - bar.started < std::chrono::seconds(1)) return;
  const int filled = percent * 40 / 100;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", bar.label, filled,
               "########################################", 40 - filled, "", percent);
  bar.drawn = true;
}

void ProgramBarEnd() {
  if (bar.drawn) std::fputc('\n', stderr);
  bar.drawn = false;
}
