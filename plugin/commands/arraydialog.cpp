// GARRAY through the colour library's array dialog: the dialog edits the
// settings kept while the module is loaded (picking the spacing in the
// drawing when the user asks), then the polar centre and reference point
// are asked on the command line.
#include "engine/rasteredit.h"
#include "plugin/commands/arrays.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/colorlibrary.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

constexpr int kTextRowDistance = 520;
constexpr int kTextColumnDistance = 521;
constexpr int kTextCentre = 522;
constexpr int kTextReference = 528;
constexpr int kTextNothingToCopy = 590;
constexpr int kTextUnitCellCorner = 622;

// The centre, the step and, for items kept upright, the reference point of
// a polar array the dialog described; 0 when abandoned.
int CompletePolarArray(reditPolarArray *record) {
  const int items = REDIT_POLAR_ARRAY_NITEMS(record);
  double step = 0.0;
  if (!PolarStepFromItems(items, REDIT_POLAR_ARRAY_ANGLE(record), &step)) {
    PromptLine(PromptText(kTextNothingToCopy));
    return 0;
  }
  double centre[2] = {0.0, 0.0};
  if (!AskPointOrKeep(PromptText(kTextCentre), centre)) return 0;
  *REDIT_POLAR_ARRAY_BASE_POINT(record) = PixelPoint(centre);
  REDIT_POLAR_ARRAY_ANGLE(record) = step * kRadiansPerDegree;
  if (REDIT_POLAR_ARRAY_ROTATE(record) == 0) {
    double point[2] = {0.0, 0.0};
    if (!AskPointOrKeep(PromptText(kTextReference), point)) return 0;
    *REDIT_POLAR_ARRAY_DATA_POINT(record) = PixelPoint(point);
  }
  return 1;
}

} // namespace

int ArrayDialog(reditRectArray *rect, reditPolarArray *polar, int *polarType) {
  *rect = {};
  *polar = {};
  ArrayDialogParams &p = ArrayDialogSettings;
  for (;;) {
    p.pickSpacing = 0;
    p.errorCode = 0;
    if (!ColorLibArray(nullptr, &p, &ModulePromptLookups)) {
      ReportOsError(p.errorCode);
      return 0;
    }
    if (p.pickSpacing != 1) break;
    double first = 0.0, second = 0.0;
    int typed = 1;
    if (AskBoxSize(PromptText(kTextRowDistance), PromptText(kTextUnitCellCorner), PromptText(kTextColumnDistance),
                   &first, &second, &typed))
      ArraySpacingFromBox(first, second, typed, &p.rowDistance, &p.columnDistance);
  }
  *polarType = p.rectangular ? 0 : 1;
  if (p.rectangular) {
    REDIT_RECT_ARRAY_NCOLS(rect) = p.columns;
    REDIT_RECT_ARRAY_NROWS(rect) = p.rows;
    REDIT_RECT_ARRAY_XTRAN(rect) = UcsLengthToPixel(p.columnDistance);
    REDIT_RECT_ARRAY_YTRAN(rect) = -UcsLengthToPixel(p.rowDistance);
  } else {
    REDIT_POLAR_ARRAY_NITEMS(polar) = p.polarCount;
    REDIT_POLAR_ARRAY_ANGLE(polar) = p.fillAngle;
    REDIT_POLAR_ARRAY_ROTATE(polar) = p.rotateItems ? 1 : 0;
  }
  return 1;
}

int ArrayWithDialog() {
  if (!EditPrologue()) return 0;
  reditRectArray rect;
  reditPolarArray polar;
  int polarType = 0;
  if (!SelectForEdit(1, 0) || !ArrayDialog(&rect, &polar, &polarType) ||
      (polarType == 1 && !CompletePolarArray(&polar))) {
    DropPickAndCancel();
    return 0;
  }
  RemovePickImage();
  const int32_t status = polarType == 1 ? RasterEdit(REDIT_POLAR_ARRAY, &polar) : RasterEdit(REDIT_RECT_ARRAY, &rect);
  if (status == 0) return 1;
  ReportError(status);
  AbortEdit();
  return 0;
}
