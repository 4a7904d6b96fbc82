// Two small calls of a module's life cycle: the single-document registration
// a module falls back to when its multi-document one is refused, and the
// report of a module's failure on the command line.
#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/app/session.h"

int acrxRegisterAppNotMDIAware(void *appPacket) {
  if (appPacket == nullptr) return host::RTERROR;
  static_cast<host::Module *>(appPacket)->mdiAware = false;
  return host::RTNORM;
}

int acdbFail(const char *message) {
  host::Session *session = host::facadeSession();
  if (session == nullptr || message == nullptr) return host::RTERROR;
  session->print(message);
  return host::RTNORM;
}
