// Message boxes and open/save file dialogs, headless: each takes its answer
// from the script and records what it showed.
//
//   !msgbox ok|cancel|yes|no   the button pressed
//   !file PATH [FILTERINDEX]   the name chosen and the filter, 1-based. PATH may
//                              be "quoted" (\" and \\ inside); "" keeps the name
//                              the dialog opened with. A relative name is taken
//                              in the dialog's initial folder. With another
//                              filter than the one shown, the type-change hook
//                              sees PATH as typed before the filter changed.
//   !file cancel               the dialog is cancelled
//
// A message box with no answer left takes the button Enter would press, that
// is the style's default button: the first (OK, or Yes) unless the style asks
// for the second or third (MB_DEFBUTTON2/3). An answer naming a button the
// box does not have is refused the same way. A file dialog with no answer is
// cancelled; an answer it must refuse (missing file or folder, an overwrite
// declined, a filter index outside the list) is recorded and the next
// answer is taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/script/answers.h"

namespace host {

// Message box styles and results, with the platform's values (callers pass
// numbers such as 35 or 48 straight through).
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  int style = MB_OK;
  std::vector<int> buttons; // IDOK ... in the order shown
  std::string icon;         // "", "error", "question", "warning", "information"
  int result = IDOK;
  bool answered = false; // false: the default button was taken
};

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns; // "*.txt"
};

// Splits "Text (*.txt)|*.txt|All (*.*)|*.*|" into filters; a trailing part
// without patterns is dropped.
std::vector<FileFilter> parseFileFilters(const std::string& list);

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filters;   // "Text (*.txt)|*.txt|..."
  int filterIndex = 1;   // 1-based, as shown first
  std::string folder;    // initial folder
  std::string name;      // initial name in the name box
  std::string defaultExt; // appended (with '.') to a name that has no extension
  bool overwritePrompt = false; // save: ask (Yes/No, default No) before naming an existing file
  bool fileMustExist = false;   // open: a missing file is refused
  bool pathMustExist = true;    // the folder of the answer must exist
  // Called when the answer chose another filter than the one shown; it may
  // change the name as the dialog's type-change hook would.
  std::function<void(int filterIndex, std::string& name)> typeChanged;
};

struct FileDialogResult {
  bool ok = false;
  std::string path;
  int filterIndex = 1;
};

struct FileDialogRecord {
  FileDialogRequest request; // typeChanged is not kept
  std::vector<FileFilter> filters;
  std::vector<int> typeChanges; // filter indexes reported to the hook
  std::vector<std::string> refused; // answers refused, with why
  FileDialogResult result;
};

class Boxes {
public:
  explicit Boxes(AnswerSource& answers) : answers_(answers) {}

  int messageBox(const std::string& text, const std::string& caption, int style);
  FileDialogResult fileDialog(const FileDialogRequest& request);

  const std::vector<MessageBoxRecord>& messageBoxes() const { return boxes_; }
  const std::vector<FileDialogRecord>& fileDialogs() const { return files_; }

private:
  AnswerSource& answers_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<FileDialogRecord> files_;
};

} // namespace host
