// The main dialog's opening and its control handlers.
#include "translator/translatordlg.h"

#include <algorithm>
#include <cstdint>

#include "korvane/rio/outputfile.h"
#include "platform/messagebox.h"
#include "translator/outputformats.h"
#include "translator/translate.h"

namespace {

// The decimal value of a text: its leading digits, held at INT32_MAX.
int32_t decimalValue(const std::string& text) {
  // The sum is 64 bits wide because a value already held at INT32_MAX, times ten plus a digit,
  // would overflow 32 bits before min could cap it. "12a4" gives 12; an empty text or a leading
  // letter gives 0.
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
  }
  return int32_t(v);
}

// Returns a reference so that the caller can assign through it. An id other than the first two
// selects yResolution, so only the three resolution edits may be passed.
int32_t& resolutionMember(CTranslatorDlg& d, int32_t id) {
  return id == IDC_NEW_DPI ? d.dpi : id == IDC_X_RESOLUTION ? d.xResolution : d.yResolution;
}

}  // namespace

bool SameFileName(const std::string& a, const std::string& b) {
  return SamePath(a.c_str(), b.c_str()) != 0;
}

CTranslatorDlg::CTranslatorDlg(TranslatorUi& ui, TranslateFunc translate)
    : ui_(ui), translate_(translate ? translate : TranslateMain) {
  // Each control needs its entry from the start: Control() looks ids up with at(), which throws
  // for an id not in the map.
  for (int32_t id : {IDC_TRANSLATE, IDC_QUIT, IDC_INPUT_LIST, IDC_ADD_FILES, IDC_REMOVE_FILES,
                     IDC_OUTPUT_FORMAT, IDC_NEW_DPI, IDC_X_RESOLUTION, IDC_Y_RESOLUTION,
                     IDC_OUTPUT_FOLDER, IDC_USE_ORIGINAL_DPI, IDC_NEW_DPI_LABEL,
                     IDC_USE_ORIGINAL_RESOLUTIONS, IDC_X_RESOLUTION_LABEL,
                     IDC_Y_RESOLUTION_LABEL, IDC_USE_INPUT_DIRECTORY, IDC_OUTPUT_FOLDER_LABEL,
                     IDC_RESTART, IDC_PRINT})
    controls_[id] = DialogControl{};
  control(IDC_PRINT).visible = false;  // a hidden check box until a printer is chosen
}

const DialogControl& CTranslatorDlg::Control(int32_t id) const { return controls_.at(id); }

// Each check box is set from its setting before its handler runs, because the handler copies the
// box back into the setting and derives from it which controls are enabled.
void CTranslatorDlg::OnInitDialog() {
  enable(IDC_REMOVE_FILES, false);
  enable(IDC_TRANSLATE, false);
  control(IDC_RESTART).visible = false;
  control(IDC_NEW_DPI).text = std::to_string(dpi);
  control(IDC_X_RESOLUTION).text = std::to_string(xResolution);
  control(IDC_Y_RESOLUTION).text = std::to_string(yResolution);
  control(IDC_OUTPUT_FOLDER).text = outputFolder;
  // A remembered index outside the list selects the first row.
  if (outputFormat < 0 || outputFormat >= OUTPUT_FORMAT_COUNT) outputFormat = 0;
  control(IDC_OUTPUT_FORMAT).text = outputFormatList[outputFormat].name;
  onOutputFormat();
  control(IDC_USE_INPUT_DIRECTORY).checked = useInputDirectory != 0;
  onUseInputDirectory();
  control(IDC_USE_ORIGINAL_DPI).checked = useOriginalDpi != 0;
  onUseOriginalDpi();
  control(IDC_USE_ORIGINAL_RESOLUTIONS).checked = useOriginalResolutions != 0;
  onUseOriginalResolutions();
  print = 0;
}

std::vector<std::pair<std::string, std::string>> CTranslatorDlg::ClickAddFiles() {
  std::vector<std::pair<std::string, std::string>> dropped;
  for (const std::string& path : ui_.OpenFiles(fileFilterIndex)) {
    // Whole names compared exactly (scan.tif and SCAN.tif are two files
    // here), and one file named twice is listed once.
    auto listed = std::find_if(inputFiles_.begin(), inputFiles_.end(), [&](const std::string& e) {
      // The plain comparison comes first since SameFileName holds only for existing files; it
      // still catches a repeated name whose file is gone.
      return e == path || SameFileName(e, path);
    });
    // A path joins the list at once, so a second mention within the same choice is caught as well.
    // An empty path is neither listed nor reported.
    if (listed != inputFiles_.end()) dropped.emplace_back(path, *listed);
    else if (!path.empty()) inputFiles_.push_back(path);
  }
  if (!inputFiles_.empty()) enable(IDC_TRANSLATE, true);
  return dropped;
}

// Leaves the selection ascending, in range and without duplicates, which ClickRemoveFiles relies
// on. With four files, {3, 1, 3, 9} becomes {1, 3}.
void CTranslatorDlg::SelectFiles(const std::vector<int32_t>& indices) {
  selected_.clear();
  for (int32_t i : indices)
    if (i >= 0 && i < int32_t(inputFiles_.size())) selected_.push_back(i);
  std::sort(selected_.begin(), selected_.end());
  selected_.erase(std::unique(selected_.begin(), selected_.end()), selected_.end());
  enable(IDC_REMOVE_FILES, !selected_.empty());
}

void CTranslatorDlg::ClickRemoveFiles() {
  // Erasing from the highest index down keeps the remaining indices valid: with a, b, c, d and {1,
  // 3} selected, d goes first, then b, leaving a and c.
  for (auto it = selected_.rbegin(); it != selected_.rend(); ++it)
    inputFiles_.erase(inputFiles_.begin() + *it);
  selected_.clear();
  enable(IDC_REMOVE_FILES, false);
  if (inputFiles_.empty()) enable(IDC_TRANSLATE, false);
}

void CTranslatorDlg::ClickCheckBox(int32_t id) {
  void (CTranslatorDlg::*handler)() = id == IDC_USE_INPUT_DIRECTORY        ? &CTranslatorDlg::onUseInputDirectory
                                      : id == IDC_USE_ORIGINAL_DPI         ? &CTranslatorDlg::onUseOriginalDpi
                                      : id == IDC_USE_ORIGINAL_RESOLUTIONS ? &CTranslatorDlg::onUseOriginalResolutions
                                      : id == IDC_PRINT                    ? &CTranslatorDlg::onPrint
                                                                           : nullptr;
  DialogControl& box = control(id);
  // Ids without a handler are ignored, and so is a disabled or hidden box, such as the input
  // directory box while printing is on.
  if (!handler || !box.enabled || !box.visible) return;
  box.checked = !box.checked;
  (this->*handler)();
}

void CTranslatorDlg::onUseInputDirectory() {
  useInputDirectory = control(IDC_USE_INPUT_DIRECTORY).checked ? 1 : 0;
  enable(IDC_OUTPUT_FOLDER_LABEL, !useInputDirectory);
  enable(IDC_OUTPUT_FOLDER, !useInputDirectory);
}

void CTranslatorDlg::onUseOriginalDpi() {
  useOriginalDpi = control(IDC_USE_ORIGINAL_DPI).checked ? 1 : 0;
  enable(IDC_NEW_DPI_LABEL, !useOriginalDpi);
  enable(IDC_NEW_DPI, !useOriginalDpi);
}

void CTranslatorDlg::onUseOriginalResolutions() {
  useOriginalResolutions = control(IDC_USE_ORIGINAL_RESOLUTIONS).checked ? 1 : 0;
  for (int32_t id : {IDC_X_RESOLUTION_LABEL, IDC_Y_RESOLUTION_LABEL, IDC_X_RESOLUTION,
                     IDC_Y_RESOLUTION})
    enable(id, !useOriginalResolutions);
}

// Printing takes the folder controls and the input directory choice out of use. Turning it off
// derives the folder's state anew from the input directory box, as no earlier state is saved.
void CTranslatorDlg::onPrint() {
  print = control(IDC_PRINT).checked ? 1 : 0;
  if (print) {
    enable(IDC_OUTPUT_FOLDER_LABEL, false);
    enable(IDC_OUTPUT_FOLDER, false);
    enable(IDC_USE_INPUT_DIRECTORY, false);
    return;
  }
  enable(IDC_USE_INPUT_DIRECTORY, true);
  const bool folder = !control(IDC_USE_INPUT_DIRECTORY).checked;
  enable(IDC_OUTPUT_FOLDER_LABEL, folder);
  enable(IDC_OUTPUT_FOLDER, folder);
}

void CTranslatorDlg::SelectOutputFormat(int32_t index) {
  // The index goes straight into outputFormatList, so one outside it changes nothing.
  if (index < 0 || index >= OUTPUT_FORMAT_COUNT) return;
  outputFormat = int16_t(index);
  control(IDC_OUTPUT_FORMAT).text = outputFormatList[index].name;
  onOutputFormat();
}

void CTranslatorDlg::onOutputFormat() {
  DialogControl& box = control(IDC_PRINT);
  if (!outputFormatList[outputFormat].printer) {
    box.visible = false;
    return;
  }
  std::optional<std::string> port = ui_.PrintSetup();
  if (!port) return;
  box.text = "Print to " + *port;
  box.visible = true;
  // A newly chosen printer starts unchecked; running the handler then sets print to 0 and brings
  // the folder controls back in line.
  box.checked = false;
  onPrint();
}

bool CTranslatorDlg::TypeCharacter(int32_t id, char c) {
  DialogControl& edit = control(id);
  if (c >= '0' && c <= '9') {
    edit.text.push_back(c);
    return true;
  }
  // Backspace on an empty text is accepted without a beep.
  if (c == '\b') {
    if (!edit.text.empty()) edit.text.pop_back();
    return true;
  }
  ui_.Beep();
  return false;
}

// The text is not filtered as typed keys are, so a resolution edit can hold other characters until
// decimalValue reads it on leaving.
void CTranslatorDlg::SetEditText(int32_t id, const std::string& text) { control(id).text = text; }

void CTranslatorDlg::FocusControl(int32_t id) {
  focus_ = id;
  allTextSelected_ = false;
}

bool CTranslatorDlg::LeaveControl(int32_t id) {
  // Focus and selection are cleared before the checks below, since a failed check sets both again
  // through takeFocusBack.
  if (focus_ == id) focus_ = 0;
  allTextSelected_ = false;
  switch (id) {
    case IDC_OUTPUT_FOLDER: return onOutputFolderLeft();
    case IDC_NEW_DPI:
    case IDC_X_RESOLUTION:
    case IDC_Y_RESOLUTION: return onResolutionLeft(id);
    default: return true;
  }
}

void CTranslatorDlg::takeFocusBack(int32_t id) {
  focus_ = id;
  allTextSelected_ = true;
}

// outputFolder changes only after the probe succeeds; a refused folder leaves the earlier setting.
// The added '/' goes into the setting, not into the edit's text.
bool CTranslatorDlg::onOutputFolderLeft() {
  std::string folder = control(IDC_OUTPUT_FOLDER).text;
  // An empty text is no folder; with its '/' it would be the file system's root.
  if (folder.empty()) {
    ShowMessageBox("Invalid path name", kTranslatorAppName, MB_OK | MB_ICONINFORMATION);
    takeFocusBack(IDC_OUTPUT_FOLDER);
    return false;
  }
  if (folder.back() != '/') folder.push_back('/');
  if (!ProbeOutputFolder(folder)) {
    takeFocusBack(IDC_OUTPUT_FOLDER);
    return false;
  }
  outputFolder = folder;
  return true;
}

bool CTranslatorDlg::onResolutionLeft(int32_t id) {
  DialogControl& edit = control(id);
  const int32_t value = decimalValue(edit.text);
  const bool inRange = value >= 50 && value <= 10000;
  if (!inRange) {
    ShowMessageBox("DPI must be between 50 and 10000", kTranslatorAppName, MB_OK | MB_ICONINFORMATION);
    // Has to come before the member is set, which reads the edit again: "20000" is refused, cut to
    // "2000" and stored as 2000, yet the result is still false and the focus stays. "10000" has
    // five characters too but is in range, so it is not cut.
    if (edit.text.size() > 4) edit.text.resize(4);
    takeFocusBack(id);
  }
  resolutionMember(*this, id) = decimalValue(edit.text);
  return inRange;
}

// Translate is shown again but stays disabled until ClickAddFiles has put a file into the emptied
// list.
void CTranslatorDlg::ClickRestart() {
  inputFiles_.clear();
  selected_.clear();
  control(IDC_RESTART).visible = false;
  control(IDC_TRANSLATE).visible = true;
  enable(IDC_TRANSLATE, false);
  enable(IDC_ADD_FILES, true);
}
