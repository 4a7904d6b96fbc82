// What the translator's dialogs need from a user interface, and the two small
// dialogs of a batch as models: the Translating dialog (which file goes where)
// and the Output file exists question. A front end (the terminal today, a
// window later) implements TranslatorUi; messages go through the platform's
// message boxes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Control ids of the translator's dialogs.
enum : int32_t {
  IDC_INPUT_LIST = 1001,
  IDC_ADD_FILES = 1002,
  IDC_REMOVE_FILES = 1003,
  IDC_OUTPUT_FORMAT = 1004,
  IDC_NEW_DPI = 1005,
  IDC_X_RESOLUTION = 1006,
  IDC_Y_RESOLUTION = 1007,
  IDC_OUTPUT_FOLDER = 1008,
  IDC_USE_ORIGINAL_DPI = 1009,
  IDC_NEW_DPI_LABEL = 1010,
  IDC_USE_ORIGINAL_RESOLUTIONS = 1011,
  IDC_X_RESOLUTION_LABEL = 1012,
  IDC_Y_RESOLUTION_LABEL = 1013,
  IDC_USE_INPUT_DIRECTORY = 1014,
  IDC_OUTPUT_FOLDER_LABEL = 1015,
  IDC_RESTART = 1016,
  IDC_TRANSLATING_INPUT = 1017,
  IDC_TRANSLATING_OUTPUT = 1018,
  IDC_YES_TO_ALL = 1020,
  IDC_OUTPUT_EXISTS_PATH = 1021,
  IDC_PRINT = 1022,
  IDC_TRANSLATE = 1,  // IDOK
  IDC_QUIT = 2,       // IDCANCEL
};

// The program's name: the caption of its own message boxes and its settings key.
extern const char* const kTranslatorAppName;

// "Output file exists" (template 131): shows the path, answers 0 no, 1 yes,
// 2 yes to all.
class COutputExistsDlg {
 public:
  static constexpr const char* kCaption = "Output file exists";
  static constexpr const char* kQuestion = "Output File Exists, Ok to Overwrite?";

  std::string path;    // set by the caller before the dialog runs
  int32_t answer = 0;

  // The dialog opening: the path goes into text 1021, the answer becomes 0.
  void OnInitDialog();
  void ClickYes() { answer = 1; }       // "&Yes"
  void ClickYesToAll() { answer = 2; }  // "Yes to &All"
  void ClickNo() { answer = 0; }        // "&No", Esc and the close box
  const std::string& PathText() const { return pathText_; }

 private:
  std::string pathText_;
};

// "Translating" (template 130): the input in text 1017, "To", the output or
// port in text 1018.
class CTranslatingDlg {
 public:
  static constexpr const char* kCaption = "Translating";
  std::string input;   // text 1017
  std::string output;  // text 1018
  int32_t index = 0;   // the entry being translated, from 0
  int32_t count = 0;   // entries in the run
  bool skipped = false;  // the output exists and is kept: nothing is translated

  // Esc: only a message; the run goes on.
  void OnCancel();
};

class TranslatorUi {
 public:
  virtual ~TranslatorUi() = default;
  // The file-open dialog of Add Files, opened on the filter of that index: the
  // full paths chosen, none on Cancel.
  virtual std::vector<std::string> OpenFiles(int32_t filterIndex) = 0;
  // The print setup dialog: the chosen printer's port name (such as "LPT1:"),
  // none on Cancel.
  virtual std::optional<std::string> PrintSetup() = 0;
  // Runs the question modally: after OnInitDialog the user clicks one button.
  virtual void RunOutputExists(COutputExistsDlg& dialog) = 0;
  // The modeless Translating dialog: created, shown again for every entry, destroyed.
  virtual void TranslatingCreated(CTranslatingDlg& dialog) = 0;
  virtual void TranslatingUpdated(CTranslatingDlg& dialog) = 0;
  virtual void TranslatingDestroyed(CTranslatingDlg& dialog) = 0;
  // The warning beep of a refused key.
  virtual void Beep() = 0;
};
