// The document-manager reactor and its installation in the host's document
// manager. A C++ exception out of a handler is caught here: the host's
// notification goes on and the session survives.
#include "plugin/shell/docreactor.h"

#include <memory>

#include "host/app/facade.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/images/imagesave.h"
#include "plugin/shell/caught.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/entry.h"
#include "plugin/shell/modulestate.h"

namespace {

std::unique_ptr<GCDocReactor> TheDocReactor;
host::Session *ReactorSession = nullptr;

} // namespace

void GCDocReactor::documentToBeDestroyed(host::Document &) {
  RunCaught("documentToBeDestroyed", [] {
    if (RastLayerTable.current->keepImagesOnSave != 1 && QuitWithoutDialogs != 1)
      SaveModifiedImagesAsk(UseDialogBoxes());
    GINACTIVE();
  });
}

void GCDocReactor::documentLockModeChanged(host::Document &doc, host::LockMode previous, host::LockMode current,
                                           const std::string &globalCommandName) {
  host::DocManagerReactor::documentLockModeChanged(doc, previous, current, globalCommandName);
}

void GCDocReactor::documentBecameCurrent(host::Document &) {
  RunCaught("documentBecameCurrent", [] {
    GINACTIVE();
    ReloadSettings();
  });
}

void GCDocReactor::documentToBeActivated(host::Document &) {}

void GCDocReactor::documentToBeDeactivated(host::Document &) {}

void InstallDocReactor() {
  host::Session *session = host::facadeSession();
  if (session == nullptr || TheDocReactor) return;
  TheDocReactor = std::make_unique<GCDocReactor>();
  ReactorSession = session;
  session->documents().addReactor(TheDocReactor.get());
}

void RemoveDocReactor() {
  if (!TheDocReactor) return;
  // From the session that holds it, even when another one is bound meanwhile.
  if (ReactorSession != nullptr) ReactorSession->documents().removeReactor(TheDocReactor.get());
  TheDocReactor.reset();
  ReactorSession = nullptr;
}

GCDocReactor *DocReactor() { return TheDocReactor.get(); }
