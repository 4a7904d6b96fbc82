// The document activation lock over the host's document manager.
#include "plugin/shell/doclock.h"

#include "host/app/facade.h"
#include "host/app/session.h"
#include "plugin/shell/modulestate.h"

namespace {

host::DocumentManager *Manager() {
  host::Session *session = host::facadeSession();
  return session != nullptr ? &session->documents() : nullptr;
}

} // namespace

// Enables activation whoever disabled it and drops all outstanding nesting, unlike
// UnlockDocActivation.
int ResetDocActivation() {
  host::DocumentManager *docs = Manager();
  if (docs == nullptr) return 0;
  DocActivationOwner = 0;
  DocActivationNesting = 0;
  if (!docs->isDocumentActivationEnabled()) docs->enableDocumentActivation();
  return 1;
}

int LockDocActivation() {
  host::DocumentManager *docs = Manager();
  if (docs == nullptr) return 0;
  if (docs->isDocumentActivationEnabled()) {
    docs->disableDocumentActivation();
    // Owner 1 means this module did the disabling, so its last unlock has to enable activation
    // again.
    DocActivationOwner = 1;
  } else if (DocActivationOwner != 1) {
    // Owner 2 marks activation found already disabled. A nested lock keeps an existing 1, or the
    // last unlock would leave activation off.
    DocActivationOwner = 2;
  }
  ++DocActivationNesting;
  return 1;
}

int UnlockDocActivation() {
  host::DocumentManager *docs = Manager();
  if (docs == nullptr) return 0;
  if (docs->isDocumentActivationEnabled()) {
    // Someone else enabled it meanwhile.
    DocActivationOwner = 0;
    DocActivationNesting = 0;
    return 1;
  }
  // Two locks taken while activation is enabled give nesting 2: the first unlock only lowers it to
  // 1, the second enables activation.
  if (DocActivationNesting > 1) {
    --DocActivationNesting;
    return 1;
  }
  if (DocActivationOwner == 1) docs->enableDocumentActivation();
  DocActivationOwner = 0;
  DocActivationNesting = 0;
  return 1;
}
