// The smallest error report: the status's catalogue message, and the
// system's text for errno. Marking the current raster failed comes with the
// open rasters.
#include "plugin/commands/errorreport.h"

#include <cerrno>
#include <cstring>

#include "host/app/facade.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

void ReportError(int status) {
  PrintText("%s\n", PromptText(status));
  ReportLastOsError();
}

void ReportLastOsError() {
  if (errno == 0) return;
  acutPrintf("%s\n", std::strerror(errno));
  errno = 0;
}
