// The picks the conversion settings ask for on the raster: a width measured
// by a box or picked on a raster line, reference angles and alignment
// entries from picked lines, and the gap length.
#include <algorithm>
#include <cmath>

#include "host/app/facade.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"
#include "plugin/shell/settingsdialogs.h"

namespace {

// Runs the picks that the conversion settings ask for on the raster and answers with a status that
// tells the caller how to go on. ConvertDialogAction chooses the step by request number. The two
// collecting loops measure lines through PickLineAngle and distances through
// AskConversionDistance, then append pairs to the lists in ConvertSettings. Both loops read
// LastInputStatus to tell a plain Enter from a cancel, so no other prompt may run between a failed
// question and that check.
constexpr int kTextMeasureFirst = 95;
constexpr int kTextMeasureOther = 96;
constexpr int kTextLineFirst = 546;
constexpr int kTextLineSecond = 547;
constexpr int kTextAngle = 548;
constexpr int kTextDistance = 549;
constexpr int kTextAlignmentAngle = 929;
constexpr int kTextGap = 930;
constexpr int kTextAngleKeywords = 968;

constexpr double kDegree = 0.017453292519943295;
constexpr int kPickKeyword = 4;

// A pair is the position, then the angle in radians with the distance in pixels, so the count
// rises by two. A pair that would not fit whole is dropped without a message.
void append(G_POINT *list, int *count, G_POINT position, G_POINT angleDistance) {
  if (*count + 2 > kConvertListSize) return;
  list[(*count)++] = position;
  list[(*count)++] = angleDistance;
}

// The longer side of the box counts, in drawing units: corners (2, 3) and (7, 4) give 5. *value
// stays untouched when a corner is not given.
int measureBox(double *value) {
  const int bits = host::RSG_NONULL | host::RSG_NOZERO | host::RSG_NONEG;
  ads_point p1{}, p2{};
  acedInitGet(bits, nullptr);
  if (acedGetPoint(nullptr, PromptText(kTextMeasureFirst), p1) != host::RTNORM) return -1;
  acedInitGet(bits, nullptr);
  if (acedGetCorner(p1, PromptText(kTextMeasureOther), p2) != host::RTNORM) return -1;
  *value = std::max(std::fabs(p2[0] - p1[0]), std::fabs(p2[1] - p1[1]));
  return 2;
}

// New pairs go behind those already in the list, and pairs stored before a cancel stay there.
int collectReferenceAngles() {
  ConvertSettingsRecord &c = ConvertSettings;
  for (;;) {
    double midpoint[2], degrees = 0;
    if (!PickLineAngle(midpoint, &degrees)) break;
    const std::string prompt = FormatText(PromptText(kTextAngle), degrees);
    double typed = degrees;
    // Enter keeps the measured angle; after any other failed answer this line is dropped and the
    // next one asked for.
    if (AskReal(0, prompt.c_str(), &typed)) degrees = typed;
    else if (LastInputStatus(nullptr) != INPUT_NONE) continue;
    double distance = 0;
    if (!AskConversionDistance(&distance) || distance == 0) continue;
    append(c.referenceAngles, &c.referenceCount, G_POINT{midpoint[0], midpoint[1]},
           G_POINT{degrees * kDegree, distance});
  }
  // Only a failed PickLineAngle leaves the loop, so the status read here is that of its segment
  // prompt.
  return LastInputStatus(nullptr) == INPUT_CANCEL ? -1 : 2;
}

// degrees lives across the rounds, so the angle last typed or picked is the default of the next
// prompt.
int collectAlignmentEntries() {
  ConvertSettingsRecord &c = ConvertSettings;
  double degrees = 0;
  for (;;) {
    const std::string prompt = FormatText(PromptText(kTextAlignmentAngle), degrees);
    double typed = degrees;
    bool ended = false;
    if (AskRealWithKeywords(0, AnglePickKeywordTable, PromptText(kTextAngleKeywords), prompt.c_str(), &typed)) {
      degrees = typed;
    } else {
      const int status = LastInputStatus(nullptr);
      if (status == kPickKeyword) {
        double midpoint[2];
        if (!PickLineAngle(midpoint, &degrees)) continue;
      } else if (status == INPUT_NONE) {
        ended = true;
      } else {
        return -1;
      }
    }
    double distance = 0;
    if (!AskConversionDistance(&distance) || distance == 0) {
      // Without a distance the step is asked again; the end of the input
      // ends the collection.
      if (ended || LastInputStatus(nullptr) == INPUT_CANCEL) return ended ? 2 : -1;
      continue;
    }
    if (ended) return 2;
    // The fixed (-1, 0) takes the place of the midpoint that a reference angle stores; a picked
    // line gives only its angle here.
    append(c.alignmentEntries, &c.alignmentCount, G_POINT{-1, 0}, G_POINT{degrees * kDegree, distance});
  }
}

} // namespace

int PickLineAngle(double midpoint[2], double *angle) {
  double p1[2], p2[2];
  if (!AskSegment(nullptr, nullptr, PromptText(kTextLineFirst), PromptText(kTextLineSecond), nullptr, p1, p2))
    return 0;
  midpoint[0] = (p1[0] + p2[0]) / 2;
  midpoint[1] = (p1[1] + p2[1]) / 2;
  UcsToPixel(midpoint);
  // Both directions of a line must give one angle. -135 becomes 225 and then 45, 135 becomes -45,
  // and -90 becomes 270 and then 90, so the result lies above -90 and at most at 90.
  double a = std::atan2(p2[1] - p1[1], p2[0] - p1[0]) / kDegree;
  if (a < 0) a += 360.0;
  if (a > 180.0) a -= 180.0;
  if (a > 90.0) a -= 180.0;
  *angle = a;
  return 1;
}

int AskConversionDistance(double *pixels) {
  double d = 0;
  if (!AskDistance(PromptText(kTextDistance), nullptr, &d) || d == 0) return 0;
  *pixels = UcsLengthToPixel(d);
  return 1;
}

int ConvertDialogAction(int request, double *value) {
  switch (request) {
  case kSettingsWidthByBox: return measureBox(value);
  case kSettingsReferenceAngles: return collectReferenceAngles();
  case kSettingsWidthByPick:
    if (!PickLineWidth()) return -1;
    *value = PixelLengthToUcs(PickedLineWidth);
    return 2;
  case 64: return collectAlignmentEntries();
  case kSettingsGapByPick: {
    double d = 0;
    if (AskDistance(PromptText(kTextGap), nullptr, &d) && d > 0) {
      // The gap is kept in whole pixels with the fraction cut off: 7.9 is stored as 7.
      ConvertOptionValue = static_cast<int>(UcsLengthToPixel(d));
      return 1;
    }
    // Without a new gap the answer is 2 rather than -1, and ConvertOptionValue keeps its value.
    return 2;
  }
  default: return 0;
  }
}
