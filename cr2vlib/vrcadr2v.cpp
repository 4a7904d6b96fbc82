// CAD drivers: the CAD parameter module for raster files, the CAD chain
// ending in the CAD vectorizer, and a prepared frame taken first.
#include "cr2vlib/userparams.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrr2vcore.h"
#include "cr2vlib/vrvector.h"

namespace {

// Turns raster input into a database pair with the CAD settings. The entry points for a file, a
// picture and a ready object set each clear the recovery markers and then give vrRunDriver the
// kCad record with the object set. That record carries the parameter filler and vrCadR2vSet, which
// has vrConvertSet apply vrCadR2vObject. An object becomes a frame there, and vrCadR2vFrame takes
// the frame through thinning, tracing and analysis to the vectorizer.
constexpr const char* kSource = "cr2vlib/source/vrcadr2v";

void fillFromModule(vrRecogParam* param, double dpi);

const vrDriverFamily kCad{kSource, "vrCadR2v - Insuffient memory", 384, 525,
                          fillFromModule, vrCadR2vSet};

void fillFromModule(vrRecogParam* param, double dpi) {
  // Only this stored copy is narrowed to int16_t; the module calls below get dpi as the full
  // double.
  param->dpi = int16_t(vrTruncateToInt(dpi));
  param->noiseMin = vrShortField(get_param(CAD_NOISE_MIN, dpi));
  param->noiseMax = vrShortField(get_param(CAD_NOISE_MAX, dpi));
  param->lineWidthMax = vrShortField(get_param(CAD_LINE_WIDTH_MAX, dpi));
  param->smallMin = vrShortField(get_param(CAD_SMALL_MIN, dpi));
  param->smallMax = vrShortField(get_param(CAD_SMALL_MAX, dpi));
  param->spare = vrShortField(get_param(CAD_SPARE, dpi));
  param->smallObjectMode = vrShortField(get_param(CAD_SMALL_MODE, dpi));
  param->spatialDistance = vrShortField(get_param(CAD_SPATIAL_DISTANCE, dpi));
  param->recognizeSymbols = uint32_t(vrShortField(get_param_bol(1, dpi)));
  param->spatialSelect = uint32_t(vrShortField(get_param_bol(6, dpi)));
  vrWidthsFromModule(param, get_param_widths(0, dpi), kSource, 253, "vrCadR2v - Invalid Line Width");
}

}  // namespace

VrObjectSet* vrGrabImageObjects(const TPicture* picture) { return VrObjectGrabberImage(picture); }

// Each stage returns the frame to go on with, so a caller must not use the pointer it passed in
// afterwards.
vrRecord* vrCadR2vFrame(VrFrame* frame, const vrRecogParam* param) {
  frame = VrDistTransform(frame);
  frame = VrCenterLocate(frame);
  frame = vrConnectRidges(frame);
  frame = VrThinning(frame);
  return vrCadVectorizer(VrAnalyzer(VrTracer(frame), param), param);
}

vrRecord* vrCadR2vObject(VrObject* object, const vrRecogParam* param) {
  VrFrame* frame = VrFrameCreator(object);
  // The object is released as soon as its frame exists, so the caller gives it up with this call.
  VrFreeObjects(object);
  return vrCadR2vFrame(frame, param);
}

vrDatabase* vrCadR2vSet(VrObjectSet* set, vrRecogParam* param, vrProgressAdapter adapter) {
  return vrConvertSet(set, VR_CAD, adapter, vrCadR2vObject, param);
}

vrDatabasePair* vrCadR2v(FILE* file, int32_t format, vrRecogParam* param,
                         vrProgressAdapter adapter) {
  vrClearRecoveryMarkers();
  return vrRunDriver(kCad, VrObjectGrabberFile(file, format), param, adapter, true);
}

vrDatabasePair* vrCadR2vImage(const TPicture* picture, vrRecogParam* param,
                              vrProgressAdapter adapter) {
  vrClearRecoveryMarkers();
  return vrRunDriver(kCad, vrGrabImageObjects(picture), param, adapter, false);
}

vrDatabasePair* vrCadR2vObjects(VrObjectSet* set, vrRecogParam* param,
                                vrProgressAdapter adapter) {
  vrClearRecoveryMarkers();
  return vrRunDriver(kCad, set, param, adapter, false);
}
