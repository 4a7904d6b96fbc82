// Angles, rotations, scale factors and sizes asked around a base point.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geomkit/geoangle.h"
#include "host/app/facade.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"
#include "plugin/shell/pointprompts.h"

namespace {

// Asks the user for a base point and then for an angle, scale factors, a distance or a box size,
// and turns the answers into numbers. Most functions collect into locals and copy to the caller's
// variables once the last prompt has succeeded, so a cancelled dialogue leaves the old values in
// place. They return 1 for a full answer and 0 otherwise. Incoming values double as defaults, and
// angles are held in radians but shown in degrees.
constexpr int kTextBadScale = 44;
constexpr int kTextBasePoint = 83;
constexpr int kTextRotation = 85;
constexpr int kTextReferenceAngle = 86;
constexpr int kTextNewAngle = 87;
constexpr int kTextScaleFactors = 88;
constexpr int kTextReferenceCorner1 = 90;
constexpr int kTextReferenceCorner2 = 91;
constexpr int kTextLineStart = 99;
constexpr int kTextLineEnd = 100;
constexpr int kTextReferenceKeyword = 159;
constexpr int kTextPoint = 465;
constexpr int kTextAngle = 466;
constexpr int kTextScaleReference = 481;
constexpr int kTextRotationShown = 879;
constexpr int kTextInsertion = 1170;
constexpr int kTextDistance = 1171;
constexpr int kTextTurn = 1172;

constexpr double kDegrees = 57.29577951308232;
constexpr double kTurn = 6.283185307179586;
constexpr int kNoNull = host::RSG_NONULL, kNoZero = host::RSG_NOZERO, kNoNeg = host::RSG_NONEG;

// The result points into the shared InputBuffer and holds until that buffer is next written, so
// use it before formatting another prompt.
const char *formatted(int text, double value) {
  FormatTextInto(InputBuffer, kInputBufferSize, PromptText(text), value);
  return InputBuffer;
}

// The base and its rotation, typed, picked, kept on Enter or, with the
// reference keyword offered, given as a new angle against a reference.
int baseAndRotation(double *angle, double base[2], int baseBits, int angleBits, int angleText,
                    const char *reference) {
  double b[2];
  if (AskFirstStep(baseBits, nullptr, PromptText(kTextBasePoint), b) != host::RTNORM) return 0;
  double a = *angle;
  const int r = AskAngleStep(angleBits, reference, b, formatted(angleText, *angle * kDegrees), &a);
  if (r == host::RTKWORD) {
    // Starts from the incoming angle, and Enter is accepted for the reference; the new angle that
    // follows must be given.
    double ref = *angle;
    const int rr = AskAngleStep(kNoNeg, nullptr, nullptr, formatted(kTextReferenceAngle, *angle * kDegrees), &ref);
    if (rr != host::RTNORM && rr != host::RTNONE) return 0;
    double now = 0;
    if (AskAngleStep(kNoNull | kNoNeg, nullptr, b, PromptText(kTextNewAngle), &now) != host::RTNORM) return 0;
    // Keeps the difference from going negative: reference 350 degrees and new angle 10 degrees
    // give 370 - 350 = 20.
    if (ref > now) now += kTurn;
    a = now - ref;
  } else if (r != host::RTNORM && r != host::RTNONE) {
    return 0;
  }
  base[0] = b[0];
  base[1] = b[1];
  *angle = a;
  return 1;
}

// True when the two points differ in both x and y, so the box between them has neither side zero.
bool offAxis(const double a[2], const double b[2]) { return a[0] != b[0] && a[1] != b[1]; }

// Taken ends the scale question, Refused repeats it after a message, Again repeats it silently.
enum class Reference { Taken, Refused, Again };

// The factors from two reference corners picked from the base.
Reference scaleByReference(const double base[2], double *sx, double *sy) {
  const int bits = kNoNull | kNoZero | kNoNeg;
  double c1[2], c2[2];
  if (AskNextStep(bits, base, PromptText(kTextReferenceCorner1), acedGetCorner, c1) != host::RTNORM)
    return Reference::Again;
  // These side lengths become divisors below, so a zero side has to be refused here.
  if (!offAxis(c1, base)) return Reference::Refused;
  DrawRubberBox(base, c1, -1, 0);
  const int r = AskNextStep(bits, base, PromptText(kTextReferenceCorner2), acedGetCorner, c2);
  // Repeats the call made before the prompt with the same arguments, ahead of the status test, so
  // it also runs when the second corner is not given.
  DrawRubberBox(base, c1, -1, 0);
  if (r != host::RTNORM) return Reference::Again;
  // A zero side here would give a factor of 0. From base (0, 0), corners (2, 4) and (3, 2) give
  // 1.5 and 0.5; absolute values keep the factors positive whichever side the corners lie on.
  if (!offAxis(c2, base)) return Reference::Refused;
  *sx = std::fabs(c2[0] - base[0]) / std::fabs(c1[0] - base[0]);
  *sy = std::fabs(c2[1] - base[1]) / std::fabs(c1[1] - base[1]);
  return Reference::Taken;
}

} // namespace

int AskPointAndAngle(double *angle, double point[2]) {
  double p[2];
  if (AskFirstStep(kNoNull | kNoZero | kNoNeg, nullptr, PromptText(kTextPoint), p) != host::RTNORM) return 0;
  double a = *angle;
  const int r = AskAngleStep(kNoNeg, nullptr, p, PromptText(kTextAngle), &a);
  if (r != host::RTNORM && r != host::RTNONE) return 0;
  point[0] = p[0];
  point[1] = p[1];
  *angle = a;
  return 1;
}

int AskBaseAndRotation(double *angle, double base[2], int offerReference) {
  return baseAndRotation(angle, base, kNoNull | kNoZero | kNoNeg, kNoNeg, kTextRotation,
                         offerReference ? PromptText(kTextReferenceKeyword) : nullptr);
}

int AskBaseAndAngle(double *angle, double base[2]) {
  // Unlike AskBaseAndRotation, this passes no kNoNeg, so negative answers are not barred, and it
  // offers no reference keyword.
  return baseAndRotation(angle, base, kNoNull | kNoZero, 0, kTextRotationShown, nullptr);
}

int AskBaseAndScale(double base[2], double *sx, double *sy) {
  double b[2];
  // Enter asks again; Esc, the end of a script or a host error ends it.
  for (;;) {
    const int r = AskFirstStep(kNoNull | kNoZero | kNoNeg, nullptr, PromptText(kTextBasePoint), b);
    if (r == host::RTNORM) break;
    if (r != host::RTNONE) return 0;
  }
  // Starting from the incoming factors lets Enter keep them.
  double fx = *sx, fy = *sy;
  for (;;) {
    const char *prompt = [&] {
      FormatTextInto(InputBuffer, kInputBufferSize, PromptText(kTextScaleFactors), *sx, *sy);
      return InputBuffer;
    }();
    acedPrompt("\n");
    // acedInitGet holds for the next input call alone, so bits and keywords are set again on every
    // pass.
    acedInitGet(kNoZero | kNoNeg, PromptText(kTextScaleReference));
    ads_point p = {*sx, *sy, 0};
    // The two factors are entered as one point: 1.5,0.5 means x factor 1.5 and y factor 0.5.
    const int r = acedGetPoint(nullptr, prompt, p);
    if (r == host::RTNORM) {
      if (p[0] > 0 && p[1] > 0) {
        fx = p[0];
        fy = p[1];
        break;
      }
      ShowMessageNoBell(PromptText(kTextBadScale));
    } else if (r == host::RTNONE) {
      break;
    } else if (r == host::RTKWORD) {
      // fx and fy are written just for Taken, so a refused or abandoned reference leaves the
      // defaults for the next pass.
      const Reference got = scaleByReference(b, &fx, &fy);
      if (got == Reference::Taken) break;
      if (got == Reference::Refused) ShowMessageNoBell(PromptText(kTextBadScale));
    } else {
      if (r == host::RTCAN) SetInputStatus(INPUT_CANCEL);
      return 0;
    }
  }
  base[0] = b[0];
  base[1] = b[1];
  *sx = fx;
  *sy = fy;
  return 1;
}

int AskTwoPointAngle(double *angle) {
  double a[2], b[2];
  if (AskFirstStep(kNoNull, nullptr, PromptText(kTextLineStart), a) != host::RTNORM) return 0;
  if (AskNextStep(kNoNull, a, PromptText(kTextLineEnd), acedGetPoint, b) != host::RTNORM) return 0;
  const geoPoint p{a[0], a[1]}, q{b[0], b[1]};
  // A line has two opposite directions; taking the smaller makes the result independent of the
  // order in which the ends are picked.
  double d = std::min(geoAngleToPoint(&p, &q), geoAngleToPoint(&q, &p));
  if (d >= std::numbers::pi / 2) d -= std::numbers::pi / 2;
  // Together with the step above this folds the angle to the nearest axis: 100 degrees becomes 10,
  // and 170 becomes 80 and then -10.
  if (d > std::numbers::pi / 4) d -= std::numbers::pi / 2;
  *angle = d;
  return 1;
}

int AskCentreAndDistance(double *angle, double *distance, double point[2]) {
  double p[2];
  if (AskFirstStep(kNoNull | kNoZero, nullptr, PromptText(kTextInsertion), p) != host::RTNORM) return 0;
  double d = *distance;
  acedPrompt("\n");
  acedInitGet(kNoZero | kNoNeg, nullptr);
  const ads_point b = {p[0], p[1], 0};
  const int rd = acedGetDist(b, formatted(kTextDistance, *distance), &d);
  if (rd == host::RTCAN) SetInputStatus(INPUT_ABORT);
  if (rd != host::RTNORM && rd != host::RTNONE) return 0;
  // On Enter the default is restored rather than relying on what the call left in d.
  if (rd == host::RTNONE) d = *distance;
  double a = *angle;
  const int ra = AskAngleStep(0, nullptr, p, formatted(kTextTurn, *angle * kDegrees), &a);
  if (ra != host::RTNORM && ra != host::RTNONE) return 0;
  point[0] = p[0];
  point[1] = p[1];
  *distance = d;
  *angle = a;
  return 1;
}

int AskBoxSize(const char *prompt1, const char *prompt2, const char *prompt3, double *width, double *height,
               int *typed) {
  // RSG_OTHER makes the host hand back arbitrary typed text as RTKWORD, so one prompt takes either
  // a picked corner or a typed width.
  acedInitGet(host::RSG_OTHER, nullptr);
  ads_point p{};
  switch (acedGetPoint(nullptr, prompt1, p)) {
  case host::RTCAN: SetInputStatus(INPUT_CANCEL); return 0;
  case host::RTNONE: SetInputStatus(INPUT_NONE); return 0;
  case host::RTKWORD: {
    if (acedGetInput(InputBuffer, kInputBufferSize) != host::RTNORM) {
      InputBuffer[0] = '\0';
      SetInputStatus(INPUT_ABORT);
      return 0;
    }
    const double w = std::atof(InputBuffer);
    // atof gives 0 for text that is no number, so such text and a typed 0 both end here.
    if (w == 0) return 0;
    if (!AskReal(kNoZero, prompt3, height)) return 0;
    *width = w;
    if (typed != nullptr) *typed = 1;
    return 1;
  }
  case host::RTNORM: {
    const double first[2] = {p[0], p[1]};
    double corner[2];
    // The sides keep their signs: from (5, 5) to (2, 9) the width is -3 and the height 4.
    if (!AskPointFromBase(kNoNull, prompt2, acedGetCorner, 0, nullptr, first, corner)) return 0;
    *width = corner[0] - first[0];
    *height = corner[1] - first[1];
    if (typed != nullptr) *typed = 0;
    return 1;
  }
  default: return 0;
  }
}
