// The translator's main dialog as a model without windowing: the state of
// every control (enabled, shown, checked, text), the input list, the focus,
// the settings members, and the handlers that run on the user's actions, the
// batch run of the Translate button included. A front end drives it through
// the action calls and shows what the controls hold.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "translator/translatorui.h"

// The driver's entry as the batch run calls it: 1 translated, 0 failed.
typedef int32_t (*TranslateFunc)(int32_t count, char** vector);

struct DialogControl {
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::string text;
};

// 1 when a file can be created in the folder (named with its final '/'), else
// 0 after any message: "Invalid path name" for a path that does not lead to a
// folder, "Access path denied" for one that may not be written.
int32_t ProbeOutputFolder(const std::string& folder);

// True when both paths name one existing file (same device and inode).
bool SameFileName(const std::string& a, const std::string& b);

class CTranslatorDlg {
 public:
  explicit CTranslatorDlg(TranslatorUi& ui, TranslateFunc translate = nullptr);

  // Settings, read from and written back to the registry by the application.
  std::string outputFolder;  // ends with '/' once set through the folder edit
  int32_t dpi = 200;
  int32_t xResolution = 200;
  int32_t yResolution = 200;
  int16_t outputFormat = 0;  // index into outputFormatList
  int32_t useOriginalDpi = 1;
  int32_t useOriginalResolutions = 1;
  int32_t useInputDirectory = 1;
  int32_t print = 0;
  int32_t fileFilterIndex = 1;  // first filter of the Add Files dialog

  // The dialog opening: controls filled from the settings and their handlers run.
  void OnInitDialog();

  const DialogControl& Control(int32_t id) const;
  const std::vector<std::string>& InputFiles() const { return inputFiles_; }
  const std::vector<int32_t>& SelectedFiles() const { return selected_; }
  // The control holding the focus, and whether all of its text is selected.
  int32_t Focus() const { return focus_; }
  bool AllTextSelected() const { return allTextSelected_; }
  // Whether the Output file exists question is still asked (until Yes to All).
  bool AsksBeforeOverwriting() const { return askOverwrite_; }

  // The user's actions.
  // Answers the names it left out, each with the listed name of the same
  // file (the same name, or another name of it such as a link).
  std::vector<std::pair<std::string, std::string>> ClickAddFiles();
  void SelectFiles(const std::vector<int32_t>& indices);
  void ClickRemoveFiles();
  // Check boxes 1009, 1011, 1014 and 1022: the box changes state, then its handler runs.
  void ClickCheckBox(int32_t id);
  void SelectOutputFormat(int32_t index);
  // A key typed into a resolution edit: digits and backspace, anything else beeps.
  bool TypeCharacter(int32_t id, char c);
  // The edit's text replaced (typed into the folder edit, or pasted).
  void SetEditText(int32_t id, const std::string& text);
  void FocusControl(int32_t id);
  // The focus leaves a control: the folder probe or the resolution check.
  // False when the control took the focus back.
  bool LeaveControl(int32_t id);
  void ClickRestart();
  // Translate: the batch run. Returns the number of translations that failed.
  int32_t ClickTranslate();
  // Inputs of the last run left untranslated because their output exists and
  // was kept.
  int32_t SkippedExisting() const { return skippedExisting_; }

 private:
  DialogControl& control(int32_t id) { return controls_[id]; }
  void enable(int32_t id, bool on) { control(id).enabled = on; }
  void onUseInputDirectory();
  void onUseOriginalDpi();
  void onUseOriginalResolutions();
  void onPrint();
  void onOutputFormat();
  bool onOutputFolderLeft();
  bool onResolutionLeft(int32_t id);
  void takeFocusBack(int32_t id);

  TranslatorUi& ui_;
  TranslateFunc translate_;
  std::map<int32_t, DialogControl> controls_;
  std::vector<std::string> inputFiles_;
  std::vector<int32_t> selected_;
  int32_t focus_ = 0;
  bool allTextSelected_ = false;
  bool askOverwrite_ = true;
  int32_t skippedExisting_ = 0;
};
