// The separation's layer assignment dialog: the count field's rules, the
// layer mode, the bitonal format list, run as "clrsep_layers" of the module's
// DCL file.
#include "plugin/images/colorseplayers.h"

#include <cctype>
#include <cstdlib>

#include "host/app/facadeui.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/images/imageformats.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"

namespace {

// Indexed by layer mode minus 1, so the order must follow SepLayerCurrent, SepLayerByName and
// SepLayerExisting (1 to 3).
constexpr const char *kModeKeys[] = {"mode_current", "mode_name", "mode_existing"};
constexpr size_t kMaxCountDigits = 4;

// Empty text passes too, so callers test for it first.
bool allDigits(const std::string &text) {
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void setTile(ads_hdlg dialog, const char *key, const std::string &value) { ads_set_tile(dialog, key, value.c_str()); }

} // namespace

CClrSepAssignLayers::CClrSepAssignLayers(void *, int colors, const std::string &fileName)
    : colorCount(colors), imageCount(colors), imageFileName(fileName) {}

// Must run before the tiles are filled, since the count tile is set from countText. The layer mode
// is not reset, and formatType stays as it was when the format table is empty.
void CClrSepAssignLayers::OnInitDialog() {
  countText = "1";
  imageCount = 1;
  const ImageFormatTable *table = GetBitonalSaveFormats();
  if (table->count > 0) formatType = table->TypeAt(0);
}

// Cuts characters off the end until at most four digits or nothing remain, then checks the range.
// With 16 colours, "12x" becomes "12" and is kept, "123" is out of range and becomes "1", and
// "x12" shrinks to nothing. An empty field stays empty with a count of 0, so a new number can be
// typed; OnAccept refuses it.
void CClrSepAssignLayers::OnCountChanged(const std::string &typed) {
  std::string text = typed;
  for (;;) {
    if (text.empty()) {
      imageCount = 0;
      break;
    }
    if (allDigits(text) && text.size() <= kMaxCountDigits) {
      const int value = std::atoi(text.c_str());
      if (value >= 1 && value <= colorCount) {
        imageCount = value;
      } else {
        imageCount = 1;
        text = "1";
      }
      break;
    }
    // The shortened text is a change again, judged again.
    text.pop_back();
  }
  countText = text;
}

// Stricter than OnCountChanged: nothing is shortened, so "12x" is refused and the count falls back
// to 1.
int CClrSepAssignLayers::OnAccept(const std::string &text) {
  focusCount = false;
  if (!text.empty() && allDigits(text) && text.size() <= kMaxCountDigits) {
    const int value = std::atoi(text.c_str());
    if (value >= 1 && value <= colorCount) {
      imageCount = value;
      countText = text;
      return 1;
    }
  }
  imageCount = 1;
  countText = "1";
  focusCount = true;
  return 0;
}

void CClrSepAssignLayers::OnLayerMode(int mode) {
  // Other values are ignored, which keeps layerMode - 1 a valid index into kModeKeys.
  if (mode >= SepLayerCurrent && mode <= SepLayerExisting) layerMode = mode;
}

void CClrSepAssignLayers::OnFormatSelected(int row) {
  const ImageFormatTable *table = GetBitonalSaveFormats();
  // The sign is tested before the cast, which would turn a negative row into a huge one.
  if (row >= 0 && static_cast<uint32_t>(row) < table->count) formatType = table->TypeAt(row);
}

int CClrSepAssignLayers::DoModal() {
  if (LoadDclFile() == 0) return 2;
  ads_hdlg dialog = 0;
  if (OpenModuleDialog("clrsep_layers", dialog) == 0) return 2;
  setTile(dialog, "caption", std::string(DlgPromptText(192)) + ": " + imageFileName);
  setTile(dialog, "colors_label", DlgPromptText(193));
  setTile(dialog, "count_label", DlgPromptText(194));
  OnInitDialog();
  setTile(dialog, kModeKeys[layerMode - 1], "1");
  setTile(dialog, "count", countText);
  setTile(dialog, "colors", FormatText("%d", colorCount));
  setTile(dialog, "range", FormatText("(1 - %d)", colorCount));
  const ImageFormatTable *table = GetBitonalSaveFormats();
  ads_start_list(dialog, "format", host::LIST_NEW, 0);
  // Added in table order, so the selected row can go straight to TypeAt.
  for (uint32_t i = 0; i < table->count; ++i) ads_add_list(table->rows[i].description);
  ads_end_list();
  setTile(dialog, "format", "0");

  ads_action_tile(dialog, "count", [this](const host::CallbackPacket &p) {
    OnCountChanged(p.value);
    if (countText != p.value) setTile(p.dialog, "count", countText);
  });
  // The mode is captured by value because the loop variable is gone when the callback runs.
  for (int mode = SepLayerCurrent; mode <= SepLayerExisting; ++mode)
    ads_action_tile(dialog, kModeKeys[mode - 1], [this, mode](const host::CallbackPacket &) { OnLayerMode(mode); });
  ads_action_tile(dialog, "format", [this](const host::CallbackPacket &p) {
    // atoi would turn an empty value into 0 and select the first format.
    if (!p.value.empty()) OnFormatSelected(std::atoi(p.value.c_str()));
  });
  ads_action_tile(dialog, "accept", [this](const host::CallbackPacket &p) {
    char text[64] = "";
    ads_get_tile(p.dialog, "count", text, sizeof text);
    if (OnAccept(text)) {
      ads_done_dialog(p.dialog, 1);
      return;
    }
    setTile(p.dialog, "count", countText);
    ads_mode_tile(p.dialog, "count", host::MODE_SETFOCUS);
  });
  ads_action_tile(dialog, "help", [](const host::CallbackPacket &) { GHELP(); });
  int status = 0;
  ads_start_dialog(dialog, &status);
  // Any status but 1 counts as cancelled, including the initial 0.
  return status == 1 ? 1 : 2;
}
