// The argument tests every image API function makes, in argument order: each
// reports its code under the function's name and answers false on a refusal.
#pragma once

#include "korvane/rasterror.h"

inline bool api_refuse(rastErrorCode code, const char* name) {
  rastFail(code, name);
  return false;
}
inline bool api_image(const void* image, const char* name) {
  return image != nullptr || api_refuse(RAST_ERR_NULL_IMAGE, name);
}
inline bool api_arg(const void* record, const char* name) {
  return record != nullptr || api_refuse(RAST_ERR_NULL_ARG, name);
}
inline bool api_gc(const void* gc, const char* name) {
  return gc != nullptr || api_refuse(RAST_ERR_NULL_GC, name);
}
inline bool api_value(bool valid, const char* name) {
  return valid || api_refuse(RAST_ERR_BAD_VALUE, name);
}
// Code 19 replaces whatever a failing back end left.
inline void api_failed(const char* name) {
  rastLastError = RAST_OK;
  rastFail(RAST_ERR_FAILED, name);
}
