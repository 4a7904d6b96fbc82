// Rotating, scaling and mirroring a selection about a point the user gives;
// the angle and factors last used successfully are offered next time.
#include "engine/rasteredit.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/editsteps.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/pointinputs.h"

// The three commands run the same steps: prologue, selection, questions, then one engine call with
// a record built from the answers. The questions work on local copies of the EditRemembered
// values, written back only after the engine answers 0, so a cancelled or failed run does not
// store its values. The || chain stops at the first refusal, which drops the pick.
int GROTATE() {
  if (!EditPrologue()) return 0;
  double angle = EditRemembered.rotationAngle;
  double base[2];
  int preserve = 0;
  if (!SelectForEdit(1, 0) || !AskBaseAndRotation(&angle, base, 1) || !AskKeepSource(&preserve)) {
    DropPickAndAbort();
    return 0;
  }
  RemovePickImage();
  reditRotate record{angle, PixelPoint(base), preserve};
  if (const int32_t status = RasterEdit(REDIT_ROTATE, &record); status != 0) {
    ReportError(status);
    AbortEdit();
    return 0;
  }
  EditRemembered.rotationAngle = angle;
  return 1;
}

int GSCALE() {
  if (!EditPrologue()) return 0;
  double sx = EditRemembered.scaleX, sy = EditRemembered.scaleY;
  double base[2];
  if (!SelectForEdit(1, 0) || !AskBaseAndScale(base, &sx, &sy)) {
    DropPickAndAbort();
    return 0;
  }
  RemovePickImage();
  // The record takes sy before sx, the reverse of the question's order: sx 2 and sy 3 give a
  // record starting 3, 2. Scaling asks nothing about keeping the source, so the last member is
  // fixed at 0.
  reditScale record{sy, sx, PixelPoint(base), 0};
  if (const int32_t status = RasterEdit(REDIT_SCALE, &record); status != 0) {
    ReportError(status);
    AbortEdit();
    return 0;
  }
  EditRemembered.scaleX = sx;
  EditRemembered.scaleY = sy;
  return 1;
}

int GMIRROR() {
  if (!EditPrologue()) return 0;
  double angle = EditRemembered.mirrorAngle;
  double point[2];
  int preserve = 0;
  if (!SelectForEdit(1, 0) || !AskPointAndAngle(&angle, point) || !AskKeepSource(&preserve)) {
    DropPickAndCancel();
    return 0;
  }
  RemovePickImage();
  reditMirror record{angle, PixelPoint(point), preserve};
  if (const int32_t status = RasterEdit(REDIT_MIRROR, &record); status != 0) {
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  EditRemembered.mirrorAngle = angle;
  return 1;
}
