// Conversion of a user-unit value to whole pixels, rounded half away from zero
// and held within the int range the getters return, so that no value wraps.
#include <cmath>
#include <limits>

#include "cr2vlib/userparams.h"
#include "cr2vlib/vrerror.h"

int vrUserToPixels(double value, char units, double dpi, const char* source, long line) {
  double pixels;
  switch (units) {
    case 'I': pixels = value * dpi; break;
    case 'M': pixels = value / 25.4 * dpi; break;
    case 'P': pixels = value; break;
    default:
      vrLogError(source, line, VR_LEVEL_SEVERE, VR_ERR_INVALID, "get_param - invalid Units",
                 nullptr, 0);
      return 1;
  }
  return vrTruncateToInt(pixels >= 0 ? pixels + 0.5 : pixels - 0.5);
}

int vrTruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(value);
}
