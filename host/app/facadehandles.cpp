// Handles of the current drawing to entity names: a handle is the object
// id written in hexadecimal, as entity lists and extended data give it.
#include <cerrno>
#include <cstdlib>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "host/db/database.h"

int acdbHandEnt(const char *handle, ads_name result) {
  host::Session *session = host::facadeSession();
  host::Document *doc = session != nullptr ? session->documents().curDocument() : nullptr;
  if (doc == nullptr || handle == nullptr || result == nullptr || *handle == '\0') return host::RTERROR;
  for (const char *c = handle; *c != '\0'; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F'))) return host::RTERROR;
  errno = 0;
  const unsigned long long value = std::strtoull(handle, nullptr, 16);
  if (errno == ERANGE || value == 0) return host::RTERROR;
  const host::ObjectId id{value};
  const host::DbObject *object = doc->database().peek(id);
  if (object == nullptr || object->isErased()) return host::RTERROR;
  result[0] = static_cast<long>(id.value);
  result[1] = 0;
  return host::RTNORM;
}
