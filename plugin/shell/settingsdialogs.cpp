// The settings the conversion dialogs edit, and what the conversion and
// rasterize dialogs share.
#include "plugin/shell/settingsdialogs.h"

#include "host/app/facadeui.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/settingstiles.h"

// Holds the process-wide conversion settings and the tile helpers the settings dialogs share. Pens
// are copied from the current raster into PenWorkTable for editing and go back only through a
// separate store call, so the raster's own table stays unchanged until then. The fixed-width edit
// checks its number and rewrites the tile either way.
ConvertSettingsRecord ConvertSettings;
int WidthPicked = -1;
int RasterizeWidthMode = 3;
int TextAsShx = 1;
int KeepVectors = 1;

namespace settingstiles {

void Enable(host::DialogId dialog, const char *key, bool on) {
  ads_mode_tile(dialog, key, on ? host::MODE_ENABLE : host::MODE_DISABLE);
}

void Set(host::DialogId dialog, const char *key, const std::string &value) {
  ads_set_tile(dialog, key, value.c_str());
}

void SetFlag(host::DialogId dialog, const char *key, int on) { Set(dialog, key, on != 0 ? "1" : "0"); }

// A raster layer must be current when this is called. The copy stops at the smaller of the two
// table sizes.
void LoadPenWorkTable() {
  const RastLayerState &state = *RastLayerTable.current;
  for (int i = 0; i < PenTableSize && i < kPenCount; ++i)
    PenWorkTable[i] = {state.penTable[i].pen, state.penTable[i].width};
}

void StorePenWorkTable() {
  RastLayerState &state = *RastLayerTable.current;
  for (int i = 0; i < PenTableSize && i < kPenCount; ++i)
    state.penTable[i] = {PenWorkTable[i].pen, PenWorkTable[i].width};
}

void BindPenSizes(host::DialogId dialog, int clientData) {
  ads_client_data_tile(dialog, "size_table", clientData);
  ads_action_tile(dialog, "size_table", PenSizeDialog);
}

void EditFixedWidth(const host::CallbackPacket &packet, double *width) {
  const double typed = ParseDialogNumber(packet.value.c_str());
  // Zero means refused: with 2.5 stored, typing 0 raises the alert and the tile shows 2.500 again.
  if (typed != 0.0) {
    *width = typed;
  } else {
    AlertBox(DlgPromptText(14));
  }
  Set(packet.dialog, packet.key.c_str(), FormatText("%.3f", *width));
}

} // namespace settingstiles
