// Characters typed into the command line of the session the facade is bound to.
#include "host/app/typeahead.h"

#include "host/app/facade.h"
#include "host/app/session.h"

int acedTypeAhead(const char *chars) {
  host::Session *session = host::facadeSession();
  if (session == nullptr || chars == nullptr) return host::RTERROR;
  session->answers().typeAhead(chars);
  return host::RTNORM;
}
