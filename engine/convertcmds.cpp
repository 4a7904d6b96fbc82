// REDIT_CONVERT and REDIT_CONTOUR: the settled selection image goes to the CAD
// or MAP front end, whose callback hands every entity to the caller; the
// selection then goes back into the current image, or is erased when the
// record asks for it and the conversion succeeded.
#include <algorithm>
#include <limits>

#include "engine/engineops.h"
#include "engine/handoffcmds.h"

namespace {

// The front end's gap length is 16 bits wide: a longer gap is the longest it takes.
int16_t gapLength(const reditConvert* r, bool outline) {
  if (outline || REDIT_CONVERT_PROMOTE_ALIGNMENTS(r) == 0) return 0;
  return int16_t(std::clamp<int32_t>(REDIT_CONVERT_GAP_JUMP(r), std::numeric_limits<int16_t>::min(),
                                     std::numeric_limits<int16_t>::max()));
}

// The converted selection leaves the picture as REDIT_ERASE would leave it;
// a held pick that could not be erased still waits in its register.
int32_t eraseConverted() {
  const int32_t status = eraseSelection();
  if (status == REDIT_OK) engine.sel.pickHeld = 0;
  return status;
}

}  // namespace

int32_t runCadFrontEnd(reditConvert* r, bool outline) {
  return r2vCadImage(engine.selection, REDIT_CONVERT_ORTHO_TOLERANCE(r), REDIT_CONVERT_ORTHO_USE_WIDTH(r),
                     REDIT_CONVERT_GRID_TOLERANCE(r), REDIT_CONVERT_GRID_USE_WIDTH(r),
                     REDIT_CONVERT_COMPOSED_SEGMENTS(r), REDIT_CONVERT_PROMOTE_ALIGNMENTS(r),
                     REDIT_CONVERT_FUNCTION(r), REDIT_CONVERT_RECTIFY_INFO(r),
                     outline ? 0 : REDIT_CONVERT_ARROWHEADS(r), outline ? 0 : REDIT_CONVERT_USE_REFERENCES(r),
                     outline ? 0 : REDIT_CONVERT_LINESTYLE(r), gapLength(r, outline));
}

int32_t runMapFrontEnd(reditContour* r) {
  return r2vMapImage(engine.selection, REDIT_CONTOUR_LINE_WIDTH_MAX(r), REDIT_CONTOUR_LINE_WIDTHS(r),
                     REDIT_CONTOUR_SMOOTHING(r), REDIT_CONTOUR_COMPOSE_SEGMENTS(r),
                     REDIT_CONTOUR_LAYER_FILL(r), REDIT_CONTOUR_TEXT_STRING(r),
                     REDIT_CONTOUR_TEXT_OPTION(r), REDIT_CONTOUR_UNITS(r), REDIT_CONTOUR_FUNCTION(r));
}

int32_t convertSelection(reditConvert* r) {
  paintImage(engine.selection, engine.foreground);
  const int status = runCadFrontEnd(r, false);
  if (status != R2V_DONE) {
    applySelection();
    return status;
  }
  if (REDIT_CONVERT_ERASE(r)) return eraseConverted();
  return applySelection();
}

int32_t contourSelection(reditContour* r) {
  const int status = runMapFrontEnd(r);
  if (status == R2V_DONE && REDIT_CONTOUR_ERASE(r)) return eraseConverted();
  paintImage(engine.selection, engine.foreground);
  const int32_t applied = applySelection();
  return status != R2V_DONE ? status : applied;
}
