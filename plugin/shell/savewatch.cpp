// The save tracker's editor reactor, its installation, the "SAVER" service
// and class, and the LISP function "lastsave".
#include "plugin/shell/savewatch.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <strings.h>

#include "host/app/facade.h"
#include "host/app/services.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/display.h"
#include "plugin/images/imagecommands.h"
#include "plugin/shell/caught.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/entry.h"
#include "plugin/shell/modulestate.h"
#include "plugin/shell/saver.h"
#include "r2vtool/r2vtool.h"

namespace {

// Follows drawing saves and host commands through one editor reactor held in Tracker. A save files
// a marker entry into the drawing as it begins and takes it out on completion or abort; an entry
// still present at completion sets the version that lastsave answers. A flag set as a command
// starts decides whether modified images are reported when the save begins or when the command
// ends. RegisterSaverService creates the class and service, InstallSaveWatch the reactor, and
// UnloadSaveWatch undoes both.
constexpr const char *SaverService = "SAVER";
constexpr const char *SaverClassName = "Saver";
// The version number of the drawing format the host writes (its 2000
// format): what the filing of the "SAVER" entry records.
constexpr int WrittenDrawingVersion = 23;
// "lastsave" answers nil for versions it cannot tell as a small integer.
constexpr int LargestLastSave = 32766;
constexpr const char *SaveCommands[] = {"QSAVE", "SAVE", "SAVEAS"};
constexpr const char *QuitCommands[] = {"QUIT", "CLOSE", "EXIT"};

std::unique_ptr<SaveWatch> Tracker;
// Remembered so that the reactor is removed from the session it was added to, whichever session is
// current at unload.
host::Session *TrackerSession = nullptr;
const host::ClassInfo *SaverClass = nullptr;

void ProgressCallback(int percent) { SetProgressMeterPos(percent); }

template <std::size_t N> bool IsOneOf(const std::string &name, const char *const (&names)[N]) {
  for (const char *n : names)
    if (name == n) return true;
  return false;
}

// Without a current raster layer the module-wide RasterSettings decide; only the value 1 means
// keep.
bool KeepImagesOnSave() {
  const RastLayerState &state = RastLayerTable.current != nullptr ? *RastLayerTable.current : RasterSettings;
  return state.keepImagesOnSave == 1;
}

// An automatic save writes a file whose extension is ".sv$".
bool IsAutomaticSaveName(const std::string &name) {
  // The last dot counts and case does not: plan.SV$ is automatic, plan.sv$.dwg is not.
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && strcasecmp(name.c_str() + dot, ".sv$") == 0;
}

bool HasExtension(const std::string &name) { return name.rfind('.') != std::string::npos; }

void EndCommandState() {
  EndCommand();
  ClearDefChangedFlag();
}

} // namespace

SaveWatch::~SaveWatch() { RunCaught("SaveWatch", RemoveSaverEntry); }

void SaveWatch::beginSave(host::Database &, const std::string &intendedName) {
  RunCaught("beginSave", [&] {
    // Saves started by the save commands report at the command's end.
    if (HasExtension(intendedName) && !IsAutomaticSaveName(intendedName) && saveCommandRunning == 0 &&
        !KeepImagesOnSave())
      ReportSaveFormat();
    AddSaverEntry();
  });
}

void SaveWatch::saveComplete(host::Database &, const std::string &) {
  RunCaught("saveComplete", [&] {
    // The entry was filed into the drawing just written.
    if (HasSaverEntry()) lastSaveVersion = WrittenDrawingVersion;
    // Must follow the check above, which would otherwise find no entry and leave the version
    // unchanged.
    RemoveSaverEntry();
  });
}

void SaveWatch::abortSave(host::Database &) { RunCaught("abortSave", RemoveSaverEntry); }

void SaveWatch::commandWillStart(const std::string &globalName) {
  // Recomputed at each command start, so QSAVE gives 1 and a following LINE gives 0 without a
  // reset at the end.
  saveCommandRunning = IsOneOf(globalName, SaveCommands) ? 1 : 0;
}

void SaveWatch::commandEnded(const std::string &globalName) {
  RunCaught("commandEnded", [&] {
    const bool quitting = IsOneOf(globalName, QuitCommands);
    // Any other command clears the flag, while a quit command with dialog boxes on leaves it as it
    // was.
    if (!quitting)
      QuitWithoutDialogs = 0;
    else if (UseDialogBoxes() == 0)
      QuitWithoutDialogs = 1;
    if (saveCommandRunning == 1) {
      if (!KeepImagesOnSave()) ReportSaveFormat();
    } else if (globalName == PromptText(849) || globalName == PromptText(850) || globalName == PromptText(851)) {
      DeactivateIfDefChanged();
    }
  });
  RunCaught("EndCommand", EndCommandState);
}

// Releases the command state without reporting, so a cancelled QSAVE saves no images here.
void SaveWatch::commandCancelled(const std::string &) { RunCaught("EndCommand", EndCommandState); }

void SaveWatch::commandFailed(const std::string &) { RunCaught("EndCommand", EndCommandState); }

// Without a session the class step is skipped, yet the service and the progress callback are still
// set; a class mismatch throws before either.
void RegisterSaverService() {
  host::Session *session = host::facadeSession();
  if (session != nullptr) {
    host::ClassRegistry &classes = session->classes();
    const host::ClassInfo *found = classes.find(SaverClassName);
    // Only another class under the name is a mismatch; a registry that holds
    // none (a new session) gets the class again.
    if (SaverClass != nullptr && found != nullptr) {
      if (found != SaverClass) throw std::runtime_error("Class mismatch");
    } else {
      host::ClassInfo info;
      info.name = SaverClassName;
      info.parent = "AcDbObject";
      info.dwgVersion = 1;
      info.maintenanceVersion = 1;
      info.proxyFlags = 1024;
      info.dxfName = "SAVER";
      info.appName = "\"\"";
      SaverClass = classes.newClass(info);
      if (SaverClass == nullptr) throw std::runtime_error("Class mismatch");
    }
  }
  acrxRegisterService(SaverService);
  r2vSetProgressFunc(ProgressCallback);
}

// A repeated call keeps the existing tracker and only clears a leftover entry, so the reactor is
// not added twice; the LISP function is defined anew each time.
void InstallSaveWatch() {
  host::Session *session = host::facadeSession();
  if (session == nullptr) return;
  if (!Tracker) {
    RemoveSaverEntry();
    Tracker = std::make_unique<SaveWatch>();
    TrackerSession = session;
    session->addEditorReactor(Tracker.get());
  } else {
    RemoveSaverEntry();
  }
  acedDefun("lastsave", 0);
  acedRegFunc(LastSaveFunction, 0);
}

void UnloadSaveWatch() {
  if (Tracker) {
    RemoveSaverEntry();
    // The session holds a raw pointer, so the reactor has to leave it before the tracker is
    // destroyed.
    if (TrackerSession != nullptr) TrackerSession->removeEditorReactor(Tracker.get());
    Tracker.reset();
    TrackerSession = nullptr;
  }
  acrxUnregisterService(SaverService);
  if (SaverClass != nullptr) {
    if (host::Session *session = host::facadeSession()) session->classes().deleteClass(SaverClassName);
    // Cleared even without a session, so that a later registration creates the class again instead
    // of comparing against a stale pointer.
    SaverClass = nullptr;
  }
  FreeDrawBuffer();
  r2vSetProgressFunc(nullptr);
}

void SaveWatchSaved() {
  if (Tracker) Tracker->lastSaveVersion = 0;
}

int SaveWatchInstalled() { return Tracker ? 1 : 0; }

SaveWatch *SaveWatchTracker() { return Tracker.get(); }

int LastSaveFunction() {
  if (!Tracker) return host::RTNORM;
  if (Tracker->lastSaveVersion > LargestLastSave) return acedRetNil();
  return acedRetInt(Tracker->lastSaveVersion);
}
