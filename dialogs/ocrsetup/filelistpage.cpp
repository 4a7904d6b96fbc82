// The file list of the character and word recognition pages: files added
// (a new or empty one becomes the training file), closed, marked for
// training and marked to save, with the training mark kept on one line at
// most; and the threshold edits with their trackbars.
#include "dialogs/ocrsetup/pages.h"

#include <algorithm>

#include "dialogs/ocrsetup/filecontent.h"

namespace ocrsetup {

namespace {

// Both marks must be exactly kMarkLength characters, because paths are recovered by cutting that
// many off the front of a line.
const std::string kMarked = " X\t";
const std::string kUnmarked = "  \t";
constexpr std::size_t kMarkLength = 3;
constexpr int kThresholdMax = 100;
// Where the trackbar stands when a stored threshold is not a number; an unreadable typed one
// counts as 0 instead.
constexpr int kUnreadThreshold = 50;

const char *const kNewEmptyTraining = "There is already a file set for training.\n"
                                      "Do you want to train with the new empty file instead?\n";
const char *const kNewTraining = "There is already a file set for training.\n"
                                 "Do you want to train with the new file instead?\n";
const char *const kChangeTraining = "Change Training Files?";
const SheetMessage kSaveBeforeClosing{3046, 3047, "Do you want to save this file before closing?\n",
                                      "Save Before Closing?", true};
const SheetMessage kSelectToClose{3048, 3049, "Please select a file before pressing CLOSE.\n", "Select, then CLOSE",
                                  false};
const SheetMessage kSelectToTrain{3050, 3051, "Please select a file before pressing TRAIN.\n", "Select, then TRAIN",
                                  false};
const SheetMessage kSelectToSave{3052, 3053, "Please select a file before pressing SAVE.\n", "Select, then SAVE",
                                 false};
const SheetMessage kSaveOld{3066, 3067, "Do you want to save the old training file?\n", "Save?", true};

} // namespace

FileListPage::FileListPage(promptTextFunc text, SheetUi &ui, Kind kind) : SheetPage(text, ui), kind_(kind) {
  add(kFileList, Control::Kind::List);
}

// Lines are appended and the list is not cleared first, so it is meant to be empty when this runs.
void FileListPage::fillFileList() {
  ListBox &files = list(kFileList);
  // A training index that names no line marks none.
  if (m_trainIndex < 0 || static_cast<std::size_t>(m_trainIndex) >= m_fileList.size()) m_trainIndex = -1;
  for (std::size_t i = 0; i < m_fileList.size(); ++i)
    files.append((static_cast<int32_t>(i) == m_trainIndex ? kMarked : kUnmarked) + m_fileList[i]);
}

// A line with nothing after its mark still adds an empty entry, so positions in m_fileList keep
// matching m_trainIndex.
void FileListPage::readFileList() {
  m_fileList.clear();
  for (const std::string &line : list(kFileList).lines())
    m_fileList.push_back(line.size() > kMarkLength ? line.substr(kMarkLength) : std::string());
}

// The caller must pass an existing line; the index is not checked.
std::string FileListPage::pathOf(int line) {
  const std::string &text = list(kFileList).lines()[line];
  return text.size() > kMarkLength ? text.substr(kMarkLength) : std::string();
}

// Only the trackbar is clamped: a stored "150" is shown as it is, with the trackbar at 100.
void FileListPage::setThreshold(int editId, int trackbarId, const std::string &member) {
  edit(editId) = member;
  const std::optional<int> value = readInt(member);
  at(trackbarId).value = value ? std::clamp(*value, 0, kThresholdMax) : kUnreadThreshold;
}

// Takes a typed threshold into member and moves the trackbar to match. Typing "250" stores "100"
// and rewrites the edit; text that is no number stores "0" and puts the trackbar at 0. The other
// controls are read first so that the closing exchangeTo writes back their current state.
void FileListPage::thresholdChanged(int editId, int trackbarId, std::string &member) {
  exchangeFrom();
  std::string text = edit(editId);
  if (endsWithEnter(text)) {
    // Enter leaves a CR LF at the end of the edit; it is cut from both the edit and the stored
    // text.
    text.resize(text.size() - 2);
    edit(editId) = text;
  }
  member = text;
  int value = 0;
  if (const std::optional<int> read = readInt(member)) value = *read;
  else member = "0";
  if (value > kThresholdMax) {
    value = kThresholdMax;
    member = intText(kThresholdMax);
    edit(editId) = member;
  }
  at(trackbarId).value = std::clamp(value, 0, kThresholdMax);
  exchangeTo();
}

// Does not read the controls itself, so the caller runs exchangeFrom beforehand.
void FileListPage::trackbarMoved(int editId, int trackbarId, std::string &member) {
  member = intText(at(trackbarId).value);
  edit(editId) = member;
  exchangeTo();
}

void FileListPage::clicked(int id) {
  switch (id) {
  case kOpenOrNew: openOrNew(); break;
  case kCloseFile: closeFile(); break;
  case kToggleTrain: toggleTrain(); break;
  case kSaveFile: saveFile(); break;
  default: break;
  }
}

// The line that close and toggle act on: the selected one, or the only one when a single file is
// listed. With several files and no selection it is -1, and the callers warn.
int FileListPage::target() const {
  const ListBox &files = control(kFileList)->list;
  if (files.selected() >= 0) return files.selected();
  return files.size() == 1 ? 0 : -1;
}

// A file with content is listed unmarked. A new or empty one becomes the training file, after a
// question if another already holds the mark; answering No lists it unmarked. A cancelled file
// dialog adds nothing.
void FileListPage::openOrNew() {
  const std::string folder = currentFolder();
  exchangeFrom();
  FileChoice choice{kind_.title, {{kind_.filter, kind_.pattern}, {"all files *.*", "*.*"}}, kind_.defaultExt,
                    folder, false};
  const std::optional<std::string> path = ui_.chooseFile(choice);
  if (path) {
    ListBox &files = list(kFileList);
    if (fileHasContent(*path)) {
      files.append(kUnmarked + *path);
    } else if (m_trainIndex < 0) {
      files.append(kMarked + *path);
      m_trainIndex = files.size() - 1;
    } else if (ask({3044, 3045, kNewEmptyTraining, kChangeTraining, true})) {
      // The old mark is removed while m_trainIndex still points at it; replace keeps the line's
      // place. The new file is then appended, so its index is the last one.
      files.replace(m_trainIndex, kUnmarked + pathOf(m_trainIndex));
      files.append(kMarked + *path);
      m_trainIndex = files.size() - 1;
      // Sets only the request flag; nothing is saved here.
      if (kind_.askSaveOld && ask(kSaveOld)) m_saveRequested = 1;
    } else {
      files.append(kUnmarked + *path);
    }
  }
  exchangeTo();
}

void FileListPage::closeFile() {
  exchangeFrom();
  const int line = target();
  if (line < 0) {
    warn(kSelectToClose);
    exchangeTo();
    return;
  }
  // The line is gone before the question is asked, so the answer decides only about saving, not
  // about closing.
  list(kFileList).erase(line);
  if (line == m_trainIndex) {
    if (ask(kSaveBeforeClosing)) m_saveRequested = 1;
    m_trainIndex = -1;
  } else if (line < m_trainIndex) {
    --m_trainIndex;
  }
  exchangeTo();
}

// Clears the mark if the line has it, otherwise moves it there, asking first when another line
// holds it. The old line is unmarked before the new one is marked, which keeps at most one mark in
// the list.
void FileListPage::toggleTrain() {
  exchangeFrom();
  const int line = target();
  if (line < 0) {
    warn(kSelectToTrain);
    exchangeTo();
    return;
  }
  ListBox &files = list(kFileList);
  std::string marked;
  if (line == m_trainIndex) {
    marked = kUnmarked + pathOf(line);
    m_trainIndex = -1;
  } else {
    if (m_trainIndex >= 0) {
      // On No, neither the lines nor m_trainIndex have been changed yet, so returning here keeps
      // the old training file.
      if (!ask({3044, 3045, kNewTraining, kChangeTraining, true})) {
        exchangeTo();
        return;
      }
      files.replace(m_trainIndex, kUnmarked + pathOf(m_trainIndex));
    }
    marked = kMarked + pathOf(line);
    m_trainIndex = line;
  }
  // Replacing a line drops its selection, so a toggled line that was selected no longer is.
  files.replace(line, marked);
  exchangeTo();
}

void FileListPage::saveFile() {
  exchangeFrom();
  // Needs a real selection, unlike close and toggle: a single listed file that is not selected
  // brings the warning.
  if (list(kFileList).selected() >= 0) m_saveRequested = 1;
  else warn(kSelectToSave);
}

} // namespace ocrsetup
