// GARRAY on the command line: the array type, then rows, columns and their
// distances, or the centre, count, fill and step of a polar array; and the
// arithmetic shared with the dialog path.
#include "plugin/commands/arrays.h"

#include <climits>
#include <cmath>

#include "engine/rasteredit.h"
#include "host/core/result.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

namespace {

// Refuses both zero and negative answers.
constexpr int kPositive = host::RSG_NOZERO | host::RSG_NONEG;
constexpr double kRadiansPerDegree = 0.017453292519943295;

constexpr int kTextTooLarge = 9;
constexpr int kTextYesNoKeywords = 134;
constexpr int kTextArrayKeywords = 516;
constexpr int kTextArrayType = 517;
constexpr int kTextRows = 518;
constexpr int kTextColumns = 519;
constexpr int kTextRowDistance = 520;
constexpr int kTextColumnDistance = 521;
constexpr int kTextCentre = 522;
constexpr int kTextItems = 523;
constexpr int kTextFill = 524;
constexpr int kTextStep = 525;
constexpr int kTextStepForNoFill = 526;
constexpr int kTextRotateItems = 527;
constexpr int kTextReference = 528;
constexpr int kTextRectangular = 588;
constexpr int kTextPolar = 589;
constexpr int kTextNothingToCopy = 590;
constexpr int kTextUnitCellCorner = 622;

// A real with a default that Enter keeps: 1 with *value, 0 when cancelled.
int AskRealOr(int bits, int prompt, double *value) {
  // Set to cancel beforehand, so that a failed AskReal counts as Enter only if it recorded
  // INPUT_NONE itself.
  SetInputStatus(INPUT_CANCEL);
  const double kept = *value;
  if (AskReal(bits, PromptText(prompt), value)) return 1;
  *value = kept;
  return LastInputStatus(nullptr) == INPUT_NONE ? 1 : 0;
}

// The array's engine call after the pick image is gone; 1 on success.
int RunArray(int32_t code, void *record, int type) {
  // The pick image goes before the engine runs, whether or not the edit then succeeds.
  RemovePickImage();
  if (const int32_t status = RasterEdit(code, record); status != 0) {
    ReportError(status);
    AbortEdit();
    return 0;
  }
  // Remembered only after success; it becomes the default type of the next GARRAY.
  EditRemembered.arrayType = type;
  return 1;
}

// Returns -1 when abandoned before the engine call, otherwise what RunArray gives. A direction
// with a single row or column is not asked for a distance and keeps 0.
int RectangularArray() {
  int rows = 1, columns = 1;
  if (!AskInteger(kPositive, PromptText(kTextRows), &rows) || !AskInteger(kPositive, PromptText(kTextColumns), &columns))
    return -1;
  if (rows == 1 && columns == 1) {
    PromptLine(PromptText(kTextNothingToCopy));
    return -1;
  }
  double rowDistance = 0.0, columnDistance = 0.0;
  if (rows > 1 && columns > 1) {
    double first = 0.0, second = 0.0;
    int typed = 1;
    if (!AskBoxSize(PromptText(kTextRowDistance), PromptText(kTextUnitCellCorner), PromptText(kTextColumnDistance),
                    &first, &second, &typed))
      return -1;
    ArraySpacingFromBox(first, second, typed, &rowDistance, &columnDistance);
  } else if (rows > 1) {
    if (!AskDistance(PromptText(kTextRowDistance), nullptr, &rowDistance)) return -1;
  } else if (!AskDistance(PromptText(kTextColumnDistance), nullptr, &columnDistance)) {
    return -1;
  }
  // The row distance changes sign on its way to pixels, as it does on the dialog path, so a
  // positive distance becomes a negative y translation.
  reditRectArray record{columns, rows, UcsLengthToPixel(columnDistance), -UcsLengthToPixel(rowDistance)};
  return RunArray(REDIT_RECT_ARRAY, &record, 0);
}

int PolarArray() {
  double centre[2] = {0.0, 0.0};
  if (!AskPointOrKeep(PromptText(kTextCentre), centre)) return -1;
  // Zero stands for no count given; the count is then worked out from the fill and the step.
  int items = 0;
  if (!AskInteger(kPositive, PromptText(kTextItems), &items)) return -1;
  double step = 0.0;
  if (items > 0) {
    double fill = 360.0;
    if (!AskRealOr(0, kTextFill, &fill)) return -1;
    if (fill != 0.0) {
      if (!PolarStepFromItems(items, fill, &step)) {
        PromptLine(PromptText(kTextNothingToCopy));
        return -1;
      }
    } else if (!AskReal(host::RSG_NOZERO, PromptText(kTextStepForNoFill), &step)) {
      return -1;
    }
  } else {
    double fill = 360.0, between = 0.0;
    // The step must be positive because PolarItemsFromStep divides by it and takes the direction
    // from the fill's sign.
    if (!AskRealOr(host::RSG_NOZERO, kTextFill, &fill) || !AskReal(kPositive, PromptText(kTextStep), &between))
      return -1;
    if (!PolarItemsFromStep(fill, between, &items, &step)) {
      PromptLine(PromptText(kTextTooLarge));
      return -1;
    }
  }
  int rotate = 1;
  if (!AskKeywordOr(YesNoKeywordTable, PromptText(kTextYesNoKeywords), PromptText(kTextRotateItems), 1, &rotate))
    return -1;
  rotate = rotate == 0 ? 0 : 1;
  G_POINT reference{0.0, 0.0};
  // Only items kept upright need a reference point; for rotated ones it stays at 0,0.
  if (!rotate) {
    double point[2] = {0.0, 0.0};
    if (!AskPointOrKeep(PromptText(kTextReference), point)) return -1;
    reference = PixelPoint(point);
  }
  // Angles are in degrees up to here; the engine record takes radians, and its points are in
  // pixels.
  reditPolarArray record{items, PixelPoint(centre), reference, step * kRadiansPerDegree, rotate};
  return RunArray(REDIT_POLAR_ARRAY, &record, 1);
}

} // namespace

// For 30 and 50, typed numbers give rows 30 and columns 50; a picked box gives columns 30 and rows
// 50.
void ArraySpacingFromBox(double first, double second, int typed, double *rowDistance, double *columnDistance) {
  *rowDistance = typed ? first : second;
  *columnDistance = typed ? second : first;
}

int PolarStepFromItems(int items, double fill, double *step) {
  // Also keeps items - 1 from being zero below. Four items over 360 degrees get 360 / 4 = 90, over
  // 180 degrees 180 / 3 = 60.
  if (items <= 1) return 0;
  *step = fill == 360.0 ? fill / items : fill / (items - 1);
  return 1;
}

// A fill of -90 with step 30 gives 3 whole steps that fill it exactly, so 4 items at -30. A fill
// of 360 with step 90 stays at 4, since a fifth item would land on the first.
int PolarItemsFromStep(double fill, double step, int *items, double *signedStep) {
  const double span = std::fabs(fill);
  const double whole = std::trunc(span / step);
  // Written as a negated comparison so that NaN is refused too. The strict limit leaves room for
  // the ++count below without overflow.
  if (!(whole < INT_MAX)) return 0;
  int count = static_cast<int>(whole);
  if (step * count == span && span != 360.0) ++count;
  *items = count;
  *signedStep = std::copysign(step, fill);
  return 1;
}

int GARRAY() {
  if (!EditPrologue()) return 0;
  CachedDialogFlags = DialogUsageFlags();
  // The dialog path makes its own selection and does its own cancelling, so it branches off before
  // SelectForEdit.
  if ((CachedDialogFlags & 1) != 0) return ArrayWithDialog();
  if (!SelectForEdit(1, 0)) {
    DropPickAndCancel();
    return 0;
  }
  char prompt[kInputBufferSize];
  const int remembered = EditRemembered.arrayType;
  // Shows the remembered type in the prompt; the same value is passed to AskKeywordOr as the
  // default.
  FormatTextInto(prompt, sizeof prompt, PromptText(kTextArrayType),
                 PromptText(remembered == 1 ? kTextPolar : kTextRectangular));
  int type = remembered;
  if (!AskKeywordOr(ArrayKeywordTable, PromptText(kTextArrayKeywords), prompt, remembered, &type)) {
    DropPickAndCancel();
    return 0;
  }
  // -1: abandoned before the engine call.
  const int result = type == 1 ? PolarArray() : RectangularArray();
  // Only -1 needs the cancel here: on 0 RunArray has already removed the pick image, reported the
  // error and aborted the edit.
  if (result < 0) {
    DropPickAndCancel();
    return 0;
  }
  return result;
}
