// The settings dialog of vector-to-raster conversion ("rasterize"): the
// width from the pen table or fixed (typed, or measured on the raster after
// a "box" or "pick" close), text drawn with its shape font, entities kept.
#include "host/app/facadeui.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/settingsdialogs.h"
#include "plugin/shell/settingstiles.h"

using namespace settingstiles;

namespace {

// Runs one dialog over a file-wide working copy, which the captureless tile callbacks can reach.
// Each call reloads that copy from the stored settings and the current raster's pen table, and
// only an OK close writes the modes, flags and pens back. The fixed width returns to the caller
// whatever the status, so an edit survives a close made for measuring on the raster.
constexpr int kTable = 1, kFixed = 3;

struct Working {
  double fixedWidth = 0.0;
  int mode = kFixed;
  int textAsShx = 1;
  int keepVectors = 1;
};
Working work;

void widthTiles(host::DialogId d) {
  Enable(d, "size_table", work.mode == kTable);
  Enable(d, "user_option", work.mode == kFixed);
}

// Inverts the working flag instead of reading the tile's value, then sets the tile to match; any
// nonzero value counts as on and becomes 0.
void flip(const host::CallbackPacket &p, int *value) {
  *value = *value != 0 ? 0 : 1;
  SetFlag(p.dialog, p.key.c_str(), *value);
}

} // namespace

int RasterizeDialog(double *fixedWidth) {
  work.fixedWidth = fixedWidth != nullptr ? *fixedWidth : 0.0;
  LoadPenWorkTable();
  // A box or pick close left WidthPicked at 0, so the reopened dialog starts in fixed mode; with
  // -1 the stored mode is used.
  work.mode = WidthPicked != 0 ? RasterizeWidthMode : kFixed;
  work.textAsShx = TextAsShx;
  work.keepVectors = KeepVectors;

  int status = kSettingsCancel;
  host::DialogId d = 0;
  if (OpenModuleDialog("rasterize", d)) {
    if (work.mode == kTable) SetFlag(d, "table", 1);
    if (work.mode == kFixed) SetFlag(d, "fixed", 1);
    widthTiles(d);
    Set(d, "fwidth", FormatText("%.3f", work.fixedWidth));
    SetFlag(d, "dtext_shx_checkbox", work.textAsShx);
    SetFlag(d, "save_vector", work.keepVectors);
    ads_action_tile(d, "dtext_shx_checkbox", [](const host::CallbackPacket &p) { flip(p, &work.textAsShx); });
    ads_action_tile(d, "save_vector", [](const host::CallbackPacket &p) { flip(p, &work.keepVectors); });
    ads_action_tile(d, "box", [](const host::CallbackPacket &p) {
      WidthPicked = 0;
      ads_done_dialog(p.dialog, kSettingsWidthByBox);
    });
    ads_action_tile(d, "pick", [](const host::CallbackPacket &p) {
      WidthPicked = 0;
      ads_done_dialog(p.dialog, kSettingsWidthByPick);
    });
    ads_action_tile(d, "table", [](const host::CallbackPacket &p) {
      work.mode = kTable;
      // Takes effect at once, even if the dialog is cancelled afterwards, unlike the working copy.
      WidthPicked = -1;
      widthTiles(p.dialog);
    });
    ads_action_tile(d, "fixed", [](const host::CallbackPacket &p) {
      work.mode = kFixed;
      widthTiles(p.dialog);
      Set(p.dialog, "fwidth", FormatText("%.3f", work.fixedWidth));
    });
    ads_action_tile(d, "fwidth", [](const host::CallbackPacket &p) {
      EditFixedWidth(p, &work.fixedWidth);
      // Fixed mode is selected whether or not the typed number was accepted.
      work.mode = kFixed;
      widthTiles(p.dialog);
    });
    ads_client_data_tile(d, "size_table", 1);
    ads_action_tile(d, "size_table", [](const host::CallbackPacket &p) {
      DefaultWidth = work.fixedWidth;
      PenSizeDialog(p);
    });
    ads_start_dialog(d, &status);
    if (status == kSettingsOk) {
      KeepVectors = work.keepVectors;
      RasterizeWidthMode = work.mode;
      TextAsShx = work.textAsShx;
      StorePenWorkTable();
    }
  }
  if (fixedWidth != nullptr) *fixedWidth = work.fixedWidth;
  return status;
}
