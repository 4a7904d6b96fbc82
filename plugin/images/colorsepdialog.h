// The second dialog of a colour separation: every palette colour as a slot
// in the Available or the Assigned column, the images named and filled with
// colours, a colour's properties and previews drawn by the raster engine
// from the colour layers, and "Apply Separation" once no output file would
// be replaced without consent. It edits only the plan.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plugin/images/colorsepdata.h"

class CZevColorImage;

// A rectangle in dialog pixels; right and bottom lie outside.
struct SepRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct SepPoint {
  int x = 0, y = 0;
};

// One colour's slot in each column.
class CTile {
public:
  virtual ~CTile() = default;
  SepRect available;
  SepRect assigned;
  int selected = 0;
};

class CClrSepColorDlg {
public:
  // A preview box and the engine drawing into it.
  class CDrawRasterImage {
  public:
    virtual ~CDrawRasterImage() = default;
    // Draws colour i's layer; 0 when there is nothing to draw.
    int DrawColor(const CColorSepData *plan, int color);
    // Draws the layers of image n's colours; a black box when it has none.
    int DrawImageColors(const CColorSepData *plan, int image);
    int Erase();

    SepRect box;
    std::string key; // the dialog's image tile
    int dialog = 0;  // the open dialog, 0 headless
  };

  CClrSepColorDlg(void *parent, CColorSepData *plan, const CZevColorImage *names);
  virtual ~CClrSepColorDlg();
  CClrSepColorDlg(const CClrSepColorDlg &) = delete;
  CClrSepColorDlg &operator=(const CClrSepColorDlg &) = delete;

  // 1 after Apply Separation, 2 after Cancel.
  int DoModal();

  // The handlers, callable without the dialog. Points are dialog pixels.
  void OnInitDialog();
  void OnLButtonDown(SepPoint p) { buttonDown = p; }
  void OnLButtonUp(SepPoint p);
  void OnRButtonUp(SepPoint p);
  void OnAssignAll();
  void OnAssignFree();
  void OnUnassign();
  void OnImageSelected(int index);
  void OnLayerSelected(int index);
  void OnNew();
  void OnRename();
  // 1 when the dialog closes with 1.
  int OnApply();

  // Slot i under the point and whether it lies in the Available column
  // (1) or the Assigned one (0); -1 and 0 without a hit.
  int HitTest(SepPoint p, int *availableColumn) const;
  // The file image n would be written to with this name; empty when the
  // path does not fit.
  std::string OutputPath(const std::string &name) const;

  CDrawRasterImage colorPreview;
  CDrawRasterImage imagePreview;
  CColorSepData *plan;
  const CZevColorImage *names;
  CTile tiles[256];
  SepRect availableColumn;
  SepRect assignedColumn;
  SepRect swatch;
  int previewColor = -1;
  int previewStarted = 0;
  int currentImage = 0;
  SepPoint buttonDown;

  // What the dialog shows: the text of each text tile, the image list and
  // its selection, the edit field, what is enabled and shown.
  std::map<std::string, std::string> texts;
  std::vector<std::string> imageList;
  std::vector<std::string> layerList;
  std::string nameField;
  bool newEnabled = true;
  bool unassignEnabled = false;
  bool assignAllEnabled = true;
  bool layerListShown = false;
  bool colorHintShown = false;
  bool imageHintShown = false;
  // Message boxes go here (text, style; the button pressed).
  std::function<int(const std::string &, int)> messageBox;

  // The running dialog, 0 headless (nothing is drawn then).
  int dialogId = 0;

private:
  void StartPreview();
  void ReleasePreview();
  void SyncTiles(int dialog);
  void LayoutSlots();
  // Each colour filled with its palette index in its column, in the image
  // tile "slots".
  void PaintSlots();
  void RedrawSlots();
  void ResetPreviewColor();
  void DrawProperties();
  void DrawImagePreview(bool eraseWhenEmpty);
  void UpdateCountLabel();
  void AfterImageChange();
  void SelectImageEntry(int index);
};

// Preview callbacks of the engine (one colour dialog at a time).
int32_t PreviewInitializer(void *context, int32_t canvasY, int32_t canvasX, int32_t rows, int32_t columns);
int32_t *PreviewSline(void *context);
int32_t PreviewTerminator(void *context);
void PreviewColor(int32_t paintColour, int32_t foregroundColour);
