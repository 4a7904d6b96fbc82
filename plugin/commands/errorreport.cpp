// The error report of engine statuses and of system errors.
#include "plugin/commands/errorreport.h"

#include <cerrno>
#include <cstring>

#include "host/app/facade.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"

// Turns engine statuses into catalogue messages and system error codes into printed text, and
// records memory failures on the current raster.
void ReportError(int status) {
  ShowMessage(PromptText(status));
  if ((status == 1 || status == 21) && RastLayerTable.current != nullptr) RastLayerTable.current->failed = 1;
}

void ReportOsError(int code) {
  if (code == 0) return;
  acutPrintf("%s\n", std::strerror(code));
}

void ReportLastOsError() {
  // Copied before anything else runs, since a later call may overwrite errno.
  const int code = errno;
  errno = 0;
  ReportOsError(code);
}
