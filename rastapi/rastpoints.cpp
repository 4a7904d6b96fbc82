// The point buffer shared by the drawing and selection calls of the image API.
#include "rastapi/rastpoints.h"

#include <cstdlib>

#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"

namespace {

int32_t* gPoints = nullptr;
int64_t gCapacity = 0;  // in pairs

}  // namespace

int32_t* rast_points_buffer() { return gPoints; }

int32_t getRastPointsBuffer(int32_t count) {
  constexpr const char* kName = "getRastPointsBuffer";
  if (!api_value(count >= 0, kName)) return 0;
  // One pair more than asked for, for the (-1, -1) that ends a seed list.
  const int64_t pairs = int64_t(count) + 1;
  if (gCapacity >= pairs) return 1;
  std::free(gPoints);
  gCapacity = 0;
  gPoints = static_cast<int32_t*>(std::malloc(size_t(pairs) * 2 * sizeof(int32_t)));
  if (!gPoints) return api_refuse(RAST_ERR_NOMEM, kName);
  gCapacity = pairs;
  return 1;
}
