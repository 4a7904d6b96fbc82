// The settings sheet as one call: the record taken over into the library's
// own copy (the caller's arrays and strings released), the four pages filled
// from it and shown, their values taken back after OK only, and the record
// written back whichever way the sheet ended, in new arrays and strings from
// the caller's allocator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/ocrsetup/pages.h"

namespace ocrsetup {

// The library's copy of the settings record, field by field, with the
// record's arrays held as lists.
struct COcrsetupApp {
  double minCharSize = 0, maxCharSize = 0, spaceSize = 0;
  int32_t maxSpaces = 0;
  double alignOffset = 0;
  int32_t autoConvertThreshold = 0, touchFlag = 0;
  std::vector<std::string> m_icrList;
  int32_t icrSave = 0, icrTrainIndex = 0;
  int32_t verifyThreshold = 0, forceFitThreshold = 0;
  std::vector<std::string> m_dictList;
  std::string m_simFile;
  int32_t dictSave = 0, dictTrainIndex = 0;
  uint8_t orientations[360] = {};
  int32_t firstOrientation = 0;
  std::vector<std::string> m_ambiguousList;
  std::vector<double> m_textSizeList;
  int32_t convertMethod = 0, saveRaster = 0;
};

// The four pages, the first one shown first.
class CPropSheet1 {
public:
  CPropSheet1(promptTextFunc text, SheetUi &ui);
  CPropSheet1(const CPropSheet1 &) = delete;
  CPropSheet1 &operator=(const CPropSheet1 &) = delete;

  std::string caption;
  CPropPage1 m_page1;
  CPropPage2 m_page2;
  CPropPage3 m_page3;
  CPropPage4 m_page4;

  static constexpr int kPages = 4;
  SheetPage &page(int index);
  int activePage() const { return active_; }
  // The sheet opens on its first page.
  void open();
  // A tab clicked: the page in front leaves, the other comes.
  bool showPage(int index);
  // OK: the page in front leaves as it does for another page.
  void pressOk();

private:
  int active_ = -1;
};

// The copy-in. Everything is copied before anything is released, so false
// (memory ran out) leaves the record as it was.
bool LoadTextConfig(COcrsetupApp &app, TextConfigParams *params, textConfigFreeFunc release);
void FillTextConfigPages(CPropSheet1 &sheet, const COcrsetupApp &app);
// After OK: the pages' values into the copy.
void TakePageValues(CPropSheet1 &sheet, COcrsetupApp &app);
// The copy-out. All of the record's arrays and strings are made before any
// is written; false (the allocator failed) releases what was made and
// leaves the record with none. *contentFound: a recognition file of the
// list holds something.
bool StoreTextConfig(const COcrsetupApp &app, TextConfigParams *params, textConfigAllocFunc alloc,
                     textConfigFreeFunc release, bool *contentFound);

// The whole run: runModal works the sheet and answers true for OK. 1 when
// the record was written back, 0 when memory ran out (the record is then
// as it came in when it ran out taking it over, else without arrays).
int RunTextConfigSheet(TextConfigParams *params, promptTextFunc text, textConfigAllocFunc alloc,
                       textConfigFreeFunc release, SheetUi &ui, const std::function<bool(CPropSheet1 &)> &runModal);

} // namespace ocrsetup
