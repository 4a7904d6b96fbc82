// The first dialog of a colour separation: how many bitonal images to make
// (1 to the image's colour count), on which layers they are attached and in
// which bitonal format they are written. It only collects the answers; the
// caller reads them after a result of 1.
#pragma once

#include <string>

// Layer modes.
inline constexpr int SepLayerCurrent = 1;
inline constexpr int SepLayerByName = 2;
inline constexpr int SepLayerExisting = 3;

class CClrSepAssignLayers {
public:
  CClrSepAssignLayers(void *parent, int colorCount, const std::string &fileName);
  virtual ~CClrSepAssignLayers() = default;

  // 1 accepted (Next), 2 cancelled.
  int DoModal();

  // What the dialog's handlers do, without the dialog: each takes the text
  // or choice as typed and leaves the fields as the dialog would show them.
  void OnInitDialog();
  void OnCountChanged(const std::string &text);
  // 1 when the dialog may close.
  int OnAccept(const std::string &text);
  void OnLayerMode(int mode);
  void OnFormatSelected(int row);

  int colorCount;
  int imageCount;
  std::string countText;
  std::string imageFileName;
  int layerMode = SepLayerCurrent;
  int formatType = 0;
  // The field should take the focus (after a refused Next).
  bool focusCount = false;
};
