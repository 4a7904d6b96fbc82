// The separation's colour dialog: slot layout, hit test, click and drag
// selection, the image list's New and Rename, the three assignment buttons,
// the properties area and Apply, with the texts kept in the model and copied
// to "clrsep_colors" of the module's DCL file while it runs.
#include "plugin/images/colorsepdialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "host/app/facade.h"
#include "host/app/facadeui.h"
#include "host/ui/boxes.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/enginedisplay.h"
#include "plugin/commands/enginezoom.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorsepoutput.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"

namespace {

// With four slots in a row, 64 rows hold the 256 colours the dialog can show.
constexpr int kMaxRows = 64;
constexpr int kListedFiles = 4;

// Dialog units of the layout to pixels (an 8-point dialog font).
SepRect dialogRect(int x, int y, int width, int height) {
  // Integer division rounds down. The far edges are scaled from the sum, not from a scaled width,
  // so rectangles that touch in dialog units still touch in pixels. The Available column (169, 16,
  // 61, 349) becomes 253, 26, 345, 593.
  return {x * 3 / 2, y * 13 / 8, (x + width) * 3 / 2, (y + height) * 13 / 8};
}

// Takes off a one-pixel frame; PaintSlots adds it back to find the tile's corner.
SepRect interior(SepRect r) { return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

// Column of a slot number; -1 stays -1.
int columnOf(int slot) { return slot % 4; }

// The error_code form does not throw for a path that cannot be examined; such a path counts as
// absent.
bool fileExists(const std::string &path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

} // namespace

// The plan and the image are kept as plain pointers and not deleted here, so both must outlive the
// dialog. Either may be null, which the handlers check for.
CClrSepColorDlg::CClrSepColorDlg(void *, CColorSepData *p, const CZevColorImage *n) : plan(p), names(n) {
  messageBox = [](const std::string &text, int style) { return ShowMessageBox(text.c_str(), style); };
}

// The engine holds pointers to the row buffer and to the callbacks below, so they are withdrawn
// with the dialog.
CClrSepColorDlg::~CClrSepColorDlg() { ReleasePreview(); }

// An empty result means that no file can be named; OnNew, OnRename and OnApply refuse the name on
// that.
std::string CClrSepColorDlg::OutputPath(const std::string &name) const {
  if (names == nullptr) return {};
  return SeparationOutputPath(names->folder, name, names->baseName, names->extension);
}

// Gives each colour two places of equal size, one per column, at the same height. PaintSlots fills
// one of them, and HitTest looks at both.
void CClrSepColorDlg::LayoutSlots() {
  availableColumn = interior(dialogRect(169, 16, 61, 349));
  assignedColumn = interior(dialogRect(268, 16, 61, 349));
  swatch = interior(dialogRect(332, 157, 20, 20));
  const int count = plan ? plan->colorCount : 0;
  // Rounds up to whole rows: 8 colours give 2.999, so 2 rows, and 9 give 3.249, so 3.
  int rows = static_cast<int>(count / 4.0 + 0.999);
  // Without colours the row count is 0, which would divide by zero below.
  if (rows == 0 || rows > kMaxRows) rows = kMaxRows;
  const int cellWidth = availableColumn.Width() / 4;
  const int cellHeight = availableColumn.Height() / rows;
  // Half of what the division left over, to centre the grid: a column 90 pixels wide has cells of
  // 22 and a margin of 1.
  const int marginX = (availableColumn.Width() - 4 * cellWidth) / 2;
  const int marginY = (availableColumn.Height() - rows * cellHeight) / 2;
  const int shift = assignedColumn.left - availableColumn.left;
  for (int i = 0; i < count && i < 256; ++i) {
    SepRect &r = tiles[i].available;
    r.left = availableColumn.left + marginX + (i % 4) * cellWidth;
    r.top = availableColumn.top + marginY + (i / 4) * cellHeight;
    r.right = r.left + cellWidth;
    r.bottom = r.top + cellHeight;
    tiles[i].assigned = {r.left + shift, r.top, r.right + shift, r.bottom};
  }
}

// Fills the model from the plan. The tile texts and lists reach the screen later, through
// SyncTiles, while the image tiles are drawn at once and need the dialog numbers DoModal has
// already set.
void CClrSepColorDlg::OnInitDialog() {
  texts["caption"] = std::string(DlgPromptText(202)) + ": " + (names ? names->fileName : std::string());
  texts["name_label"] = DlgPromptText(204);
  texts["available_label"] = DlgPromptText(203);
  texts["assigned_label"] = DlgPromptText(205);
  texts["properties_label"] = DlgPromptText(206);
  texts["owner_label"] = DlgPromptText(207);
  for (int k = 0; k < 9; ++k) texts["step" + std::to_string(k + 1)] = DlgPromptText(214 + k);
  texts["step10"] = DlgPromptText(246);
  imageList.clear();
  for (int n = 0; plan && n < plan->imageCount; ++n) imageList.emplace_back(plan->GetImageName(n));
  currentImage = imageList.empty() ? -1 : 0;
  nameField = currentImage >= 0 ? imageList[0] : std::string();
  // A colour goes into one image at most, so with more images than colours some would stay empty.
  if (plan && plan->imageCount == plan->colorCount) newEnabled = false;
  layerList.clear();
  layerListShown = false;
  // One layer name is shown as plain text, none gives a fixed text, and several fill the list,
  // starting at the first entry.
  if (plan && plan->layerNames.size() == 1) {
    texts["layer_name"] = plan->layerNames[0];
  } else if (plan && plan->layerNames.empty()) {
    texts["layer_name"] = DlgPromptText(223);
  } else if (plan && plan->perImageLayer) {
    for (const std::string &name : plan->layerNames)
      if (!name.empty()) layerList.push_back(name);
    layerListShown = true;
    texts["layer"] = "0";
  }
  LayoutSlots();
  UpdateCountLabel();
  // These are the largest boxes; StartPreview changes them to the image's aspect, so they must be
  // set before it runs.
  colorPreview.box = interior(dialogRect(332, 16, 136, 132));
  imagePreview.box = interior(dialogRect(332, 233, 136, 132));
  colorPreview.key = "color_preview";
  imagePreview.key = "image_preview";
  StartPreview();
  // From here on DrawProperties also runs without a colour, which the reset on the next line needs
  // to show the hint.
  previewStarted = 1;
  ResetPreviewColor();
  unassignEnabled = false;
  if (plan && plan->imageCount >= plan->colorCount) newEnabled = false;
  RedrawSlots();
}

// Answers the slot number, or -1 for a miss. *available becomes 1 only for a hit in the Available
// column. An unpainted place counts as a hit too, since both places of a colour are tested
// whichever image has it.
int CClrSepColorDlg::HitTest(SepPoint p, int *available) const {
  *available = 0;
  const int count = plan ? std::min(plan->colorCount, 256) : 0;
  if (availableColumn.Contains(p.x, p.y)) {
    for (int i = 0; i < count; ++i)
      if (tiles[i].available.Contains(p.x, p.y)) {
        *available = 1;
        return i;
      }
    // Inside the column but on the margin around the grid.
    return -1;
  }
  if (assignedColumn.Contains(p.x, p.y)) {
    for (int i = 0; i < count; ++i)
      if (tiles[i].assigned.Contains(p.x, p.y)) return i;
  }
  return -1;
}

void CClrSepColorDlg::UpdateCountLabel() {
  texts["assigned_count"] = FormatText("%d", plan ? plan->CountImageColors(currentImage) : 0);
}

void CClrSepColorDlg::RedrawSlots() {
  PaintSlots();
  DrawImagePreview(true);
}

// An image without colours shows the hint when eraseWhenEmpty is set, otherwise an empty black
// box. Without a current image the hint is shown in both cases.
void CClrSepColorDlg::DrawImagePreview(bool eraseWhenEmpty) {
  const bool none = currentImage < 0 || (plan && plan->CountImageColors(currentImage) == 0);
  imageHintShown = currentImage < 0 || (none && eraseWhenEmpty);
  texts["image_hint"] = imageHintShown ? DlgPromptText(243) : "";
  if (imageHintShown)
    imagePreview.Erase();
  else
    imagePreview.DrawImageColors(plan, currentImage);
}

// The colour is dropped first, because DrawProperties decides by it between the details and the
// hint.
void CClrSepColorDlg::ResetPreviewColor() {
  previewColor = -1;
  DrawProperties();
}

// Shows the colour in previewColor: its number, RGB values, owner and pixel count, the swatch and
// the large preview. With -1 the texts are blanked and the preview gives way to the hint.
void CClrSepColorDlg::DrawProperties() {
  if (previewStarted != 1 && previewColor == -1) return;
  const bool set = previewColor != -1 && plan && plan->ValidColor(previewColor);
  for (const char *key : {"color_number", "pixels", "rgb", "rgb_label", "owner_label", "owner"}) texts[key] = "";
  if (set) {
    const SepPaletteEntry e = plan->palette->entries[static_cast<size_t>(previewColor)];
    // Numbers shown to the user start at 1: colour 0 of 10 reads "[1-10]".
    texts["color_number"] = FormatText("[%d-%d]", previewColor + 1, plan->colorCount);
    texts["rgb_label"] = DlgPromptText(212);
    texts["rgb"] = FormatText("%d, %d, %d", e.red, e.green, e.blue);
    texts["owner_label"] = DlgPromptText(207);
    // An unused colour has image -1, for which GetImageName gives null, and the owner stays blank.
    const char *owner = plan->GetImageName(plan->GetColorImage(previewColor));
    texts["owner"] = owner ? owner : "";
    texts["pixels"] = FormatText("#%d", plan->GetPixelCount(previewColor));
    colorHintShown = false;
    // The swatch is ended before DrawColor starts its own tile, as start and end bracket the
    // drawing of one tile.
    if (dialogId != 0 && ads_start_image(dialogId, "swatch") == host::RTNORM) {
      int width = 0, height = 0;
      ads_dimensions_tile(dialogId, "swatch", &width, &height);
      ads_fill_image(0, 0, width, height, previewColor);
      ads_end_image();
    }
    colorPreview.DrawColor(plan, previewColor);
  } else {
    colorPreview.Erase();
    colorHintShown = true;
  }
  texts["color_hint"] = colorHintShown ? DlgPromptText(242) : "";
  texts["image_hint"] = imageHintShown ? DlgPromptText(243) : "";
}

// Picks a colour to look at without changing any assignment; a miss clears the properties.
void CClrSepColorDlg::OnRButtonUp(SepPoint p) {
  int column = 0;
  const int hit = HitTest(p, &column);
  if (hit < 0) {
    ResetPreviewColor();
    return;
  }
  previewColor = hit;
  DrawProperties();
}

// Turns a press and a release into a selection and moves it. Slots taken in the Available column
// go to the current image, and slots taken in the Assigned column become unused. Afterwards the
// slots, previews and count are brought up to date.
void CClrSepColorDlg::OnLButtonUp(SepPoint up) {
  const int count = plan ? std::min(plan->colorCount, 256) : 0;
  for (CTile &t : tiles) t.selected = 0;
  const SepPoint down = buttonDown;
  buttonDown = {0, 0};
  // U and U2 tell whether the release was in the Available or the Assigned column, D and D2 the
  // same for the press.
  const bool U = availableColumn.Contains(up.x, up.y), D = availableColumn.Contains(down.x, down.y);
  const bool U2 = assignedColumn.Contains(up.x, up.y), D2 = assignedColumn.Contains(down.x, down.y);
  int column = 0;
  // Pressed outside both columns and released in one: just the slot under the release counts.
  if ((U || U2) && !D && !D2) {
    const int hit = HitTest(up, &column);
    if (hit < 0) return;
    tiles[hit].selected = 1;
  } else if ((U && D) || (U2 && D2)) {
    int ignored = 0;
    const int a = HitTest(up, &ignored);
    const int b = HitTest(down, &column);
    // A drag selects a block, whichever end came first. From slot 1 to slot 6 the columns are 1 to
    // 2, so slots 1, 2, 5 and 6 are taken and 3 and 4 are not. A plain click has both ends on one
    // slot and selects that.
    const int lo = std::min(a, b), hi = std::max(a, b);
    const int first = columnOf(lo), last = columnOf(hi);
    if (first <= last)
      for (int k = std::max(lo, 0); k <= hi && k < count; ++k)
        if (columnOf(k) >= first && columnOf(k) <= last) tiles[k].selected = 1;
  } else {
    return;
  }
  // Colours of other images are also painted in the Available column, so this can take a colour
  // away from another image.
  for (int k = 0; k < count; ++k)
    if (tiles[k].selected) plan->SetColorImage(k, column == 1 ? currentImage : -1);
  PaintSlots();
  // Emptied by clicks, the image's preview is a black box, not the hint.
  DrawImagePreview(false);
  ResetPreviewColor();
  unassignEnabled = true;
  assignAllEnabled = true;
  UpdateCountLabel();
}

// The common end of the three assignment buttons. They come here only when the plan accepted the
// current image, so with no image nothing is redrawn.
void CClrSepColorDlg::AfterImageChange() {
  RedrawSlots();
  ResetPreviewColor();
  unassignEnabled = true;
  assignAllEnabled = true;
  UpdateCountLabel();
}

// Takes the colours of the other images as well, unlike OnAssignFree, which leaves those alone.
void CClrSepColorDlg::OnAssignAll() {
  if (plan && plan->AssignAllColors(currentImage)) AfterImageChange();
}

void CClrSepColorDlg::OnAssignFree() {
  if (plan && plan->AssignFreeColors(currentImage)) AfterImageChange();
}

void CClrSepColorDlg::OnUnassign() {
  if (plan && plan->UnassignImageColors(currentImage)) AfterImageChange();
}

// Changes the edit field alone; currentImage is the caller's to set. An index outside the list
// empties the field.
void CClrSepColorDlg::SelectImageEntry(int index) {
  nameField = index >= 0 && static_cast<size_t>(index) < imageList.size() ? imageList[static_cast<size_t>(index)] : "";
}

// Choosing the current image again does nothing. OnNew therefore sets currentImage to -1 first, to
// get the full refresh for its new image.
void CClrSepColorDlg::OnImageSelected(int index) {
  if (!plan || !plan->ValidImage(index) || index == currentImage) return;
  currentImage = index;
  SelectImageEntry(index);
  // Selection marks belong to the last mouse action and do not carry over to another image.
  for (CTile &t : tiles) t.selected = 0;
  RedrawSlots();
  ResetPreviewColor();
  unassignEnabled = true;
  assignAllEnabled = true;
  // Shows the layer kept for this image. The cast turns a negative index into a huge one, so the
  // comparison refuses it too.
  if (plan->perImageLayer && !plan->layerNames.empty() &&
      static_cast<size_t>(currentImage) < plan->imageLayer.size() &&
      static_cast<size_t>(plan->imageLayer[static_cast<size_t>(currentImage)]) < plan->layerNames.size())
    texts["layer"] = FormatText("%d", plan->imageLayer[static_cast<size_t>(currentImage)]);
  UpdateCountLabel();
}

// The index is a position in the plan's layerNames, remembered for the current image;
// GetImageLayerName turns it back into a name.
void CClrSepColorDlg::OnLayerSelected(int index) {
  if (!plan || !plan->perImageLayer || plan->layerNames.empty() || currentImage < 0) return;
  if (index < 0 || static_cast<size_t>(index) >= plan->layerNames.size()) return;
  if (static_cast<size_t>(currentImage) < plan->imageLayer.size())
    plan->imageLayer[static_cast<size_t>(currentImage)] = index;
  texts["layer"] = FormatText("%d", index);
}

// Adds an image named by the edit field, or by a number, and makes it the current one. Every check
// comes before AddImage, so a refusal leaves both plan and list as they were.
void CClrSepColorDlg::OnNew() {
  if (!plan) return;
  if (plan->imageCount >= plan->colorCount) {
    messageBox(DlgPromptText(225), 0);
    newEnabled = false;
    return;
  }
  std::string name = nameField;
  // After a selection the field holds the current image's own name. Such a taken name is dropped
  // and AddImage picks a number: with images 1, 2 and 3 and "2" in the field, the new image is
  // "4".
  if (!name.empty() && plan->ImageNameExists(name)) name.clear();
  if (!CColorSepData::IsValidImageName(name)) {
    messageBox(PromptText(1103), 0);
    return;
  }
  // An empty name has no path to test yet, as its number is chosen in AddImage.
  if (!name.empty() && OutputPath(name).empty()) {
    messageBox(FormatText(PromptText(1125), name), 0);
    return;
  }
  if (!plan->AddImage(name)) return;
  // Added after the call, as AddImage may have changed the name. imageList must keep the order of
  // the plan's images, because list positions are used as image indexes.
  imageList.push_back(name);
  const int added = plan->imageCount - 1;
  currentImage = -1;
  OnImageSelected(added);
  if (plan->imageCount == plan->colorCount) newEnabled = false;
}

// The tests run from the name's form to its path, an existing file, and then the other images.
// Nothing is changed until all have passed.
void CClrSepColorDlg::OnRename() {
  if (!plan || !plan->ValidImage(currentImage)) return;
  const std::string name = nameField;
  if (name.empty()) return;
  if (!CColorSepData::IsValidImageName(name)) {
    messageBox(PromptText(1103), 0);
    return;
  }
  const std::string path = OutputPath(name);
  if (path.empty()) {
    messageBox(FormatText(PromptText(1125), name), 0);
    return;
  }
  // A rename onto an existing file is refused outright, whereas OnApply asks about such files.
  // This comes before the test for an unchanged name, so it answers for that case too.
  if (fileExists(path)) {
    messageBox(FormatText(DlgPromptText(244), path), 0);
    return;
  }
  // Keeping the name is no duplicate; without this the next test would find the image itself.
  if (name == plan->GetImageName(currentImage)) return;
  if (plan->ImageNameExists(name)) {
    messageBox(DlgPromptText(224), 0);
    return;
  }
  if (!plan->SetImageName(currentImage, name)) return;
  imageList[static_cast<size_t>(currentImage)] = name;
  // The colour in the properties may belong to this image, whose name is shown as the owner.
  DrawProperties();
}

// Answers 1 when the dialog may close: no output file exists yet, or the user agrees to the
// question about those that do. A 0 leaves the dialog open with the plan unchanged.
int CClrSepColorDlg::OnApply() {
  if (!plan) return 0;
  std::string listed;
  int existing = 0;
  for (int n = 0; n < plan->imageCount; ++n) {
    const std::string name = plan->GetImageName(n);
    const std::string path = OutputPath(name);
    if (path.empty()) {
      // Refused here: the writer could not name this file.
      messageBox(FormatText(PromptText(1125), name), 0);
      return 0;
    }
    if (!fileExists(path)) continue;
    // The first four existing files are listed and the fifth adds "..." once. With six, the
    // message has four names and the dots.
    ++existing;
    if (existing <= kListedFiles)
      listed += FormatText("%s_%s.%s", name, names->baseName, names->extension) + ", ";
    else if (existing == kListedFiles + 1)
      listed += "...";
  }
  if (existing == 0) return 1;
  const int button = messageBox(std::string(DlgPromptText(245)) + listed,
                                host::MB_YESNO | host::MB_ICONINFORMATION);
  return button == host::IDYES ? 1 : 0;
}

// ---- previews drawn by the engine -------------------------------------------

namespace {

// Handed to the engine as an untyped context and given back to the callbacks: the row to draw next
// and the buffer holding its runs.
struct PreviewContextRecord {
  int32_t row = 0;
  int32_t *buffer = nullptr;
};

// One colour dialog at a time: where the rows go while one preview draws.
struct PreviewState {
  // Also the switch for PreviewSline: while it is 0, rows coming from the engine are not drawn.
  int dialog = 0;    // the dialog drawn into; 0 between draws
  const char *key = nullptr;
  int originX = 0, originY = 0;
  int pen = 0;
  std::unique_ptr<int32_t[]> rows;
  int width = 0;
  PreviewContextRecord context;
};
// At namespace scope because the engine keeps the address of its context from StartPreview until
// ReleasePreview.
PreviewState Preview;

// Image tile colours: white lines on black; the erased box takes the
// dialog's own background.
constexpr int kWhite = 7;
constexpr int kBlack = 250;
constexpr int kButtonFace = -15;
constexpr int kDesktop = -16;

// A fill over the whole tile starts its drawing afresh.
void clearTile(int dialog, const char *key, int colour) {
  // The tile must already be started, since the fill goes to the tile between ads_start_image and
  // ads_end_image.
  int width = 0, height = 0;
  ads_dimensions_tile(dialog, key, &width, &height);
  ads_fill_image(0, 0, width, height, colour);
}

// On true the tile is open and PreviewSline may draw, so endBox has to follow. On false no tile
// was started and endBox must not be called.
bool beginBox(const CClrSepColorDlg::CDrawRasterImage &box) {
  if (box.dialog == 0 || ads_start_image(box.dialog, box.key.c_str()) != host::RTNORM) return false;
  clearTile(box.dialog, box.key.c_str(), kButtonFace);
  // The box may be smaller than the tile after the fit to the image's aspect; the rest keeps the
  // dialog's background.
  ads_fill_image(0, 0, box.box.Width(), box.box.Height(), kBlack);
  Preview.dialog = box.dialog;
  Preview.originX = 0;
  Preview.originY = 0;
  Preview.pen = kWhite;
  return true;
}

// Draws one colour layer through the engine. The zoom to the box comes before the redraw, and the
// lines themselves are drawn by PreviewSline, so this belongs between beginBox and endBox.
void drawLayer(int layer, const SepRect &box) {
  ReditSetCurLayer(layer);
  ReditSetLayerVisible(layer, 1);
  ReditZoomLayer(layer, box.Width(), box.Height(), 0, 0);
  ReditForegroundRedraw();
}

void endBox() {
  ads_end_image();
  Preview.dialog = 0;
}

} // namespace

// Takes the row at which the following scan lines start; the other values are not needed. A 0
// reports a missing context.
int32_t PreviewInitializer(void *context, int32_t canvasY, int32_t, int32_t, int32_t) {
  if (context == nullptr) {
    acutPrintf("Error: DrawingInitializer() Context is NULL\n");
    return 0;
  }
  static_cast<PreviewContextRecord *>(context)->row = canvasY;
  return 1;
}

// The buffer holds pairs of first and last column, ended by -1. The same buffer is returned for
// the next row.
int32_t *PreviewSline(void *context) {
  auto *c = static_cast<PreviewContextRecord *>(context);
  if (c == nullptr) return nullptr;
  if (Preview.dialog == 0 || c->buffer == nullptr) return c->buffer;
  // The length StartPreview allocated. Testing k + 1 keeps a pair within it even when no -1 is
  // found.
  const int limit = Preview.width + 5;
  // The last column belongs to the run, hence the + 1: the pairs 3, 7 and 12, 12 are drawn from 3
  // to 8 and from 12 to 13. Without it a run of one pixel would have no length.
  for (int k = 0; k + 1 < limit && c->buffer[k] != -1; k += 2)
    ads_vector_image(Preview.originX + c->buffer[k], Preview.originY + c->row,
                     Preview.originX + c->buffer[k + 1] + 1, Preview.originY + c->row, Preview.pen);
  ++c->row;
  return c->buffer;
}

int32_t PreviewTerminator(void *context) {
  if (context != nullptr) static_cast<PreviewContextRecord *>(context)->row = 0;
  return 1;
}

// Colour changes are ignored, as lines are drawn in Preview.pen.
void PreviewColor(int32_t, int32_t) {}

// Fits both boxes to the image and registers the row buffer and callbacks with the engine. If
// memory runs out the dialog still works, since the drawing methods do nothing without
// Preview.rows.
void CClrSepColorDlg::StartPreview() {
  // Both previews share one row buffer, so it is sized for the wider box.
  const int width = std::max(colorPreview.box.Width(), imagePreview.box.Width());
  int w = colorPreview.box.Width(), h = colorPreview.box.Height();
  FitToImageAspect(0, &w, &h);
  colorPreview.box.right = colorPreview.box.left + w;
  colorPreview.box.bottom = colorPreview.box.top + h;
  w = imagePreview.box.Width();
  h = imagePreview.box.Height();
  FitToImageAspect(0, &w, &h);
  imagePreview.box.right = imagePreview.box.left + w;
  imagePreview.box.bottom = imagePreview.box.top + h;
  Preview.rows.reset(new (std::nothrow) int32_t[static_cast<size_t>(width) + 5]);
  if (!Preview.rows) {
    ReportError(1);
    return;
  }
  // A -1 in front ends a row at once, so a buffer not yet written draws nothing.
  std::fill_n(Preview.rows.get(), width + 5, -1);
  Preview.width = width;
  Preview.context = {0, Preview.rows.get()};
  // Registered last, when the buffer and context it points to are complete.
  ReditSetDisplayFunction(0, Preview.rows.get(), &Preview.context, PreviewColor, PreviewInitializer, PreviewSline,
                          PreviewTerminator);
}

// The engine lets go of the buffer before it is freed. With no buffer there is nothing registered,
// so a second call does no harm.
void CClrSepColorDlg::ReleasePreview() {
  if (!Preview.rows) return;
  ReditClearDisplayFunction();
  Preview.rows.reset();
  Preview.width = 0;
  Preview.context = {};
}

// Layers are numbered like colours. All are hidden first, so that just the chosen one appears in
// the box.
int CClrSepColorDlg::CDrawRasterImage::DrawColor(const CColorSepData *plan, int color) {
  if (plan == nullptr || color == -1 || !plan->ValidColor(color) || !Preview.rows) return 0;
  if (!beginBox(*this)) return 0;
  for (int i = 0; i < plan->colorCount; ++i) ReditSetLayerVisible(i, 0);
  drawLayer(color, box);
  endBox();
  return 1;
}

// Draws the image as it would be with its present colours, one over the other in the same box.
// Without any, the black box from beginBox remains.
int CClrSepColorDlg::CDrawRasterImage::DrawImageColors(const CColorSepData *plan, int image) {
  if (plan == nullptr || image == -1 || !Preview.rows) return 0;
  if (!beginBox(*this)) return 0;
  for (int i = 0; i < plan->colorCount; ++i) ReditSetLayerVisible(i, 0);
  // The engine redraws its current layer only: each colour in turn.
  for (int i = 0; i < plan->colorCount; ++i)
    if (plan->GetColorImage(i) == image) drawLayer(i, box);
  endBox();
  return 1;
}

// Covers the whole tile, not just the fitted box, and needs no row buffer, so it works even when
// StartPreview failed.
int CClrSepColorDlg::CDrawRasterImage::Erase() {
  if (dialog == 0 || ads_start_image(dialog, key.c_str()) != host::RTNORM) return 0;
  clearTile(dialog, key.c_str(), kButtonFace);
  ads_end_image();
  return 1;
}

// Paints each colour once: in the Assigned column when the current image has it, otherwise in the
// Available column. The other place keeps the column's background.
void CClrSepColorDlg::PaintSlots() {
  if (dialogId == 0 || plan == nullptr || ads_start_image(dialogId, "slots") != host::RTNORM) return;
  // The tile's corner is the Available column's frame corner.
  const int ox = availableColumn.left - 1, oy = availableColumn.top - 1;
  auto fill = [&](const SepRect &r, int colour) {
    ads_fill_image(r.left - ox, r.top - oy, r.Width(), r.Height(), colour);
  };
  clearTile(dialogId, "slots", kButtonFace);
  fill(availableColumn, kDesktop);
  fill(assignedColumn, kDesktop);
  for (int i = 0; i < plan->colorCount && i < 256; ++i) {
    const int owner = plan->GetColorImage(i);
    const SepRect r = owner == currentImage && currentImage >= 0 ? tiles[i].assigned : tiles[i].available;
    // The slot number serves as the drawing colour, as it does for the swatch.
    fill(r, i);
    if (owner >= 0 && owner != currentImage) {
      // The corner mark of a colour another image has.
      SepRect mark{r.right - r.Width() / 3, r.bottom - r.Height() / 3, r.right - 2, r.bottom - 2};
      fill(mark, kDesktop);
      ads_vector_image(mark.left - ox, mark.bottom - oy, mark.left - ox, mark.top - oy, kWhite);
      ads_vector_image(mark.left - ox, mark.top - oy, mark.right - ox, mark.top - oy, kWhite);
    }
  }
  ads_end_image();
}

// ---- the dialog run ---------------------------------------------------------

void CClrSepColorDlg::SyncTiles(int dialog) {
  // The list is filled before the texts are set, because the "layer" text is the position to
  // select in it. The image list and its selection below follow the same order.
  ads_start_list(dialog, "layer", host::LIST_NEW, 0);
  for (const std::string &row : layerList) ads_add_list(row.c_str());
  ads_end_list();
  for (const auto &[key, text] : texts) ads_set_tile(dialog, key.c_str(), text.c_str());
  ads_set_tile(dialog, "name", nameField.c_str());
  ads_start_list(dialog, "images", host::LIST_NEW, 0);
  for (const std::string &row : imageList) ads_add_list(row.c_str());
  ads_end_list();
  if (currentImage >= 0) ads_set_tile(dialog, "images", FormatText("%d", currentImage).c_str());
  ads_mode_tile(dialog, "new", newEnabled ? host::MODE_ENABLE : host::MODE_DISABLE);
  ads_mode_tile(dialog, "none", unassignEnabled ? host::MODE_ENABLE : host::MODE_DISABLE);
  ads_mode_tile(dialog, "all", assignAllEnabled ? host::MODE_ENABLE : host::MODE_DISABLE);
  ads_mode_tile(dialog, "layer", layerListShown ? host::MODE_ENABLE : host::MODE_DISABLE);
}

namespace {

// "X,Y", "X1,Y1,X2,Y2" or "r:X,Y"; false when the value is none of them.
bool readMouse(const std::string &value, bool *right, std::vector<int> *numbers) {
  std::string text = value;
  *right = text.rfind("r:", 0) == 0;
  // The prefix goes first, so that the rest is read the same way for both buttons.
  if (*right) text.erase(0, 2);
  numbers->clear();
  size_t at = 0;
  // Running up to and including the end makes a trailing comma give an empty word, so "12," is
  // refused, as is an empty value.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string word = text.substr(at, comma - at);
    // Six characters at most keep the number well inside the range of int.
    if (word.empty() || word.size() > 6) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if ((word[k] < '0' || word[k] > '9') && !(word[k] == '-' && k == 0 && word.size() > 1)) return false;
    numbers->push_back(std::atoi(word.c_str()));
    at = comma + 1;
  }
  return *right ? numbers->size() == 2 : numbers->size() == 2 || numbers->size() == 4;
}

} // namespace

// Runs the dialog and answers 1 when it was applied, 2 when it was cancelled or could not be
// opened. The edits are made in the plan itself as they happen, so a cancel does not undo them.
int CClrSepColorDlg::DoModal() {
  if (LoadDclFile() == 0) return 2;
  ads_hdlg dialog = 0;
  if (OpenModuleDialog("clrsep_colors", dialog) == 0) return 2;
  // Set before OnInitDialog, whose drawing is skipped while these numbers are 0.
  dialogId = dialog;
  colorPreview.dialog = dialog;
  imagePreview.dialog = dialog;
  OnInitDialog();
  PaintSlots();
  SyncTiles(dialog);
  // Wraps a handler so that the tiles are refreshed from the model after it; handlers change
  // members and leave the copying to SyncTiles.
  auto bind = [&](const char *key, std::function<void(const host::CallbackPacket &)> action) {
    ads_action_tile(dialog, key, [this, action](const host::CallbackPacket &p) {
      action(p);
      if (dialogId != 0) SyncTiles(p.dialog);
    });
  };
  bind("slots", [this](const host::CallbackPacket &p) {
    bool right = false;
    std::vector<int> n;
    if (!readMouse(p.value, &right, &n)) return;
    if (right) {
      OnRButtonUp({n[0], n[1]});
      return;
    }
    // Two numbers are a click, pressed and released at one point; four are a drag from the first
    // point to the second.
    OnLButtonDown({n[0], n[1]});
    OnLButtonUp(n.size() == 4 ? SepPoint{n[2], n[3]} : SepPoint{n[0], n[1]});
  });
  bind("all", [this](const host::CallbackPacket &) { OnAssignAll(); });
  bind("free", [this](const host::CallbackPacket &) { OnAssignFree(); });
  bind("none", [this](const host::CallbackPacket &) { OnUnassign(); });
  // Keeps the field current, as OnNew and OnRename read nameField and not the tile.
  bind("name", [this](const host::CallbackPacket &p) { nameField = p.value; });
  bind("images", [this](const host::CallbackPacket &p) {
    if (!p.value.empty()) OnImageSelected(std::atoi(p.value.c_str()));
  });
  bind("layer", [this](const host::CallbackPacket &p) {
    if (!p.value.empty()) OnLayerSelected(std::atoi(p.value.c_str()));
  });
  bind("new", [this](const host::CallbackPacket &) { OnNew(); });
  bind("rename", [this](const host::CallbackPacket &) { OnRename(); });
  bind("help", [](const host::CallbackPacket &) { GHELP(); });
  // Bound directly, not through bind, so that no refresh follows the closing. dialogId is cleared
  // before the dialog ends, which stops further drawing into it.
  ads_action_tile(dialog, "accept", [this](const host::CallbackPacket &p) {
    if (OnApply()) {
      dialogId = 0;
      ads_done_dialog(p.dialog, 1);
    }
  });
  ads_action_tile(dialog, "cancel", [this](const host::CallbackPacket &p) {
    dialogId = 0;
    ads_done_dialog(p.dialog, 0);
  });
  // Stays 0 if the dialog does not run, which counts as not applied.
  int status = 0;
  ads_start_dialog(dialog, &status);
  dialogId = 0;
  // The preview stays registered until the destructor; with these at 0 no box can be started any
  // more.
  colorPreview.dialog = 0;
  imagePreview.dialog = 0;
  return status == 1 ? 1 : 2;
}
