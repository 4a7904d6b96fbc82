// One host question per step of a geometric input.
#include "plugin/shell/pointprompts.h"

#include "host/app/facade.h"

namespace {

// Puts one host question per call, on a fresh line and with the input flags set just before it.
// Coordinates and angles reach the caller only on RTNORM, and the host's result is handed back
// unchanged. Cancel and Enter alone touch the input status here, so a keyword or error result
// leaves it as it was.
void noValue(int result, int cancelStatus) {
  if (result == host::RTCAN) SetInputStatus(cancelStatus);
  if (result == host::RTNONE) SetInputStatus(INPUT_NONE);
}

} // namespace

int AskFirstStep(int bits, const char *keywords, const char *prompt, double out[2]) {
  acedPrompt("\n");
  acedInitGet(bits, keywords);
  ads_point p{};
  const int r = acedGetPoint(nullptr, prompt, p);
  if (r == host::RTNORM) {
    out[0] = p[0];
    out[1] = p[1];
  }
  noValue(r, INPUT_CANCEL);
  return r;
}

int AskNextStep(int bits, const double base[2], const char *prompt, PointGetter getter, double out[2]) {
  acedPrompt("\n");
  acedInitGet(bits, nullptr);
  const ads_point b = {base[0], base[1], 0.0};
  ads_point p{};
  const int r = getter(b, prompt, p);
  if (r == host::RTNORM) {
    out[0] = p[0];
    out[1] = p[1];
  }
  noValue(r, INPUT_ABORT);
  return r;
}

int AskAngleStep(int bits, const char *keywords, const double *base, const char *prompt, double *angle) {
  acedPrompt("\n");
  acedInitGet(bits, keywords);
  ads_point b{};
  if (base != nullptr) b[0] = base[0], b[1] = base[1];
  // The host writes into a copy, so a cancelled or empty answer leaves the caller's current angle
  // intact.
  double a = *angle;
  const int r = acedGetAngle(base != nullptr ? b : nullptr, prompt, &a);
  if (r == host::RTNORM) *angle = a;
  noValue(r, INPUT_ABORT);
  return r;
}
