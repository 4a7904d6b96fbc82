// The word recognition page: the dictionaries, the Verify and Force-fit
// thresholds and the similarity file.
#include "dialogs/ocrsetup/pages.h"

namespace ocrsetup {

namespace {

enum : int {
  kSimilarityList = 1007,
  kForceFitTrackbar = 1014,
  kBrowse = 1015,
  kClear = 1025,
};

// Asked by browse() only when the list already holds a path; any answer but agreement leaves that
// path in place.
const SheetMessage kReplaceSimilarity{3054, 3055, "There is already a similarity file set.\nDo you want to replace it?\n",
                                      "Change Similarity File?", true};

} // namespace

CPropPage3::CPropPage3(promptTextFunc text, SheetUi &ui)
    : FileListPage(text, ui, {"Open dictionary file", "dct files *.dct", "*.dct", "dct", false}) {
  setTitle("Word Recognition");
  add(1027, Control::Kind::Group, "Dictionary Files");
  add(1029, Control::Kind::Label, "Train?");
  add(1030, Control::Kind::Label, " Path ");
  add(kOpenOrNew, Control::Kind::Button, "&OPEN or NEW");
  add(kCloseFile, Control::Kind::Button, "&CLOSE");
  add(kToggleTrain, Control::Kind::Button, "&TOGGLE TRAIN STATUS");
  add(kSaveFile, Control::Kind::Button, "&SAVE");
  add(1028, Control::Kind::Group, "Thresholds");
  add(1031, Control::Kind::Label, "Verify");
  add(kTrackbar, Control::Kind::Trackbar);
  add(kEdit0, Control::Kind::Edit);
  add(1032, Control::Kind::Label, "Force-fit");
  add(kForceFitTrackbar, Control::Kind::Trackbar);
  add(kEdit1, Control::Kind::Edit);
  add(1033, Control::Kind::Group, "Similarity File");
  add(kSimilarityList, Control::Kind::List);
  add(kBrowse, Control::Kind::Button, "&BROWSE");
  add(kClear, Control::Kind::Button, "CLEA&R");
}

// Text ids and control ids do not run in step: 3030 belongs to kCloseFile and 3029 to
// kToggleTrain, so the pairs can't be replaced by a counting loop.
void CPropPage3::onInitDialog() {
  setTexts({{3021, 1027},
            {3022, 1029},
            {3023, 1030},
            {3024, 1028},
            {3025, 1031},
            {3026, 1032},
            {3027, 1033},
            {3028, kOpenOrNew},
            {3030, kCloseFile},
            {3029, kToggleTrain},
            {3031, kSaveFile},
            {3033, kBrowse},
            {3032, kClear}});
  fillFileList();
  setThreshold(kEdit0, kTrackbar, m_verifyText);
  setThreshold(kEdit1, kForceFitTrackbar, m_forceFitText);
  // An empty m_simFileText adds no line, so a list size of 0 means "no similarity file";
  // onKillActive() and browse() both test for that.
  if (!m_simFileText.empty()) list(kSimilarityList).append(m_simFileText);
}

// The similarity list is copied to its field only here. The threshold texts need no reading,
// because the edit and trackbar handlers are handed those fields directly.
void CPropPage3::onKillActive() {
  readFileList();
  const ListBox &similarity = list(kSimilarityList);
  m_simFileText = similarity.size() > 0 ? similarity.lines().front() : std::string();
}

void CPropPage3::editChanged(int id) {
  if (id == kEdit0) thresholdChanged(kEdit0, kTrackbar, m_verifyText);
  else if (id == kEdit1) thresholdChanged(kEdit1, kForceFitTrackbar, m_forceFitText);
}

// Any id other than kTrackbar is taken as the Force-fit trackbar, unlike editChanged(), which
// ignores ids it doesn't know. A third trackbar would need its own test here.
void CPropPage3::scrolled(int id) {
  if (id == kTrackbar) trackbarMoved(kEdit0, kTrackbar, m_verifyText);
  else trackbarMoved(kEdit1, kForceFitTrackbar, m_forceFitText);
}

// Clear empties only the list and asks nothing; m_simFileText keeps the old path until
// onKillActive() runs. Ids not handled here go to the base page, which serves the dictionary
// buttons.
void CPropPage3::clicked(int id) {
  if (id == kBrowse) browse();
  else if (id == kClear) list(kSimilarityList).clear();
  else FileListPage::clicked(id);
}

// The replace question comes after the file dialog, so cancelling that dialog never raises it.
void CPropPage3::browse() {
  const std::string folder = currentFolder();
  FileChoice choice{"Open similarity file", {{"sim files *.sim", "*.sim"}, {"all files *.*", "*.*"}}, "sim", folder,
                    true};
  const std::optional<std::string> path = ui_.chooseFile(choice);
  if (path) {
    ListBox &similarity = list(kSimilarityList);
    if (similarity.size() > 0) {
      if (!ask(kReplaceSimilarity)) return;
      // Clearing before the append keeps the list at one line at most, which is why onKillActive()
      // can take just the front line.
      similarity.clear();
    }
    similarity.append(*path);
  }
}

} // namespace ocrsetup
