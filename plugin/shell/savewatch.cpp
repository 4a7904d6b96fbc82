// The save tracker's editor reactor: every end of a host command (ended,
// cancelled or failed) runs EndCommand, which releases the module's command
// state and the document activation lock.
#include "plugin/shell/savewatch.h"

#include <memory>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "plugin/shell/commandtable.h"
#include "plugin/images/display.h"
#include "plugin/shell/caught.h"
#include "plugin/shell/entry.h"
#include "r2vtool/r2vtool.h"

namespace {

constexpr const char *SaverService = "SAVER";

class SaveWatch : public host::EditorReactor {
public:
  void commandEnded(const std::string &) override { End(); }
  void commandCancelled(const std::string &) override { End(); }
  void commandFailed(const std::string &) override { End(); }
  int lastSaveVersion = 0;

private:
  static void End() { RunCaught("EndCommand", EndCommand); }
};

std::unique_ptr<SaveWatch> Tracker;
host::Session *TrackerSession = nullptr;

void ProgressCallback(int percent) { SetProgressMeterPos(percent); }

} // namespace

void RegisterSaverService() {
  acrxRegisterService(SaverService);
  r2vSetProgressFunc(ProgressCallback);
}

void InstallSaveWatch() {
  host::Session *session = host::facadeSession();
  if (session == nullptr || Tracker) return;
  Tracker = std::make_unique<SaveWatch>();
  TrackerSession = session;
  session->addEditorReactor(Tracker.get());
}

void UnloadSaveWatch() {
  if (Tracker) {
    if (TrackerSession != nullptr) TrackerSession->removeEditorReactor(Tracker.get());
    Tracker.reset();
    TrackerSession = nullptr;
  }
  acrxUnregisterService(SaverService);
  FreeDrawBuffer();
  r2vSetProgressFunc(nullptr);
}

void SaveWatchSaved() {
  if (Tracker) Tracker->lastSaveVersion = 0;
}

int SaveWatchInstalled() { return Tracker ? 1 : 0; }
