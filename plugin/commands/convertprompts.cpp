// The conversion settings asked on the command line, one keyword prompt per
// setting with the current value as its default (Enter keeps it), and the
// smoothing width prompt.
#include "plugin/commands/conversion.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/settingsdialogs.h"

namespace {

// Asks for the conversion settings one prompt at a time and stores the answers in ConvertSettings,
// and the gap in ConvertOptionValue. AskConvertSettings chooses the questions by conversion type
// and by the method answered first; the small helpers turn Enter into success with the old value
// and other failures into 0. Answers are stored as they come, so a cancel halfway keeps the
// settings already answered. Lengths are shown and typed in drawing units, while the gap is held
// in pixels.
constexpr int kTextYesNo = 134;
constexpr int kTextMethodKeywords = 651;
constexpr int kTextMethodLine = 649;
constexpr int kTextMethodContour = 650;
constexpr int kTextRectifyKeywords = 541;
constexpr int kTextRectifyOrtho = 542;
constexpr int kTextWidthKeywords = 500;
constexpr int kTextWidthNone = 536;
constexpr int kTextWidthPens = 537;
constexpr int kTextSmoothingWidth = 540;
constexpr int kTextSmoothingByPens = 538;
constexpr int kTextSmoothingAuto = 539;
constexpr int kTextSmoothingKeywords = 545;
constexpr int kTextAlignmentOff = 932;
constexpr int kTextAlignmentOn = 931;
constexpr int kTextArrowheadsOff = 934;
constexpr int kTextArrowheadsOn = 933;
constexpr int kTextLinestyleOff = 936;
constexpr int kTextLinestyleOn = 935;
constexpr int kTextLinearOff = 551;
constexpr int kTextLinearOn = 550;
constexpr int kTextGap = 999;
constexpr int kTextPickKeyword = 731;
constexpr int kTextCurveKeywords = 939;
constexpr int kTextCurvePolyline = 937;
constexpr int kTextCurveSpline = 938;
constexpr int kTextSmoothingLevel = 652;
constexpr int kTextElevation = 737;
constexpr int kTextKeepOff = 553;
constexpr int kTextKeepOn = 552;

// Falls back to the general RasterSettings while no raster is current, so callers need no null
// check.
const RastLayerState &state() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

// A keyword prompt over the current value: 1 with *value the answer (or
// unchanged on Enter), 0 on any other failure.
int askChoice(const KeywordEntry *table, int keywords, const char *prompt, int *value) {
  int answer = *value;
  // Only an answer of this question may count as Enter.
  SetInputStatus(INPUT_CANCEL);
  if (AskKeyword(table, PromptText(keywords), prompt, &answer)) {
    // A negative answer counts as a failure and must not reach *value, which callers use as a mode
    // or switch.
    if (answer < 0) return 0;
    *value = answer;
    return 1;
  }
  return LastInputStatus(nullptr) == INPUT_NONE ? 1 : 0;
}

// The prompt text follows the current value, and the answer is stored as exactly 0 or 1.
int askSwitch(int offText, int onText, int *value) {
  int answer = *value;
  if (!askChoice(YesNoKeywordTable, kTextYesNo, PromptText(*value ? onText : offText), &answer)) return 0;
  *value = answer ? 1 : 0;
  return 1;
}

int askGap() {
  const std::string prompt = FormatText(PromptText(kTextGap), PixelLengthToUcs(ConvertOptionValue));
  double gap = PixelLengthToUcs(ConvertOptionValue);
  if (AskRealOrMeasure(GapPickKeywordTable, PromptText(kTextPickKeyword), prompt.c_str(), 1, 10000.0, &gap)) {
    ConvertOptionValue = static_cast<int>(UcsLengthToPixel(gap));
    return 1;
  }
  const int status = LastInputStatus(nullptr);
  // Enter returns before any conversion, so the stored pixel count is not cut down by a trip
  // through drawing units and back.
  if (status == INPUT_NONE) return 1;
  if (status == 4) {
    double unused = 0;
    // Request 80 answers 1 for a new gap and 2 when none was picked; both count as answered, the
    // second with the old gap.
    return ConvertDialogAction(80, &unused) > 0 ? 1 : 0;
  }
  return 0;
}

// The user's scale runs against the stored one: a stored 7 is shown as 3, and typing 3 stores 7.
// Numbers outside 1 to 9 repeat the question.
int askSmoothingLevel() {
  for (;;) {
    const std::string prompt = FormatText(PromptText(kTextSmoothingLevel), 10 - ConvertSettings.smoothing);
    int level = -1;
    if (!AskInteger(host::RSG_NONEG, prompt.c_str(), &level)) return 0;
    // RSG_NONEG bars negative input, so -1 can only be the starting value, left in place by an
    // answer without a number.
    if (level == -1) return 1;
    if (level >= 1 && level <= 9) {
      ConvertSettings.smoothing = 10 - level;
      return 1;
    }
  }
}

int askElevation() {
  const std::string prompt = FormatText(PromptText(kTextElevation), ConvertSettings.elevation);
  double elevation = ConvertSettings.elevation;
  if (AskReal(0, prompt.c_str(), &elevation)) {
    ConvertSettings.elevation = elevation;
    return 1;
  }
  return LastInputStatus(nullptr) == INPUT_NONE ? 1 : 0;
}

int askAlignment() {
  ConvertSettingsRecord &c = ConvertSettings;
  int value = c.alignment;
  if (!askSwitch(kTextAlignmentOff, kTextAlignmentOn, &value)) return 0;
  // Keeping the switch as it is asks for no entries and leaves the list alone.
  if (value == c.alignment) return 1;
  if (value == 0) {
    c.alignmentCount = 0;
  } else {
    double unused = 0;
    // The entries are collected before the switch is stored, so a cancelled collection leaves
    // alignment off.
    if (ConvertDialogAction(64, &unused) < 0) return 0;
  }
  c.alignment = value;
  return 1;
}

} // namespace

int AskSmoothingWidth(double *width) {
  ConvertSettingsRecord &c = ConvertSettings;
  static constexpr int prompts[] = {kTextSmoothingWidth, kTextSmoothingByPens, kTextSmoothingAuto,
                                    kTextSmoothingWidth, kTextSmoothingWidth};
  // The prompt names the width source in use; a widthMode outside 0 to 4 would read past the
  // table, so it gets the plain width prompt.
  const int text = c.widthMode >= 0 && c.widthMode <= 4 ? prompts[c.widthMode] : kTextSmoothingWidth;
  const std::string prompt = FormatText(PromptText(text), *width);
  double value = *width;
  // Enter leaves mode at the stored widthMode, so the switch below runs that branch once more; a
  // stored 1, for example, opens the pen widths again.
  int mode = c.widthMode;
  if (AskRealOrMeasure(SmoothingWidthKeywordTable, PromptText(kTextSmoothingKeywords), prompt.c_str(), 1, 10000.0,
                       &value)) {
    // From here the input status serves as the mode: it tells which kind of answer came with the
    // number.
    mode = LastInputStatus(nullptr);
  } else {
    const int status = LastInputStatus(nullptr);
    if (status == INPUT_CANCEL || status == INPUT_ABORT || status < 0) return 0;
    if (status != INPUT_NONE) mode = status;
  }
  const RastLayerState &s = state();
  switch (mode) {
  case 0:
    *width = value;
    // A width taken as it stands is filed under mode 3, so 0 is not stored as a widthMode here.
    c.widthMode = 3;
    break;
  case 1:
    if (!EditPenWidths()) return 0;
    ShowGraphicsScreen();
    c.widthMode = 1;
    break;
  case 2: c.widthMode = 2; break;
  // With units 2 the value is divided by 25.4, so 50.8 becomes 2; with other units it is taken
  // unchanged.
  case 3:
    *width = s.units == 2 ? value / 25.4 : value;
    c.widthMode = 3;
    break;
  case 4:
    if (!PickLineWidth()) return 0;
    *width = PixelLengthToUcs(PickedLineWidth);
    c.widthMode = 4;
    break;
  default: break;
  }
  return 1;
}

int AskConvertSettings(int type, double *width) {
  ConvertSettingsRecord &c = ConvertSettings;
  // The method goes straight into the settings because the branches below depend on the new
  // answer, not the former one.
  if (!askChoice(ConvertMethodKeywordTable, kTextMethodKeywords,
                 PromptText(c.method == 1 ? kTextMethodContour : kTextMethodLine), &c.method))
    return 0;
  if (c.method == 0 && type != 2) {
    int mode = c.rectifyMode;
    // The three prompt texts are numbered in mode order, so mode 2 takes 544; a mode out of range
    // shows the text of mode 0.
    const int text = kTextRectifyOrtho + (mode >= 0 && mode <= 2 ? mode : 0);
    if (!askChoice(RectifyModeKeywordTable, kTextRectifyKeywords, PromptText(text), &mode)) return 0;
    if (mode == 2) {
      double unused = 0;
      // Mode 2 is stored only once request 32 went through. Enter on a stored 2 runs that request
      // again.
      if (ConvertDialogAction(32, &unused) < 0) return 0;
    }
    c.rectifyMode = mode;
  }
  if (type == 0) {
    int byWidth = c.byWidth;
    if (!askChoice(ConvertWidthKeywordTable, kTextWidthKeywords, PromptText(byWidth ? kTextWidthPens : kTextWidthNone),
                   &byWidth))
      return 0;
    if (byWidth == 1) {
      // Conversion by width depends on the pen widths, so byWidth is stored only after their
      // dialog was confirmed.
      if (!EditPenWidths()) return 0;
      ShowGraphicsScreen();
    }
    c.byWidth = byWidth;
  } else if (type == 1) {
    if (!AskSmoothingWidth(width)) return 0;
  }
  // These settings are asked for line conversion alone; contour conversion, smoothing and edge
  // conversion skip them.
  if (type == 0 && c.method == 0) {
    if (!askAlignment()) return 0;
    if (!askSwitch(kTextArrowheadsOff, kTextArrowheadsOn, &c.arrowheads)) return 0;
    if (!askSwitch(kTextLinestyleOff, kTextLinestyleOn, &c.linestyle)) return 0;
    if (!askSwitch(kTextLinearOff, kTextLinearOn, &c.linear)) return 0;
    if (!askGap()) return 0;
  }
  if (c.method == 1) {
    // Smoothing draws its result back into the raster, so the choice between polyline and spline
    // output is left out; the smoothing level is still asked.
    if (type != 1 && !askChoice(CurveOutputKeywordTable, kTextCurveKeywords,
                                PromptText(c.splineOutput ? kTextCurveSpline : kTextCurvePolyline), &c.splineOutput))
      return 0;
    if (!askSmoothingLevel()) return 0;
  }
  // Elevation and keeping the raster matter only where entities are made, which smoothing does not
  // do.
  if (type != 1) {
    if (!askElevation()) return 0;
    if (!askSwitch(kTextKeepOff, kTextKeepOn, &c.keepRaster)) return 0;
  }
  return 1;
}
