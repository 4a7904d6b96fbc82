// The last-error word and the hook every failure passes through.
#include "korvane/rasterror.h"

rastErrorCode rastLastError = RAST_OK;

void rastReportError(rastErrorCode, const char*) {}
