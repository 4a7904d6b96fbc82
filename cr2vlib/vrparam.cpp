// Recognition parameter records, their defaults by mode, and the environment
// and upload records that complete the parameter file.
#include "cr2vlib/vrparam.h"

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

// Allocates parameter records on the ogmm heap and fills them with the defaults of CAD or MAP
// mode. An environment owns an array of entries, each holding one upload record and one
// recognition record made by the creators here. Failed allocations are reported as fatal and
// returned as null, so callers must test the result. An environment is released as a whole, while
// single records go through their own free functions.
constexpr const char* kSource = "cr2vlib/source/vrparam";
constexpr uint16_t kCadWidths[9] = {5, 10, 15, 20, 25, 30, 32, 32, 0xFFFF};
constexpr uint16_t kMapWidths[9] = {3, 6, 9, 12, 15, 18, 20, 20, 0xFFFF};
constexpr int32_t kUploadDefaults[7] = {1, 0, 1, 1, 0, 1, 1};

void outOfMemory(const char* message, long line) {
  vrLogError(kSource, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, message, nullptr, 0);
}

}  // namespace

vrRecogParam* vrCreateVrRecogParam(uint8_t type) {
  auto* param = static_cast<vrRecogParam*>(ogmmHeapCalloc(1, sizeof(vrRecogParam)));
  if (param == nullptr) {
    outOfMemory("vrCreateVrRecogParam() - out of memory", 48);
    return nullptr;
  }
  vrResetVrRecogParam(param, type);
  return param;
}

// Every type other than VR_CAD takes the MAP defaults. Fields not assigned for the chosen mode
// keep what they held, which in a new record is the zero from the heap.
void vrResetVrRecogParam(vrRecogParam* param, uint8_t type) {
  bool cad = type == VR_CAD;
  param->dpi = 400;
  param->noiseMin = 0;
  param->marker = 1;
  param->type = cad ? VR_CAD : VR_MAP;
  param->noiseMax = cad ? 4 : 2;
  param->lineWidthMax = cad ? 32 : 20;
  // The eighth width equals lineWidthMax (32 for CAD, 20 for MAP), and the ninth is the 0xFFFF
  // that ends the list.
  for (int i = 0; i < 9; ++i) param->lineWidths[i] = cad ? kCadWidths[i] : kMapWidths[i];
  param->smallMin = 0;
  param->smallMax = 32;
  param->spare = 2;
  param->smallObjectMode = 2;
  if (cad) {
    param->DesegVec = 1;
    param->DesegArc = 1;
    param->recognizeSymbols = 1;
  } else {
    param->smoothing = 2;
    param->word = 0;
  }
}

// The caller passes the widths in ascending order with the closing 0xFFFF among them; lineWidthMax
// stays as it was.
void vrSetLineWidths(vrRecogParam* param, uint16_t w0, uint16_t w1, uint16_t w2, uint16_t w3,
                     uint16_t w4, uint16_t w5, uint16_t w6, uint16_t w7, uint16_t w8) {
  const uint16_t widths[9] = {w0, w1, w2, w3, w4, w5, w6, w7, w8};
  for (int i = 0; i < 9; ++i) param->lineWidths[i] = widths[i];
}

void vrFreeVrRecogParam(vrRecogParam* param) { ogmmHeapFree(param); }

vrUploadParam* vCreateVrUploadParam() {
  auto* param = static_cast<vrUploadParam*>(ogmmHeapCalloc(1, sizeof(vrUploadParam)));
  if (param == nullptr) {
    outOfMemory("vCreateVrUploadParam() - out of memory", 234);
    return nullptr;
  }
  for (int i = 0; i < 7; ++i) param->values[i] = kUploadDefaults[i];
  return param;
}

void vFreeVrUploadParam(vrUploadParam* param) { ogmmHeapFree(param); }

vrEnvironment* vrEnvironmentHandle(int16_t count) {
  if (count < 0) {
    vrLogError(kSource, 140, VR_LEVEL_FATAL, VR_ERR_INVALID,
               "vrEnvironmentHandle() - invalid count", nullptr, 0);
    return nullptr;
  }
  auto* env = static_cast<vrEnvironment*>(ogmmHeapCalloc(1, sizeof(vrEnvironment)));
  if (env == nullptr) {
    outOfMemory("vrEnvironmentHandle() - out of memory", 146);
    return nullptr;
  }
  // One entry more than asked for, so a count of 0 still requests a block of one entry.
  env->entries = static_cast<vrEnvironmentEntry*>(
      ogmmHeapCalloc(uint64_t(count) + 1, sizeof(vrEnvironmentEntry)));
  if (env->entries == nullptr) {
    // Freed before the report, since a report handler may throw and nothing after the call would
    // then run.
    ogmmHeapFree(env);
    outOfMemory("vrEnvironmentHandle() - out of memory", 151);
    return nullptr;
  }
  // Entries are counted as they are completed so that a report from one of
  // the creators leaves a handle that vrFreeEnvironment releases whole.
  for (int16_t i = 0; i < count; ++i) {
    vrEnvironmentEntry& entry = env->entries[i];
    entry.upload = vCreateVrUploadParam();
    if (entry.upload != nullptr) entry.recog = vrCreateVrRecogParam(VR_CAD);
    if (entry.upload == nullptr || entry.recog == nullptr) {
      // If the recognition record of entry 2 fails, count is still 2: this frees entry 2's upload
      // record, and vrFreeEnvironment releases entries 0 and 1. The creator has already reported
      // the failure.
      vFreeVrUploadParam(entry.upload);
      entry.upload = nullptr;
      vrFreeEnvironment(env);
      return nullptr;
    }
    env->count = int16_t(i + 1);
  }
  return env;
}

void vrFreeEnvironment(vrEnvironment* env) {
  if (env == nullptr) return;
  // Only counted entries are visited, and the array goes after them because it holds their
  // pointers.
  for (int16_t i = 0; i < env->count; ++i) {
    vFreeVrUploadParam(env->entries[i].upload);
    vrFreeVrRecogParam(env->entries[i].recog);
  }
  ogmmHeapFree(env->entries);
  ogmmHeapFree(env);
}
