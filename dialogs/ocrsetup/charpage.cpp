// The character recognition page: the recognition files, the auto-convert
// threshold and the touching-character switch.
#include "dialogs/ocrsetup/pages.h"

namespace ocrsetup {

namespace {

enum : int { kTouching = 1016 };

} // namespace

// The base constructor has already added the file list. The final true is askSaveOld: this page
// offers to save the old training file when a new empty one takes its place.
CPropPage2::CPropPage2(promptTextFunc text, SheetUi &ui)
    : FileListPage(text, ui, {"Open icr file", "icr files *.icr", "*.icr", "icr", true}) {
  setTitle("Character Recognition");
  add(1027, Control::Kind::Group, "Recognition Files");
  add(1029, Control::Kind::Label, "Train?");
  add(1030, Control::Kind::Label, "Path");
  add(kOpenOrNew, Control::Kind::Button, "&OPEN or NEW");
  add(kCloseFile, Control::Kind::Button, "&CLOSE");
  add(kToggleTrain, Control::Kind::Button, "TOGGLE &TRAIN STATUS");
  add(kSaveFile, Control::Kind::Button, "&SAVE");
  add(1028, Control::Kind::Group, "Auto-Convert  Threshold");
  add(kTrackbar, Control::Kind::Trackbar);
  add(kEdit0, Control::Kind::Edit);
  add(kTouching, Control::Kind::Check, "Touching Character Recognition");
}

// The selected line by its text; the way back selects the first line
// beginning with it.
void CPropPage2::exchangeFrom() {
  const ListBox &files = list(kFileList);
  // No selection is stored as an empty string, which exchangeTo takes as leave the list's
  // selection alone.
  m_selectedLine = files.selected() >= 0 ? files.lines()[files.selected()] : std::string();
  m_touchFlag = at(kTouching).value ? 1 : 0;
}

void CPropPage2::exchangeTo() {
  ListBox &files = list(kFileList);
  if (!m_selectedLine.empty()) {
    // A line whose mark has changed since exchangeFrom no longer matches its stored text, so the
    // selection then stays as the list has it.
    const int line = files.findPrefix(m_selectedLine);
    if (line >= 0) files.select(line);
  }
  at(kTouching).value = m_touchFlag ? 1 : 0;
}

void CPropPage2::onInitDialog() {
  setTexts({{3001, kTouching},
            {3002, 1027},
            {3003, 1029},
            {3004, 1030},
            {3005, 1028},
            {3006, kOpenOrNew},
            {3008, kCloseFile},
            {3007, kToggleTrain},
            {3009, kSaveFile}});
  // The list has to be filled before exchangeTo, which searches its lines for the stored
  // selection.
  fillFileList();
  setThreshold(kEdit0, kTrackbar, m_thresholdText);
  exchangeTo();
}

// Adding and closing files changes only the list control; m_fileList catches up here, when the
// page is left.
void CPropPage2::onKillActive() {
  exchangeFrom();
  readFileList();
}

void CPropPage2::editChanged(int id) {
  if (id == kEdit0) thresholdChanged(kEdit0, kTrackbar, m_thresholdText);
}

// The controls are read first because trackbarMoved ends in exchangeTo, which would otherwise put
// an old m_touchFlag back over the check box.
void CPropPage2::scrolled(int) {
  exchangeFrom();
  trackbarMoved(kEdit0, kTrackbar, m_thresholdText);
}

} // namespace ocrsetup
