// The translator application: its remembered settings in the registry, read
// into the main dialog at the start (missing resolutions and format written
// back at once) and all written back when the dialog has closed.
#pragma once

#include <functional>

#include "platform/registry.h"
#include "translator/translatordlg.h"

class CTranslatorApp {
 public:
  // The settings key: HKEY_CURRENT_USER\Software\VYR\Imgconvert.
  CTranslatorApp();

  // The program's start: reads the settings into the dialog, runs it through
  // runModal (which opens it, lets the user work and closes it), then writes
  // the settings back. Returns false: the program ends with the dialog.
  bool InitInstance(CTranslatorDlg& dialog, const std::function<void(CTranslatorDlg&)>& runModal);

  void ReadSettings(CTranslatorDlg& dialog) const;
  void WriteSettings(const CTranslatorDlg& dialog) const;

 private:
  RegistryProfile profile_;
};
