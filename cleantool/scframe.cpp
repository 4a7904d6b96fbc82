// The clean-up's way into the stage chain: one object of a picture window,
// copied into a run-length raster and made into a frame.
#include "cleantool/scobject.h"
#include "cleantool/scframe.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

VrFrame* scFrameCreator(TPicture* picture, int32_t left, int32_t top, int32_t right,
                        int32_t bottom, int32_t area, int32_t seedX) {
  constexpr const char* kSource = "cr2vlib/source/vrframcr";
  constexpr const char* kNoMemory = "scFrameCreator - Insufficient memory";
  if (picture == nullptr || left < 0 || top < 0 || right < left || bottom < top ||
      right > 32767 || bottom > 32767) {
    vrLogError(kSource, 250, VR_LEVEL_FATAL, VR_ERR_INVALID, "VrFrameCreator - BlackSlice",
               nullptr, 0);
    return nullptr;
  }
  auto* frame = static_cast<VrFrame*>(ogmmCalloc(1, sizeof(VrFrame)));
  VrRaster* raster = frame != nullptr
                         ? VrRasterCreate(uint16_t(bottom - top + 1), uint16_t(right + 1))
                         : nullptr;
  if (raster == nullptr) {
    VrFreeFrame(frame);
    vrLogError(kSource, 260, VR_LEVEL_FATAL, VR_ERR_NOMEM, kNoMemory, nullptr, 0);
    return nullptr;
  }
  *frame = {nullptr, nullptr, nullptr, nullptr, area, int16_t(left), int16_t(right),
            int16_t(top), int16_t(bottom)};
  const int32_t clip[4] = {left, top, right, bottom};
  const int32_t seed[2] = {seedX, top};
  const scSeeds seeds{left, top, right, bottom, 1, seed};
  // Copied, not moved: the caller measures lines on the picture it passes.
  if (PickAndMoveObject(picture, nullptr, clip, nullptr, &seeds, raster, top, 1) == 0) {
    VrRasterFree(raster);
    VrFreeFrame(frame);
    vrLogError(kSource, 280, VR_LEVEL_FATAL, VR_ERR_NOMEM, kNoMemory, nullptr, 0);
    return nullptr;
  }
  return vrFrameRowsFromRaster(frame, raster) ? frame : nullptr;
}
