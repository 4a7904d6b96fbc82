// Shared by the image API's selection calls: the selection picture must have
// the image's size, since the back ends index both pictures alike.
#pragma once

#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"

inline bool selection_fits(const TPicture* image, const TPicture* selection, const char* name) {
  return api_value(image->rows == selection->rows && image->columns == selection->columns, name);
}
