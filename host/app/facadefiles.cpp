// A module's file dialog, answered by the session's boxes.
#include "host/app/facadefiles.h"

#include "host/app/facade.h"
#include "host/app/session.h"

int acedFileDialog(const host::FileDialogRequest &request, host::FileDialogResult *result) {
  host::Session *s = host::facadeSession();
  if (s == nullptr || result == nullptr) return host::RTERROR;
  *result = s->boxes().fileDialog(request);
  return result->ok ? host::RTNORM : host::RTCAN;
}
