// The sheet's run: copy-in, the pages filled, shown and read back, copy-out
// and the two warnings on settings that cannot work together.
#include "dialogs/ocrsetup/settingsheet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "dialogs/ocrsetup/filecontent.h"

namespace ocrsetup {

namespace {

const SheetMessage kNeedContent{3068, 3069, "warning: need non-empty ICR file in word mode.\n",
                                "text config param inconsistency", false};
const SheetMessage kNoTrainingInWordMode{3070, 3069, "warning: can't train ICR file in word mode.\n",
                                         "text config param inconsistency", false};

constexpr int kCaptionText = 3043;
// Four consecutive ids name the tabs: 3017 for page 0 up to 3020 for page 3.
constexpr int kFirstTitleText = 3017;
// The same 0 that the text output page stores when its Word button is chosen.
constexpr int32_t kWordMethod = 0;

// The strings of a caller's array (count entries, null ones as empty).
std::vector<std::string> copyStrings(char *const *array, int32_t count) {
  std::vector<std::string> out;
  // A null entry still takes a place in the result, so positions such as the training index go on
  // meaning the same file. A null array or a count of 0 or less gives an empty list.
  for (int32_t i = 0; array != nullptr && i < count; ++i) out.emplace_back(array[i] ? array[i] : "");
  return out;
}

// Frees the strings before the array that holds their pointers, then nulls the caller's pointer
// and count through the references, so that the record never keeps a pointer to a released block.
void releaseStrings(char **&array, int32_t &count, textConfigFreeFunc release) {
  for (int32_t i = 0; array != nullptr && i < count; ++i)
    if (array[i] != nullptr) release(array[i]);
  if (array != nullptr) release(array);
  array = nullptr;
  count = 0;
}

// Blocks from the caller's allocator, released again unless kept.
class CallerBlocks {
public:
  CallerBlocks(textConfigAllocFunc alloc, textConfigFreeFunc release, std::size_t expected)
      : alloc_(alloc), release_(release) {
    // Space for the expected blocks is taken up front, so that push_back in get need not allocate.
    // If it threw there, the block just obtained would be in no list and would never be released.
    blocks_.reserve(expected);
  }
  // A copy would release the same blocks a second time.
  CallerBlocks(const CallerBlocks &) = delete;
  CallerBlocks &operator=(const CallerBlocks &) = delete;
  // Covers a failed or abandoned build: the blocks obtained so far go back to the caller's release
  // function unless keep was called.
  ~CallerBlocks() {
    if (!kept_)
      for (void *block : blocks_) release_(block);
  }

  // null when the allocator failed; an empty array may be null too.
  void *get(std::size_t count, std::size_t size) {
    void *block = alloc_(count, size);
    // Nulls are not recorded, so the destructor never hands one to release.
    if (block != nullptr) blocks_.push_back(block);
    return block;
  }
  // Call it last, once the record points at the blocks; from then on they belong to the caller.
  void keep() { kept_ = true; }

private:
  textConfigAllocFunc alloc_;
  textConfigFreeFunc release_;
  std::vector<void *> blocks_;
  bool kept_ = false;
};

// The extra byte carries the terminating null: "abc" takes a block of 4.
char *newString(const std::string &text, CallerBlocks &blocks) {
  auto *copy = static_cast<char *>(blocks.get(text.size() + 1, 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// A new array of new strings; false when the allocator failed.
bool newStrings(const std::vector<std::string> &list, CallerBlocks &blocks, char **&array) {
  // An empty list asks for 0 entries, for which an allocator may give null or a block. Both count
  // as success, and a block is recorded like the others.
  array = static_cast<char **>(blocks.get(list.size(), sizeof(char *)));
  if (array == nullptr && !list.empty()) return false;
  // Stops at the first failure; the strings already made stay recorded in blocks, which releases
  // them.
  for (std::size_t i = 0; i < list.size(); ++i)
    if ((array[i] = newString(list[i], blocks)) == nullptr) return false;
  return true;
}

bool anyContent(const std::vector<std::string> &paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string &p) { return fileHasContent(p); });
}

// A number read back from a page's text; one that does not read stays.
template <typename T, typename Reader> void readInto(const std::string &text, T &value, Reader read) {
  if (const auto read_ = read(text)) value = *read_;
}

} // namespace

CPropSheet1::CPropSheet1(promptTextFunc text, SheetUi &ui)
    : m_page1(text, ui), m_page2(text, ui), m_page3(text, ui), m_page4(text, ui) {}

// An index other than 0 to 2 gives the last page, so range checks belong to the caller; showPage
// makes its own.
SheetPage &CPropSheet1::page(int index) {
  switch (index) {
  case 0: return m_page1;
  case 1: return m_page2;
  case 2: return m_page3;
  default: return m_page4;
  }
}

void CPropSheet1::open() {
  active_ = 0;
  m_page1.activate();
}

// Refuses an index out of range or a sheet with no active page; asking for the page already in
// front succeeds without leaving it. Otherwise the old page is deactivated before the new one is
// activated, with active_ switched in between.
bool CPropSheet1::showPage(int index) {
  if (index < 0 || index >= kPages || active_ < 0) return false;
  if (index == active_) return true;
  page(active_).deactivate();
  active_ = index;
  page(index).activate();
  return true;
}

// Only the page in front still needs leaving, since showPage deactivated the others as they were
// left. A page that was never shown keeps the values it was filled with.
void CPropSheet1::pressOk() {
  if (active_ >= 0) page(active_).deactivate();
}

// Works in two stages. The copies that can run out of memory come first, while the record is
// untouched, so false means the caller still owns everything. Releasing starts only when the
// copies are complete.
bool LoadTextConfig(COcrsetupApp &app, TextConfigParams *p, textConfigFreeFunc release) {
  // Built aside, so that app also stays unchanged when a copy fails.
  COcrsetupApp in;
  try {
    in.m_icrList = copyStrings(p->icrFiles, p->icrCount);
    in.m_dictList = copyStrings(p->dictFiles, p->dictCount);
    in.m_simFile = p->simFile ? p->simFile : "";
    in.m_ambiguousList = copyStrings(p->ambiguous, p->ambiguousCount);
    for (int32_t i = 0; p->textSizes != nullptr && i < p->textSizeCount; ++i) in.m_textSizeList.push_back(p->textSizes[i]);
  } catch (const std::bad_alloc &) {
    return false;
  }
  in.minCharSize = p->minCharSize;
  in.maxCharSize = p->maxCharSize;
  in.spaceSize = p->spaceSize;
  in.maxSpaces = p->maxSpaces;
  in.alignOffset = p->alignOffset;
  in.autoConvertThreshold = p->autoConvertThreshold;
  in.touchFlag = p->touchFlag;
  in.icrTrainIndex = p->icrTrainIndex;
  in.verifyThreshold = p->verifyThreshold;
  in.forceFitThreshold = p->forceFitThreshold;
  in.dictTrainIndex = p->dictTrainIndex;
  std::memcpy(in.orientations, p->orientations, sizeof in.orientations);
  in.firstOrientation = p->firstOrientation;
  in.convertMethod = p->convertMethod;
  in.saveRaster = p->saveRaster;
  // Save requests are the sheet's answers, never the caller's.
  in.icrSave = in.dictSave = 0;

  // From here on the record is being emptied, so nothing that can fail may be added between this
  // point and the return.
  releaseStrings(p->icrFiles, p->icrCount, release);
  releaseStrings(p->dictFiles, p->dictCount, release);
  releaseStrings(p->ambiguous, p->ambiguousCount, release);
  if (p->simFile != nullptr) release(p->simFile);
  p->simFile = nullptr;
  if (p->textSizes != nullptr) release(p->textSizes);
  p->textSizes = nullptr;
  p->textSizeCount = 0;
  app = std::move(in);
  return true;
}

// Has to run before the sheet is opened, because the pages build their lists and controls from
// these members. Numbers go in as text, as the edits hold text; TakePageValues reads them back.
void FillTextConfigPages(CPropSheet1 &sheet, const COcrsetupApp &app) {
  CPropPage1 &p1 = sheet.m_page1;
  p1.m_minCharSizeText = fixedText(app.minCharSize);
  p1.m_maxCharSizeText = fixedText(app.maxCharSize);
  p1.m_spaceSizeText = fixedText(app.spaceSize);
  p1.m_maxSpacesText = intText(app.maxSpaces);
  p1.m_alignOffsetText = fixedText(app.alignOffset);

  CPropPage2 &p2 = sheet.m_page2;
  p2.m_touchFlag = app.touchFlag;
  p2.m_thresholdText = intText(app.autoConvertThreshold);
  p2.m_saveRequested = app.icrSave;
  p2.m_trainIndex = app.icrTrainIndex;
  p2.m_fileList = app.m_icrList;

  CPropPage3 &p3 = sheet.m_page3;
  p3.m_verifyText = intText(app.verifyThreshold);
  p3.m_forceFitText = intText(app.forceFitThreshold);
  p3.m_fileList = app.m_dictList;
  p3.m_simFileText = app.m_simFile;
  p3.m_saveRequested = app.dictSave;
  p3.m_trainIndex = app.dictTrainIndex;

  CPropPage4 &p4 = sheet.m_page4;
  std::memcpy(p4.m_orientations, app.orientations, sizeof p4.m_orientations);
  p4.m_firstOrientation = app.firstOrientation;
  p4.m_ambiguousList = app.m_ambiguousList;
  p4.m_textSizeList = app.m_textSizeList;
  p4.m_saveRaster = app.saveRaster;
  p4.m_convertMethod = app.convertMethod;
}

// Reads the pages back after OK. Lists are moved out of the pages, so this works once per sheet.
// app must already hold the incoming settings, because a number whose text does not read keeps the
// value found there.
void TakePageValues(CPropSheet1 &sheet, COcrsetupApp &app) {
  const CPropPage1 &p1 = sheet.m_page1;
  readInto(p1.m_minCharSizeText, app.minCharSize, readDouble);
  readInto(p1.m_maxCharSizeText, app.maxCharSize, readDouble);
  readInto(p1.m_spaceSizeText, app.spaceSize, readDouble);
  readInto(p1.m_maxSpacesText, app.maxSpaces, readInt);
  readInto(p1.m_alignOffsetText, app.alignOffset, readDouble);

  CPropPage2 &p2 = sheet.m_page2;
  readInto(p2.m_thresholdText, app.autoConvertThreshold, readInt);
  app.touchFlag = p2.m_touchFlag;
  app.icrSave = p2.m_saveRequested;
  app.icrTrainIndex = p2.m_trainIndex;
  app.m_icrList = std::move(p2.m_fileList);
  p2.m_fileList.clear();

  CPropPage3 &p3 = sheet.m_page3;
  readInto(p3.m_verifyText, app.verifyThreshold, readInt);
  readInto(p3.m_forceFitText, app.forceFitThreshold, readInt);
  app.m_dictList = std::move(p3.m_fileList);
  p3.m_fileList.clear();
  app.m_simFile = std::move(p3.m_simFileText);
  app.dictSave = p3.m_saveRequested;
  app.dictTrainIndex = p3.m_trainIndex;

  CPropPage4 &p4 = sheet.m_page4;
  std::memcpy(app.orientations, p4.m_orientations, sizeof app.orientations);
  app.firstOrientation = p4.m_firstOrientation;
  app.saveRaster = p4.m_saveRaster;
  app.convertMethod = p4.m_convertMethod;
  app.m_ambiguousList = std::move(p4.m_ambiguousList);
  app.m_textSizeList = std::move(p4.m_textSizeList);
}

// Writes the numbers in every case, but the arrays and strings all together or not at all.
// contentFound is set on both outcomes and tells whether a recognition file has content.
bool StoreTextConfig(const COcrsetupApp &app, TextConfigParams *p, textConfigAllocFunc alloc,
                     textConfigFreeFunc release, bool *contentFound) {
  // The 5 stands for the three string arrays, the similarity file name and the text sizes; each
  // listed string adds one more. Two recognition files, one dictionary and no ambiguous strings
  // make 8 blocks.
  const std::size_t expected =
      5 + app.m_icrList.size() + app.m_dictList.size() + app.m_ambiguousList.size();
  CallerBlocks blocks(alloc, release, expected);
  char **icrFiles = nullptr, **dictFiles = nullptr, **ambiguous = nullptr;
  char *simFile = nullptr;
  double *textSizes = nullptr;
  const std::size_t sizes = app.m_textSizeList.size();
  // The chain stops at the first failed allocation. Null for the text sizes is a failure only when
  // there are sizes to store.
  const bool made = newStrings(app.m_icrList, blocks, icrFiles) && newStrings(app.m_dictList, blocks, dictFiles) &&
                    (simFile = newString(app.m_simFile, blocks)) != nullptr &&
                    newStrings(app.m_ambiguousList, blocks, ambiguous) &&
                    ((textSizes = static_cast<double *>(blocks.get(sizes, sizeof(double)))) != nullptr || sizes == 0);

  // The smaller size is the minimum whichever way they came.
  const bool inOrder = app.maxCharSize > app.minCharSize;
  // With a minimum of 9 and a maximum of 4, inOrder is false and the record gets 4 and 9. Equal
  // sizes take the same branch and come out unchanged.
  p->minCharSize = inOrder ? app.minCharSize : app.maxCharSize;
  p->maxCharSize = inOrder ? app.maxCharSize : app.minCharSize;
  p->spaceSize = app.spaceSize;
  p->maxSpaces = app.maxSpaces;
  p->alignOffset = app.alignOffset;
  p->autoConvertThreshold = app.autoConvertThreshold;
  p->touchFlag = app.touchFlag;
  p->icrSave = app.icrSave;
  p->icrTrainIndex = app.icrTrainIndex;
  p->verifyThreshold = app.verifyThreshold;
  p->forceFitThreshold = app.forceFitThreshold;
  p->dictSave = app.dictSave;
  p->dictTrainIndex = app.dictTrainIndex;
  std::memcpy(p->orientations, app.orientations, sizeof p->orientations);
  p->firstOrientation = app.firstOrientation;
  p->convertMethod = app.convertMethod;
  p->saveRaster = app.saveRaster;
  *contentFound = anyContent(app.m_icrList);
  // The blocks made so far are released when this returns, so the record must not point at them;
  // null pointers and zero counts leave the caller nothing to free.
  if (!made) {
    p->icrFiles = p->dictFiles = p->ambiguous = nullptr;
    p->simFile = nullptr;
    p->textSizes = nullptr;
    p->icrCount = p->dictCount = p->ambiguousCount = p->textSizeCount = 0;
    return false;
  }
  // textSizes can be null here only when the list is empty, and then nothing is copied.
  std::copy(app.m_textSizeList.begin(), app.m_textSizeList.end(), textSizes);
  p->icrFiles = icrFiles;
  p->icrCount = static_cast<int32_t>(app.m_icrList.size());
  p->dictFiles = dictFiles;
  p->dictCount = static_cast<int32_t>(app.m_dictList.size());
  p->simFile = simFile;
  p->ambiguous = ambiguous;
  p->ambiguousCount = static_cast<int32_t>(app.m_ambiguousList.size());
  p->textSizes = textSizes;
  p->textSizeCount = static_cast<int32_t>(sizes);
  // Ownership passes to the caller here, after the last pointer is in the record; without it the
  // destructor would release what the record now holds.
  blocks.keep();
  return true;
}

// Loads the record, runs the sheet and stores the result. Once loading has emptied the record,
// each path leads on to StoreTextConfig, so Cancel and a failed sheet also give the caller new
// arrays and strings.
int RunTextConfigSheet(TextConfigParams *params, promptTextFunc text, textConfigAllocFunc alloc,
                       textConfigFreeFunc release, SheetUi &ui, const std::function<bool(CPropSheet1 &)> &runModal) {
  COcrsetupApp app;
  if (!LoadTextConfig(app, params, release)) return 0;
  // A sheet that cannot be shown or fails while shown ends as Cancel does.
  try {
    const std::string caption = controlText(text, kCaptionText, "");
    // Without the caller's title a tab shows its page's own caption.
    std::optional<std::string> titles[CPropSheet1::kPages];
    for (int i = 0; i < CPropSheet1::kPages; ++i)
      if (const char *title = callerText(text, kFirstTitleText + i)) titles[i] = title;
    CPropSheet1 sheet(text, ui);
    sheet.caption = caption;
    for (int i = 0; i < CPropSheet1::kPages; ++i)
      if (titles[i]) sheet.page(i).setTitle(*titles[i]);
    FillTextConfigPages(sheet, app);
    if (runModal(sheet)) {
      // The pages are read into a copy because reading can throw halfway. app then still has the
      // settings that came in, and a mixture is never written back.
      COcrsetupApp taken = app;
      TakePageValues(sheet, taken);
      app = std::move(taken);
    }
  } catch (...) {
  }
  bool contentFound = false;
  if (!StoreTextConfig(app, params, alloc, release, &contentFound)) return 0;
  // The record is complete by now, so a warning that throws does not change the result of 1.
  try {
    // Both warnings look at the record as written back, so they can appear after Cancel too, and
    // one after the other. A training index of -1 means no file is marked for training.
    if (params->convertMethod == kWordMethod && !contentFound) ui.warn(resolveMessage(text, kNeedContent));
    if (params->convertMethod == kWordMethod && params->icrTrainIndex != -1)
      ui.warn(resolveMessage(text, kNoTrainingInWordMode));
  } catch (...) {
  }
  return 1;
}

} // namespace ocrsetup
