// The entry point: each life-cycle message of the host, the start-up
// sequence, the first-document load and the prompt-file error state (a
// catalogue could not be read: every message only says so). Any C++
// exception is caught here with one debug-log line; the answer is always 0.
#include "plugin/shell/entry.h"

#include <cstdlib>
#include <cstring>

#include "host/app/facade.h"
#include "host/app/modules.h"
#include "host/app/facadeui.h"
#include "host/ui/boxes.h"
#include "plugin/commands/pixeltransform.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/commands/textcommands.h"
#include "plugin/images/imagesave.h"
#include "plugin/images/rastervariables.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/caught.h"
#include "plugin/shell/docreactor.h"
#include "plugin/shell/modulestate.h"
#include "plugin/shell/savewatch.h"
#include "textrec/textengine.h"

namespace {

void ShowPromptFileError() {
  acedPrompt(PromptFileErrorLine);
  acedMessageBox(PromptFileErrorAlert, PromptFileErrorCaption, host::MB_OK | host::MB_ICONEXCLAMATION);
}

void InitAppMessage(void *packet) {
  acrxUnlockApplication(packet);
  const bool mdi = acrxRegisterAppMDIAware(packet) == host::RTNORM;
  if (!mdi) {
    acutPrintf("Error can't register app as MDI\n");
    if (acrxRegisterAppNotMDIAware(packet) != host::RTNORM) acutPrintf("Error can't register app as SDI\n");
  }
  int error = 0;
  InitApplication(&error);
  if (mdi) InstallDocReactor();
}

void LoadDrawingMessage() {
  // The first document's path also runs when the group is not registered
  // yet (the module loaded with several drawings open, or an earlier
  // registration failed), so that the commands are never missing for good.
  if (DocumentCount() == 1 || CommandsRegistered == 0) {
    InstallSaveWatch();
    SetRasterVariables(1);
    OnDocumentLoaded();
  } else {
    SetRasterVariables(1);
    InitRastLayers();
  }
  WarnReadOnlyImages();
}

void UnloadDrawingMessage() {
  if (DocumentCount() == 1) {
    textRecognitionShutdown();
    RemoveCommands();
  }
  acutPrintf("Rasedit Unloaded.\n");
}

void Dispatch(int message, void *packet) {
  if (PromptFileError == 1) {
    ShowPromptFileError();
    return;
  }
  switch (message) {
  case host::kInitAppMsg:
    InitAppMessage(packet);
    break;
  case host::kUnloadAppMsg:
    GINACTIVE();
    RemoveDocReactor();
    UnloadSaveWatch();
    textRecognitionUnload();
    break;
  case host::kLoadDwgMsg:
    LoadDrawingMessage();
    break;
  case host::kUnloadDwgMsg:
    UnloadDrawingMessage();
    break;
  case host::kInvkSubrMsg:
    InvokeFunction();
    break;
  case host::kSaveMsg:
    SaveWatchSaved();
    break;
  case host::kPreQuitMsg:
    RemoveDocReactor();
    break;
  default:
    break;
  }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void *packet) {
  RunCaught("mesg: ", [&] { Dispatch(message, packet); });
  return 0;
}

int InitApplication(int *error) {
  RegisterSaverService();
  if (LoadDialogPrompts() == 0 || LoadMainPrompts() == 0) {
    PromptFileError = 1;
    if (error != nullptr) *error = 1;
    return 0;
  }
  // The companion module named by main-catalogue text 1210 is not loaded: a
  // catalogue is data and never chooses code to run.
  ResetPixelTransform();
  // The engine's text codes reach the recognition library linked here.
  textrecInstallEngineHooks();
  return 0;
}

int OnDocumentLoaded() {
  resbuf value{};
  if (acedGetVar(PromptText(332), &value) == host::RTNORM) {
    if (value.restype == host::RTSTR && value.resval.rstring != nullptr) {
      char major[3] = {0, 0, 0};
      std::strncpy(major, value.resval.rstring, 2);
      AcadMajorVersion = std::atoi(major);
      std::free(value.resval.rstring);
    }
  }
  if (CommandsRegistered == 0) RegisterCommands(CommandTable, CommandCount);
  InitRastLayers();
  acutPrintf("Rasedit Loaded - MDE aware.\n");
  return host::RTNORM;
}

void ReloadSettings() {
  ResetPixelTransform();
  ReadStartupConfig();
}

int SetProgressMeterPos(int position) { return acedSetStatusBarProgressMeterPos(position); }
