// The text output page: orientations, text sizes and ambiguous strings, each
// checked as it is added; Save Raster and the convert method. The lists'
// lines are the working copy, turned back into the members when the page
// is left.
#include "dialogs/ocrsetup/pages.h"

#include <cstring>

namespace ocrsetup {

namespace {

// Ids count only within a page: 1000 to 1002 are kEdit0 to kEdit2 elsewhere.
enum : int {
  kOrientationEdit = 1000,
  kTextSizeEdit = 1001,
  kAmbiguousEdit = 1002,
  kAddOrientation = 1005,
  kAddTextSize = 1006,
  kAddAmbiguous = 1007,
  kDeleteOrientation = 1008,
  kDeleteTextSize = 1009,
  kDeleteAmbiguous = 1010,
  kTextSizeList = 1014,
  kAmbiguousList = 1015,
  kSaveRaster = 1016,
  kWord = 1017,
  kCharacter = 1018,
  kOrientationList = 1026,
};

// Last index of m_orientations, which has one flag per degree (360 entries); the two must change
// together.
constexpr int kLastDegree = 359;
// Exclusive bound: 31999.5 is taken, 32000 is refused.
constexpr double kTextSizeLimit = 32000;
constexpr std::size_t kAmbiguousChars = 8;

const SheetMessage kSelectFirst{3056, 3057, "Please select an item before pressing DELETE.\n", "Select, then DELETE",
                                false};
const SheetMessage kBadOrientation{3058, 3059, "Orientation must be between 0 and 359\n", "Improper Orientation",
                                   false};
const SheetMessage kBadTextSize{3062, 3063, "Text Size must be between 0 and 32000\n", "Text Size Out of Range",
                                false};
const SheetMessage kTooLong{3064, 3065, "Identifier can't exceed 8 chars in length\n", "Identifier Too Long", false};

} // namespace

CPropPage4::CPropPage4(promptTextFunc text, SheetUi &ui) : SheetPage(text, ui) {
  setTitle("Text Output");
  add(1027, Control::Kind::Group, "Orientation");
  add(1029, Control::Kind::Group, "Text Sizes");
  add(1030, Control::Kind::Group, "Ambiguous Characters");
  add(1028, Control::Kind::Group, "Convert Method");
  for (int id : {kAddOrientation, kAddTextSize, kAddAmbiguous}) add(id, Control::Kind::Button, "ADD");
  for (int id : {kDeleteOrientation, kDeleteTextSize, kDeleteAmbiguous}) add(id, Control::Kind::Button, "DELETE");
  add(kSaveRaster, Control::Kind::Check, "Save Raster");
  add(kWord, Control::Kind::Radio, "Word");
  add(kCharacter, Control::Kind::Radio, "Character");
  for (int id : {kOrientationEdit, kTextSizeEdit, kAmbiguousEdit}) add(id, Control::Kind::Edit);
  for (int id : {kOrientationList, kTextSizeList, kAmbiguousList}) add(id, Control::Kind::List);
}

// Brings the check box and the radio pair into the members. The method is the place in the pair
// starting at kWord, 0 for Word, so kWord and kCharacter must keep consecutive ids.
void CPropPage4::exchangeFrom() {
  m_saveRaster = at(kSaveRaster).value ? 1 : 0;
  m_convertMethod = radioValue(kWord, 2);
}

void CPropPage4::exchangeTo() {
  at(kSaveRaster).value = m_saveRaster ? 1 : 0;
  setRadio(kWord, 2, m_convertMethod);
}

void CPropPage4::onInitDialog() {
  setTexts({{3034, 1027},
            {3035, 1029},
            {3036, 1030},
            {3037, 1028},
            {3038, kAddOrientation},
            {3038, kAddTextSize},
            {3038, kAddAmbiguous},
            {3039, kDeleteOrientation},
            {3039, kDeleteTextSize},
            {3039, kDeleteAmbiguous},
            {3040, kSaveRaster},
            {3041, kWord},
            {3042, kCharacter}});
  for (int degree = 0; degree <= kLastDegree; ++degree)
    if (m_orientations[degree]) list(kOrientationList).append(intText(degree));
  // An empty list leaves the member alone in firstOrientationFromList, so it is zeroed here first
  // to drop the value that came in.
  m_firstOrientation = 0;
  firstOrientationFromList();
  for (const std::string &s : m_ambiguousList) list(kAmbiguousList).append(s);
  for (double size : m_textSizeList) list(kTextSizeList).append(fixedText(size));
  exchangeTo();
}

void CPropPage4::onKillActive() {
  exchangeFrom();
  std::memset(m_orientations, 0, sizeof m_orientations);
  for (const std::string &line : list(kOrientationList).lines()) {
    const std::optional<int> degree = readInt(line);
    if (degree && *degree >= 0 && *degree <= kLastDegree) m_orientations[*degree] = 1;
  }
  firstOrientationFromList();
  m_ambiguousList = list(kAmbiguousList).lines();
  // Rebuilt from nothing, since the lines are the full set; duplicate sizes stay, and a line that
  // does not read as a number is left out.
  m_textSizeList.clear();
  for (const std::string &line : list(kTextSizeList).lines())
    if (const std::optional<double> size = readDouble(line)) m_textSizeList.push_back(*size);
}

// Keeps the old value when the list is empty or its first line does not read. Must run again after
// each change to the list's lines.
void CPropPage4::firstOrientationFromList() {
  const ListBox &orientations = list(kOrientationList);
  if (orientations.size() == 0) return;
  if (const std::optional<int> first = readInt(orientations.lines().front())) m_firstOrientation = *first;
}

// Handles typing and Enter for the three edits. The exchange at the start picks up the check box
// and radio state, so that the one at the end does not put older member values back on the
// controls.
void CPropPage4::editChanged(int id) {
  exchangeFrom();
  std::string text = edit(id);
  const bool entered = endsWithEnter(text);
  if (entered) text.resize(text.size() - 2);
  std::string &member = id == kOrientationEdit ? m_orientationText
                        : id == kTextSizeEdit  ? m_textSizeText
                                               : m_ambiguousText;
  // The add methods read the member and not the edit, so the text without its Enter has to be
  // stored before they run.
  member = text;
  if (entered) {
    if (id == kOrientationEdit) addOrientation();
    else if (id == kTextSizeEdit) addTextSize();
    else addAmbiguous();
  }
  exchangeTo();
}

// The ADD buttons share their methods with Enter in the edits and rely on the text editChanged
// stored. Save Raster and Character need no action here: the next exchangeFrom reads their state.
void CPropPage4::clicked(int id) {
  switch (id) {
  case kAddOrientation: addOrientation(); break;
  case kAddTextSize: addTextSize(); break;
  case kAddAmbiguous: addAmbiguous(); break;
  case kDeleteOrientation:
    deleteLine(kOrientationList);
    firstOrientationFromList();
    break;
  case kDeleteTextSize: deleteLine(kTextSizeList); break;
  case kDeleteAmbiguous: deleteLine(kAmbiguousList); break;
  case kWord:
    if (list(kOrientationList).size() > 1) warnMultipleOrientations();
    break;
  default: break;
  }
}

// The list must not be empty, because the text quotes its first line; both callers check the size
// beforehand.
void CPropPage4::warnMultipleOrientations() {
  const SheetMessage multiple{3060, 3061,
                              "Multiple Orientations have been specified.\nOnly the first (" +
                                  list(kOrientationList).lines().front() + ") will be used in word mode.\n",
                              "Multiple Orientations Specified", false};
  warn(multiple);
}

void CPropPage4::addOrientation() {
  exchangeFrom();
  const std::optional<int> degree = readInt(m_orientationText);
  // Taken as unsigned, a negative degree is refused with the large ones.
  if (degree && static_cast<unsigned>(*degree) <= kLastDegree) {
    ListBox &orientations = list(kOrientationList);
    orientations.append(m_orientationText);
    orientations.select(orientations.size() - 1);
  } else {
    warn(kBadOrientation);
  }
  // The entry is cleared whether it was taken or refused, in the edit and the member alike, so the
  // same text is not added twice.
  edit(kOrientationEdit).clear();
  m_orientationText.clear();
  setFocus(kOrientationEdit);
  exchangeTo();
  firstOrientationFromList();
  // Testing for exactly two lines warns when the second one arrives and stays quiet on adding a
  // third; m_convertMethod 0 is Word.
  if (list(kOrientationList).size() == 2 && m_convertMethod == 0) warnMultipleOrientations();
}

// The number read here serves only the range check. The list gets the text as typed, and
// onKillActive reads it into a number again.
void CPropPage4::addTextSize() {
  exchangeFrom();
  const std::optional<double> size = readDouble(m_textSizeText);
  if (size && *size >= 0 && *size < kTextSizeLimit) {
    ListBox &sizes = list(kTextSizeList);
    sizes.append(m_textSizeText);
    sizes.select(sizes.size() - 1);
  } else {
    warn(kBadTextSize);
  }
  edit(kTextSizeEdit).clear();
  m_textSizeText.clear();
  setFocus(kTextSizeEdit);
  exchangeTo();
}

void CPropPage4::addAmbiguous() {
  exchangeFrom();
  // Exactly eight characters still pass; the ninth is too many.
  if (characterCount(m_ambiguousText) > kAmbiguousChars) {
    warn(kTooLong);
  } else {
    ListBox &strings = list(kAmbiguousList);
    strings.append(m_ambiguousText);
    strings.select(strings.size() - 1);
  }
  edit(kAmbiguousEdit).clear();
  m_ambiguousText.clear();
  setFocus(kAmbiguousEdit);
  exchangeTo();
}

// Removes the selected line, where a negative selection means none. Values derived from the list
// are left to the caller, as clicked does for the first orientation.
void CPropPage4::deleteLine(int listId) {
  exchangeFrom();
  ListBox &lines = list(listId);
  if (lines.selected() >= 0) lines.erase(lines.selected());
  else warn(kSelectFirst);
  exchangeTo();
}

} // namespace ocrsetup
