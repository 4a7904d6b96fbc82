// The four pages of the settings sheet, each with the members the sheet
// fills before showing it and reads back after OK: raster input (five
// numbers as texts), character recognition (recognition files, threshold,
// touching characters), word recognition (dictionaries, the two
// thresholds, the similarity file) and text output (orientations, text
// sizes, ambiguous strings, Save Raster, the convert method).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/ocrsetup/sheetpage.h"

namespace ocrsetup {

// Controls shared by the pages' templates.
enum : int {
  kEdit0 = 1000,
  kEdit1 = 1001,
  kEdit2 = 1002,
  kEdit3 = 1003,
  kEdit4 = 1004,
  kFileList = 1013,
  kOpenOrNew = 1019,
  kToggleTrain = 1020,
  kSaveFile = 1021,
  kCloseFile = 1023,
  kTrackbar = 1012,
};

class CPropPage1 : public SheetPage {
public:
  CPropPage1(promptTextFunc text, SheetUi &ui);
  std::string m_minCharSizeText, m_maxCharSizeText, m_spaceSizeText, m_maxSpacesText, m_alignOffsetText;

protected:
  void onInitDialog() override;
  void onSetActive() override;
  void editChanged(int id) override;

private:
  std::string &member(int id);
};

// A page with a list of files (recognition files or dictionaries), at most
// one of them marked for training, and a save request.
class FileListPage : public SheetPage {
public:
  int32_t m_trainIndex = -1;
  int32_t m_saveRequested = 0;
  std::vector<std::string> m_fileList;

protected:
  struct Kind {
    const char *title, *filter, *pattern, *defaultExt;
    bool askSaveOld; // a new training file asks whether to save the old one
  };
  FileListPage(promptTextFunc text, SheetUi &ui, Kind kind);

  // The page's data exchange in either direction.
  virtual void exchangeFrom() {}
  virtual void exchangeTo() {}

  void fillFileList();
  void readFileList();
  // A threshold edit changed: Enter dropped, held to 0-100, the trackbar moved.
  void thresholdChanged(int editId, int trackbarId, std::string &member);
  // The trackbar moved: its position into the member and the edit.
  void trackbarMoved(int editId, int trackbarId, std::string &member);
  void setThreshold(int editId, int trackbarId, const std::string &member);
  void clicked(int id) override;

private:
  void openOrNew();
  void closeFile();
  void toggleTrain();
  void saveFile();
  // The line CLOSE and TRAIN act on: the selected one, or the only one; -1.
  int target() const;
  std::string pathOf(int line);

  Kind kind_;
};

class CPropPage2 : public FileListPage {
public:
  CPropPage2(promptTextFunc text, SheetUi &ui);
  std::string m_thresholdText;
  std::string m_selectedLine;
  int32_t m_touchFlag = 0;

protected:
  void onInitDialog() override;
  void onKillActive() override;
  void editChanged(int id) override;
  void scrolled(int id) override;
  void exchangeFrom() override;
  void exchangeTo() override;
};

class CPropPage3 : public FileListPage {
public:
  CPropPage3(promptTextFunc text, SheetUi &ui);
  std::string m_simFileText;
  std::string m_verifyText;
  std::string m_forceFitText;

protected:
  void onInitDialog() override;
  void onKillActive() override;
  void editChanged(int id) override;
  void scrolled(int id) override;
  void clicked(int id) override;

private:
  void browse();
};

class CPropPage4 : public SheetPage {
public:
  CPropPage4(promptTextFunc text, SheetUi &ui);
  uint8_t m_orientations[360] = {};
  int32_t m_firstOrientation = 0;
  std::string m_orientationText, m_textSizeText, m_ambiguousText;
  std::vector<std::string> m_ambiguousList;
  std::vector<double> m_textSizeList;
  int32_t m_saveRaster = 0;
  int32_t m_convertMethod = -1;

protected:
  void onInitDialog() override;
  void onKillActive() override;
  void editChanged(int id) override;
  void clicked(int id) override;

private:
  void exchangeFrom();
  void exchangeTo();
  void addOrientation();
  void addTextSize();
  void addAmbiguous();
  void deleteLine(int listId);
  void firstOrientationFromList();
  void warnMultipleOrientations();
};

} // namespace ocrsetup
