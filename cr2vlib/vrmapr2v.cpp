// MAP drivers: the MAP parameter module for raster files and the MAP chain
// ending in the MAP vectorizer.
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrr2vcore.h"
#include "cr2vlib/vrvector.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrmapr2v";

void fillFromModule(vrRecogParam* param, double dpi);

// Both drivers below hand this table to vrRunDriver; it ties the module-based parameter filling to
// the MAP object chain.
const vrDriverFamily kMap{kSource, "vrMapR2v - Insuffient memory", 334, 425,
                          fillFromModule, vrMapR2vSet};

void fillFromModule(vrRecogParam* param, double dpi) {
  // Only the stored field is narrowed to 16 bits; the lookups below receive dpi with its fraction.
  param->dpi = int16_t(vrTruncateToInt(dpi));
  param->noiseMin = vrShortField(get_mapparam(MAP_NOISE_MIN, dpi));
  param->noiseMax = vrShortField(get_mapparam(MAP_NOISE_MAX, dpi));
  param->lineWidthMax = vrShortField(get_mapparam(MAP_LINE_WIDTH_MAX, dpi));
  param->smallMin = vrShortField(get_mapparam(MAP_SMALL_MIN, dpi));
  // vrMapVectorizer treats a trace as tiny when both sides are below this value, or both below 50:
  // with 80, a 70 by 60 trace is tiny, a 70 by 90 one is not.
  param->smallMax = vrShortField(get_mapparam(MAP_SMALL_MAX, dpi));
  param->spare = vrShortField(get_mapparam(MAP_SPARE, dpi));
  param->smallObjectMode = vrShortField(get_mapparam(MAP_SMALL_MODE, dpi));
  // Becomes the vectorizer's tolerance, except for tiny traces, which use 1.
  param->smoothing = vrShortField(get_mapparam(MAP_SMOOTHING, dpi), 1);
  vrWidthsFromModule(param, get_mapparam_widths(0, dpi), kSource, 206,
                     "vrMapR2v - Invalid Line Width");
}

}  // namespace

vrRecord* vrMapR2vObject(VrObject* object, const vrRecogParam* param) {
  VrFrame* frame = VrFrameCreator(object);
  // The frame has to be built before this call, since the later stages work from the frame and not
  // from the object.
  VrFreeObjects(object);
  frame = VrThinning(vrConnectRidges(VrCenterLocate(VrDistTransform(frame))));
  return vrMapVectorizer(VrAnalyzer(VrTracer(frame), param), param);
}

vrDatabase* vrMapR2vSet(VrObjectSet* set, vrRecogParam* param, vrProgressAdapter adapter) {
  return vrConvertSet(set, VR_MAP, adapter, vrMapR2vObject, param);
}

vrDatabasePair* vrMapR2v(FILE* file, int32_t format, vrRecogParam* param,
                         vrProgressAdapter adapter) {
  // Cleared ahead of the grabber, which runs as an argument and therefore before vrRunDriver
  // starts.
  vrClearRecoveryMarkers();
  return vrRunDriver(kMap, VrObjectGrabberFile(file, format), param, adapter, true);
}

vrDatabasePair* vrMapR2vRaster(const TPicture* picture, vrRecogParam* param,
                               vrProgressAdapter adapter) {
  vrClearRecoveryMarkers();
  return vrRunDriver(kMap, vrGrabImageObjects(picture), param, adapter, false);
}
