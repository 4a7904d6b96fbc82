// Image API: moving a picture's content, the three mirrors and shearing.
#include <cmath>

#include "korvane/mirror.h"
#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"
#include "korvane/rastconvert.h"
#include "korvane/rotate.h"
#include "korvane/translate.h"

namespace {

typedef int32_t (*MirrorOp)(TPicture*);

rastImage mirrored(rastImage image, int32_t copy, MirrorOp op) {
  TPicture* p = rastCopyOrSelf(copy, image);
  if (!p) return nullptr;
  // A refused mirror leaves the picture as it was, and it still comes back.
  op(p);
  return p;
}

// Shears by the factor along rows (positive: bottom-up, negative: top-down);
// the picture given is kept. 0 gives a plain copy.
TPicture* shearKeeping(TPicture* picture, double factor) {
  if (factor > 0) return ShearBottomUpTPicture(picture, factor, 1);
  if (factor < 0) return ShearTopDownTPicture(picture, -factor, 1);
  return CopyTPicture(picture);
}

// A move out of the picture on either axis leaves nothing of it.
bool movesOut(rastImage image, double dx, double dy) {
  const double W = image->columns, H = image->rows;
  return dx < -W || dx > W || dy < -H || dy > H;
}

}  // namespace

rastImage rastTranslateImageData(rastImage image, double dx, double dy, int32_t copy) {
  constexpr const char* kName = "rastTranslateImageData";
  if (!api_image(image, kName)) return nullptr;
  if (movesOut(image, dx, dy)) {
    if (!copy) {
      ClearTPicture(image);
      return image;
    }
    TPicture* blank = AllocRegisterTPicture(image);
    if (!blank) api_failed(kName);
    return blank;
  }
  TPicture* p = rastCopyOrSelf(copy, image);
  if (!p) {
    api_failed(kName);
    return nullptr;
  }
  if (TranslateTPicture(p, trunc_to_int32(dx), trunc_to_int32(dy))) return p;
  if (copy) {
    FreeTPicture(p);
    api_failed(kName);
  }
  return nullptr;
}

int32_t rastTranslateImageInto(rastImage destination, rastImage source, double dx, double dy) {
  constexpr const char* kName = "rastTranslateImageInto";
  if (!api_image(destination, kName) || !api_image(source, kName)) return 0;
  const int32_t done =
      movesOut(source, dx, dy)
          ? TranslateTPictureInto(destination, source, INT32_MAX, 0)
          : TranslateTPictureInto(destination, source, trunc_to_int32(dx), trunc_to_int32(dy));
  if (!done) api_failed(kName);
  return done;
}

int32_t rastTranslateImageJournaled(rastImage image, double dx, double dy) {
  constexpr const char* kName = "rastTranslateImageJournaled";
  if (!api_image(image, kName)) return 0;
  const int32_t done =
      movesOut(image, dx, dy)
          ? TranslateJournaledTPicture(image, INT32_MAX, 0)
          : TranslateJournaledTPicture(image, trunc_to_int32(dx), trunc_to_int32(dy));
  if (!done) api_failed(kName);
  return done;
}

rastImage rastTranslateImage(rastImage image, double, double, int32_t) {
  constexpr const char* kName = "rastTranslateImage";
  if (api_image(image, kName)) rastFail(RAST_ERR_NOT_IMPLEMENTED, kName);
  return nullptr;
}

rastImage rastDiagonalMirrorImage(rastImage image, const void* second, int32_t copy) {
  constexpr const char* kName = "rastDiagonalMirrorImage";
  if (!api_image(image, kName) || !api_arg(second, kName)) return nullptr;
  return mirrored(image, copy, MirrorDiagonalTPicture);
}

rastImage rastHorizontalMirrorImage(rastImage image, const void*, int32_t copy) {
  if (!api_image(image, "rastHorizontalMirrorImage")) return nullptr;
  return mirrored(image, copy, MirrorHorizontalTPicture);
}

rastImage rastVerticalMirrorImage(rastImage image, const void*, int32_t copy) {
  if (!api_image(image, "rastVerticalMirrorImage")) return nullptr;
  return mirrored(image, copy, MirrorVerticalTPicture);
}

rastImage rastShearImage(rastImage image, double rowShear, double columnShear, int32_t copy) {
  if (!api_image(image, "rastShearImage")) return nullptr;
  const double rows1 = double(image->rows - 1), columns1 = double(image->columns - 1);
  // When no pixel would move the picture itself comes back, copy flag or not.
  if (rows1 * std::fabs(rowShear) + 0.5 < 1 && columns1 * std::fabs(columnShear) + 0.5 < 1)
    return image;

  // Every step works on pictures of its own, so a failure anywhere leaves the
  // caller's picture whole; in place it is released only once all succeeded.
  // Releasing it on a failure too would throw away the user's drawing for a
  // passing lack of memory; a caller that counts on that release merely
  // holds on to a picture it no longer uses.
  TPicture* sheared = shearKeeping(image, rowShear);
  if (!sheared) return nullptr;
  if (columnShear > 0 || columnShear < 0) {
    if (!MirrorDiagonalTPicture(sheared)) {
      FreeTPicture(sheared);
      return nullptr;
    }
    TPicture* across = columnShear > 0 ? ShearBottomUpTPicture(sheared, columnShear, 0)
                                       : ShearTopDownTPicture(sheared, -columnShear, 0);
    if (!across) {
      FreeTPicture(sheared);
      return nullptr;
    }
    if (!MirrorDiagonalTPicture(across)) {
      FreeTPicture(across);
      return nullptr;
    }
    sheared = across;
  }
  if (!copy) FreeTPicture(image);
  return sheared;
}
