// The toolkit's last-error word. A failing toolkit function reports its code
// through rastReportError, leaves it in rastLastError and returns 0 or null;
// success never clears the word.
#pragma once

#include <cstdint>

typedef int32_t rastErrorCode;

enum : rastErrorCode {
  RAST_OK = 0,
  RAST_ERR_NOMEM = 1,           // out of memory
  RAST_ERR_DEGENERATE = 2,      // circle or arc of radius 1 or less
  RAST_ERR_JOURNALING = 3,      // target picture is under undo journaling
  RAST_ERR_SOURCE_JOURNAL = 4,  // a source to be consumed is under journaling
  RAST_ERR_NULL_GC = 5,
  RAST_ERR_NULL_ARG = 6,
  RAST_ERR_NULL_IMAGE = 7,
  RAST_ERR_BAD_VALUE = 8,
  RAST_ERR_SIZE = 9,
  RAST_ERR_NOT_IMPLEMENTED = 10,
  RAST_ERR_NOT_RASTER = 11,
  RAST_ERR_POLYGON = 12,
  RAST_ERR_BAD_DATA = 13,
  RAST_ERR_CLOSE = 15,
  RAST_ERR_IO = 17,
  RAST_ERR_INTERNAL = 18,
  RAST_ERR_FAILED = 19,
  RAST_ERR_CANCELLED = 20,
};

extern rastErrorCode rastLastError;

// The single point every failure passes through; it has no effect on any state.
void rastReportError(rastErrorCode code, const char* name);

// Report and store in one step, as every failing function does.
inline void rastFail(rastErrorCode code, const char* name) {
  rastReportError(code, name);
  rastLastError = code;
}
