// Vectorisation of one clean-up object: its frame is cut from the picture
// and handed to the CAD vectoriser as a one-object set.
#include <algorithm>
#include <cmath>

#include "cleantool/deskew.h"
#include "cleantool/scframe.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrframe.h"

int scVrObjectGrabber(TPicture* picture, const scObject* object, int16_t spatialDistance,
                      convertCallBack callback) {
  int32_t xmin = object->xmin, xmax = object->xmax, ymin = object->ymin, ymax = object->ymax;
  if (object->transposed != 0) {
    std::swap(xmin, ymin);
    std::swap(xmax, ymax);
  }
  auto* set = static_cast<VrObjectSet*>(ogmmCalloc(1, sizeof(VrObjectSet)));
  if (set == nullptr) {
    vrLogError("cleantool/source/objectr2v", 90, VR_LEVEL_FATAL, VR_ERR_NOMEM,
               "VrObjectGrabber - Insufficient memory", nullptr, 0);
    return 0;
  }
  const int16_t dpi = int16_t(std::min(std::trunc(vrPageDpi(picture->columnDPI)), 32767.0));
  *set = VrObjectSet{xmin, xmax, ymin, ymax, 1, double(dpi), nullptr, nullptr, nullptr};
  set->frame = scFrameCreator(picture, xmin, ymin, xmax, ymax, object->mass, object->seedX);
  if (set->frame == nullptr) {
    VrFreeObjectSet(set);
    return 0;
  }
  // The conversion takes the set over and frees it when done; what a failed
  // one leaves goes with the object memory's pools, which the caller empties.
  const G_PGON noRectify{};
  return r2vCadObjects(set, 10.0, 0, 10.0, 0, 1, 0, callback, &noRectify, 0, 0, 0,
                       spatialDistance, dpi);
}
