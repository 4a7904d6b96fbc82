// Image API: combining two pictures tile by tile, and inversion.
#include "korvane/boolean.h"
#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"

namespace {

typedef int32_t (*BooleanOp)(TPicture*, TPicture*, int32_t);

// The tests run in argument order, so a null destination is reported before a bad consume value,
// and op runs only with two pictures and a flag of 0 or 1. Its result goes back unchanged, and a
// failing op's own error code is left standing.
int32_t combine(rastImage destination, rastImage source, int32_t consume, BooleanOp op,
                const char* name) {
  if (!api_image(destination, name) || !api_image(source, name) ||
      !api_value(consume == 0 || consume == 1, name))
    return 0;
  return op(destination, source, consume);
}

}  // namespace

int32_t rastAndImage(rastImage destination, rastImage source, int32_t consume) {
  return combine(destination, source, consume, TPictureAndTPicture, "rastAndImage");
}

int32_t rastOrImage(rastImage destination, rastImage source, int32_t consume) {
  return combine(destination, source, consume, TPictureOrTPicture, "rastOrImage");
}

int32_t rastXorImage(rastImage destination, rastImage source, int32_t consume) {
  return combine(destination, source, consume, TPictureXorTPicture, "rastXorImage");
}

int32_t rastAndNotImage(rastImage destination, rastImage source, int32_t consume) {
  return combine(destination, source, consume, TPictureAndNotTPicture, "rastAndNotImage");
}

int32_t rastNotImage(rastImage image) {
  constexpr const char* kName = "rastNotImage";
  if (!api_image(image, kName)) return 0;
  // A failed inversion has already put the picture back; one attempt is enough.
  if (NotTPicture(image)) return 1;
  // Unlike the combining calls above, a failure here is always reported as code 19, under this
  // function's name.
  api_failed(kName);
  return 0;
}

int32_t rastImageAndImage(rastImage destination, rastImage first, rastImage second) {
  constexpr const char* kName = "rastImageAndImage";
  if (!api_image(first, kName) || !api_image(second, kName) || !api_image(destination, kName))
    return 0;
  // Clearing waits until all three pictures have passed, so a refusal leaves the destination as it
  // was. The destination must be a different picture from both sources, because it is emptied
  // before they are read.
  if (!rastClearImage(destination)) return 0;
  return TPictureEqualsTPictureAndTPicture(destination, first, second);
}
