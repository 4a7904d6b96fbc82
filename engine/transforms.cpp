// The selection transforms: move, rotate, scale and mirror (with or without
// keeping the selection at its old place), copy, and the deskew rotation.
// Journals are arranged so that one undo puts the selection back where it was.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "engine/editcmds.h"
#include "engine/engineops.h"
#include "korvane/boolean.h"

namespace {

constexpr double kPi = std::numbers::pi;

double truncatedDelta(double from, double to) { return std::trunc(to) - std::trunc(from); }

// The rotated, scaled or mirrored copy of the first register image takes its
// place; a failed transform leaves the register as it was.
bool transformRegister(int32_t code, void* record) {
  rastImage& a = engine.register1;
  rastImage result = nullptr;
  switch (code) {
    case REDIT_ROTATE: {
      const auto* r = static_cast<const reditRotate*>(record);
      result = rastRotateImageData(a, REDIT_ROTATE_POINT(r), REDIT_ROTATE_ANGLE(r), 1);
      break;
    }
    case REDIT_SCALE: {
      const auto* r = static_cast<const reditScale*>(record);
      result = rastScaleImageData(a, REDIT_SCALE_POINT(r), REDIT_SCALE_SCANLINE(r),
                                  REDIT_SCALE_PIXEL(r), 1);
      break;
    }
    default: {
      const auto* r = static_cast<const reditMirror*>(record);
      result = rastMirrorImageData(a, REDIT_MIRROR_POINT(r), REDIT_MIRROR_ANGLE(r), 1);
      break;
    }
  }
  return replaceBy(a, result);
}

// The first register image, empty, takes the source moved from p1 to p2.
bool translateInto(rastImage source, const G_POINT* p1, const G_POINT* p2) {
  return rastTranslateImageInto(engine.register1, source, truncatedDelta(p1->x, p2->x),
                                truncatedDelta(p1->y, p2->y)) != 0;
}

// The first register image, empty, takes the source transformed. A move is
// made straight from the source; the other transforms work on a copy of it,
// which a failure may leave in the register.
bool transformInto(rastImage source, int32_t code, void* record) {
  if (code == REDIT_MOVE) {
    const auto* r = static_cast<const reditMove*>(record);
    return translateInto(source, REDIT_MOVE_POINT1(r), REDIT_MOVE_POINT2(r));
  }
  return rastOrImage(engine.register1, source, 0) && transformRegister(code, record);
}

int32_t preserveFlag(int32_t code, const void* record) {
  switch (code) {
    case REDIT_MOVE: return REDIT_MOVE_PRESERVE(static_cast<const reditMove*>(record));
    case REDIT_ROTATE: return REDIT_ROTATE_PRESERVE(static_cast<const reditRotate*>(record));
    case REDIT_SCALE: return REDIT_SCALE_PRESERVE(static_cast<const reditScale*>(record));
    default: return REDIT_MIRROR_PRESERVE(static_cast<const reditMirror*>(record));
  }
}

// Undoes a half-done commit: the journal's state is put back (when toggle) and
// dropped, the selection and both registers emptied.
int32_t abandonCommit(bool toggle = true) {
  if (toggle) rastUndoToggleImage(engine.current);
  rastUndoResetImage(engine.current);
  rastClearImage(engine.selection);
  rastUndoResetImage(engine.selection);
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  return REDIT_ST_NO_MEMORY;
}

// The selection moved in the whole-image case: the current image holds all of
// it. A failure hands the two images back in the roles they came in.
int32_t transformWhole(int32_t code, void* record) {
  engine.sel.wholeImage = 1;
  exchangeCurrentAndSelection();
  rastImage& c = engine.current;
  const auto fail = [&] {
    paintImage(c, engine.foreground);
    exchangeCurrentAndSelection();
    return REDIT_ST_NO_MEMORY;
  };
  paintImage(c, engine.background);
  if (!transformInto(c, code, record)) {
    rastClearImage(engine.register1);
    return fail();
  }
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  rastClearImage(c);
  if (!rastOrImage(c, engine.register1, 1)) {
    // The journal holds the picture the clear took away: it comes back.
    rastUndoToggleImage(c);
    rastUndoResetImage(c);
    rastClearImage(engine.register1);
    return fail();
  }
  paintImage(c, engine.foreground);
  return REDIT_OK;
}

// Without preserve: the selection merges into the current image inside the
// journal, which is then toggled so that undo brings it back at its old place.
// A failure drops the journal with the current image as it came, the
// selection untouched.
int32_t liftSelection() {
  rastImage c = engine.current, s = engine.selection, a = engine.register1;
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  // While merged, the current image holds the selection and its journal the
  // picture as it was. What the merge changed is painted out, and made only
  // when a canvas would receive it.
  const bool merged = rastOrImage(c, s, 0) != 0;
  const bool inquired = paintReachesCanvas();
  bool ok = merged && (!inquired || rastUndoInquireImage(c, a) != 0);
  // A display that cannot show the lift has the merge taken back.
  if (ok && !paintImage(a, engine.background)) {
    ok = false;
    rastUndoToggleImage(c);
  } else if (ok) {
    // Uninquired, the register (emptied by the caller) holds nothing to clear.
    if (inquired) rastClearImage(a);
    rastUndoToggleImage(c);
    ok = rastImageAndImage(engine.register2, s, c) != 0;
  } else if (merged) {
    rastUndoToggleImage(c);
  }
  if (!ok) {
    rastUndoDisableImage(c);
    rastClearImage(a);
    paintImage(s, engine.highlight);
    return REDIT_ST_NO_MEMORY;
  }
  rastPackWhiteImage(engine.register2);
  return REDIT_OK;
}

// The merge of the selection into the current image has its tiles taken and
// is shown before it runs: a display that cannot take the change leaves the
// current image as it was, and the merge itself can no longer fail.
bool showAndMerge() {
  rastImage c = engine.current, s = engine.selection;
  if (!TPictureReserveJournaledCombine(c, s, TPICTURE_OR) || !paintImage(s, engine.foreground))
    return false;
  rastOrImage(c, s, 0);
  rastPackWhiteImage(engine.register1);
  return true;
}

// The transformed register becomes the selection, journaled, and merges into
// the current image; staged says whether the merge had begun when memory ran
// out.
bool mergeTransformed(bool& staged) {
  rastImage c = engine.current, s = engine.selection, a = engine.register1;
  rastUndoEnableImage(s);
  staged = rastClearImage(s) && rastOrImage(s, a, 0) && rastAndImage(a, c, 0);
  if (!staged) return false;
  // Nothing of the current image changes before the merge runs.
  staged = false;
  return showAndMerge();
}

// A lifted selection moves in place under its journal (on), so that no copy
// of it is made; the first register then takes what it lands on and it
// merges into the current image. The same pictures as mergeTransformed leaves.
bool moveLifted(const reditMove* record) {
  rastImage c = engine.current, s = engine.selection, a = engine.register1;
  const G_POINT *p1 = REDIT_MOVE_POINT1(record), *p2 = REDIT_MOVE_POINT2(record);
  if (!rastTranslateImageJournaled(s, truncatedDelta(p1->x, p2->x), truncatedDelta(p1->y, p2->y)) ||
      !rastImageAndImage(a, s, c))
    return false;
  return showAndMerge();
}

// The lifted selection transformed and merged. A failure takes back what the
// merge changed in the selection and drops the lift's journal: both images
// are as they came and the selection stays where it was.
int32_t transformLifted(int32_t code, void* record) {
  rastImage c = engine.current, s = engine.selection;
  bool staged = false;
  // Only a selection image with a journal can move in place.
  const bool done = code == REDIT_MOVE && rastUndoEnableImage(s)
                        ? moveLifted(static_cast<const reditMove*>(record))
                        : transformInto(s, code, record) && mergeTransformed(staged);
  if (done) return REDIT_OK;
  rastUndoToggleImage(s);
  rastUndoDisableImage(s);
  rastUndoDisableImage(c);
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  paintImage(s, engine.highlight);
  return REDIT_ST_NO_MEMORY;
}

int32_t keepSelection() {
  rastImage c = engine.current, s = engine.selection;
  if (!rastOrImage(c, s, 0)) {
    rastOrImage(c, s, 1);
    rastUndoResetImage(c);
    paintImage(s, engine.foreground);
    return REDIT_ST_NO_MEMORY;
  }
  rastUndoEnableImage(c);
  paintImage(s, engine.foreground);
  return REDIT_OK;
}

}  // namespace

int32_t commitTransformed(bool keptOldPlace) {
  bool staged = false;
  if (mergeTransformed(staged)) return REDIT_OK;
  // A copy's journal holds older work until its merge began: only a merge
  // that failed half-way is taken back.
  return abandonCommit(!keptOldPlace || staged);
}

int32_t transformSelection(int32_t code, void* record) {
  rastImage& c = engine.current;
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  rastUndoDisableImage(c);
  rastUndoDisableImage(engine.selection);
  const bool preserve = preserveFlag(code, record) != 0;
  // Asked without packing: a picture with content answers at its first
  // black tile instead of having every stored tile read.
  if (!preserve && TPictureHoldsOnlyWhite(c)) return transformWhole(code, record);
  engine.sel.wholeImage = 0;
  if (!preserve) {
    const int32_t lifted = liftSelection();
    return lifted == REDIT_OK ? transformLifted(code, record) : lifted;
  }
  const int32_t kept = keepSelection();
  if (kept != REDIT_OK) return kept;
  if (code != REDIT_MOVE && !rastOrImage(engine.register1, engine.selection, 0))
    return abandonCommit();
  const bool made = code == REDIT_MOVE ? transformInto(engine.selection, code, record)
                                       : transformRegister(code, record);
  if (!made) {
    rastClearImage(engine.register1);
    return REDIT_ST_NO_MEMORY;
  }
  return commitTransformed(false);
}

int32_t copySelection(reditCopy* record) {
  rastImage c = engine.current, s = engine.selection;
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  paintImage(s, engine.foreground);
  rastUndoDisableImage(c);
  rastUndoDisableImage(s);
  if (!rastImageAndImage(engine.register2, s, c) || !rastOrImage(c, s, 0)) {
    rastClearImage(engine.register2);
    rastOrImage(c, s, 1);
    return REDIT_ST_NO_MEMORY;
  }
  rastPackWhiteImage(engine.register2);
  rastUndoEnableImage(c);
  const G_POINT *p1 = REDIT_COPY_POINT1(record), *p2 = REDIT_COPY_POINT2(record);
  if (!translateInto(s, p1, p2)) {
    rastUndoResetImage(c);
    rastClearImage(s);
    rastUndoResetImage(s);
    rastClearImage(engine.register1);
    rastClearImage(engine.register2);
    return REDIT_ST_NO_MEMORY;
  }
  return commitTransformed(true);
}

int32_t deskewSelection(reditDeskew* record) {
  // Negative angles are reduced like positive ones, into [0, pi).
  double a = std::fmod(REDIT_DESKEW_ANGLE(record), kPi);
  if (a < 0) a += kPi;
  const double correction = a <= kPi / 4 ? -a : a >= 3 * kPi / 4 ? kPi - a : kPi / 2 - a;
  rastImage& c = engine.current;
  rastPackWhiteImage(c);
  rastPackBlackImage(c);
  // The rotated selection, its journal and the new working images are all
  // made before anything changes: a failure leaves the two images as the
  // dispatcher handed them over.
  OwnedImage rotated(rastRotateImageData(c, REDIT_DESKEW_POINT(record), correction, 1));
  OwnedImage first(rastAllocRegisterImage(c)), second(rastAllocRegisterImage(c));
  if (!rotated || !first || !second || !rastUndoProtectImage(rotated.get()) ||
      !rastUndoProtectImage(engine.selection))
    return REDIT_ST_NO_MEMORY;
  rastUndoDisableImage(rotated.get());
  rastUndoDisableImage(engine.selection);
  paintImage(c, engine.background);
  rastFreeImage(c);
  c = rotated.release();
  exchangeCurrentAndSelection();
  for (rastImage* r : {&engine.register1, &engine.register2})
    if (*r) rastFreeImage(*r);
  engine.register1 = first.release();
  engine.register2 = second.release();
  paintImage(engine.selection, engine.highlight);
  setPickColor();
  setDisplayColors(engine.foreground, engine.foreground);
  return REDIT_OK;
}
