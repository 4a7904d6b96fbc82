// The module's DCL file "brel.dcl" and its small dialogs: element elevation
// ("cinfo") and the pen-size table ("pensize_table"), run in the host's DCL
// runtime. Every value shown is formatted into a bounded text first.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/app/facade.h"
#include "host/app/facadeui.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/texttraindialog.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"

// Loads the dialog file and runs its dialogs, each on working copies that replace the stored
// values only when the dialog ends with status 1. LoadDclFile has to succeed first, since the
// dialogs open through the file id it stores. The pen dialog copies PenWorkTable into
// PenEditTable, lets its callbacks change entries there and copies the table back on acceptance.
// Pen widths are kept in inches and converted for display.
PenTableEntry PenWorkTable[PenTableSize];
PenTableEntry PenEditTable[PenTableSize];
double DefaultWidth = 0.0;
int PenListSelection = -1;
double CinfoBaseElevation = 0.0;
double CinfoInterval = 0.0;

namespace {

constexpr const char *DclFileName = "brel.dcl";
constexpr double MillimetresPerInch = 25.4;

std::string Fixed(const char *format, double value) { return FormatText(format, value); }

// Without a current raster the answer is false, so widths are shown in millimetres.
bool InchUnits() { return RastLayerTable.current != nullptr && RastLayerTable.current->units == 1; }

double DisplayWidth(double inches) { return InchUnits() ? inches : inches * MillimetresPerInch; }

// The list row of pen entry i.
std::string PenRowText(int i) {
  const PenTableEntry &e = PenEditTable[i];
  const double width = DisplayWidth(e.width);
  // Pens 1 to 7 each have their own catalogue text, 23 to 29, which takes the row number and
  // width. Other pens share text 54, which also takes the pen number, so the texts must keep
  // matching these arguments.
  if (e.pen >= 1 && e.pen <= 7) return FormatText(DlgPromptText(22 + e.pen), i + 1, width);
  return FormatText(DlgPromptText(54), i + 1, e.pen, width);
}

// Changes one row in place, so the rest of the list need not be rebuilt. The entry must be updated
// in PenEditTable first, as the text is made from it.
void ReplacePenRow(host::DialogId dialog, int row) {
  ads_start_list(dialog, "width_select", host::LIST_CHANGE, row);
  ads_add_list(PenRowText(row).c_str());
  ads_end_list();
}

void SetTile(host::DialogId dialog, const std::string &key, const std::string &value) {
  ads_set_tile(dialog, key.c_str(), value.c_str());
}

} // namespace

int LoadDclFile() {
  // Cleared before loading, so a failed load leaves no flags from an earlier one; DclFileId keeps
  // its old value in that case.
  CachedDialogFlags = 0;
  int id = 0;
  if (ads_load_dialog(DclFileName, &id) != host::RTNORM) {
    acdbFail((std::string(DlgPromptText(0)) + DclFileName).c_str());
    return 0;
  }
  DclFileId = id;
  CachedDialogFlags = DialogUsageFlags();
  return 1;
}

// Callers fill their tiles after this and then start the dialog. Accept ends it with status 1 and
// cancel with 0, which is how they tell whether to store the edits.
int OpenModuleDialog(const char *name, host::DialogId &dialog) {
  if (ads_new_dialog(name, DclFileId, nullptr, &dialog) != host::RTNORM) {
    acdbFail((std::string(DlgPromptText(1)) + "\"" + name + "\"\n").c_str());
    return 0;
  }
  ads_action_tile(dialog, "accept", [](const host::CallbackPacket &p) { ads_done_dialog(p.dialog, 1); });
  ads_action_tile(dialog, "cancel", [](const host::CallbackPacket &p) { ads_done_dialog(p.dialog, 0); });
  return 1;
}

int CinfoDialog() {
  host::DialogId dialog = 0;
  if (OpenModuleDialog("cinfo", dialog) == 0) return 0;
  double base = CinfoBaseElevation;
  double interval = CinfoInterval;
  SetTile(dialog, "b_elev", Fixed("%.2f", base));
  SetTile(dialog, "c_int", Fixed("%.2f", interval));
  // Makes a callback bound to one local variable by reference. That holds because the dialog runs
  // to its end inside this function. The tile shows two decimals while the variable keeps what was
  // typed: 12.346 is shown as 12.35. An emptied field changes nothing.
  auto edit = [](double &value) {
    return [&value](const host::CallbackPacket &p) {
      if (p.value.empty()) return;
      value = std::atof(p.value.c_str());
      SetTile(p.dialog, p.key, Fixed("%.2f", value));
    };
  };
  ads_action_tile(dialog, "b_elev", edit(base));
  ads_action_tile(dialog, "c_int", edit(interval));
  int status = 0;
  ads_start_dialog(dialog, &status);
  if (status == 1) {
    CinfoBaseElevation = base;
    CinfoInterval = interval;
  }
  return status == 1 ? 1 : 0;
}

void PenSizeDialog(const host::CallbackPacket &packet) {
  host::DialogId dialog = 0;
  if (OpenModuleDialog("pensize_table", dialog) == 0) return;
  // A client data value of 0 from the calling tile locks the default width.
  if (packet.clientData == 0) ads_mode_tile(dialog, "default_width", host::MODE_DISABLE);
  double defaultWidth = DefaultWidth;
  SetTile(dialog, "default_width", Fixed("%.3f", defaultWidth));
  SetTile(dialog, "width_guide", DlgPromptText(InchUnits() ? 21 : 22));
  ads_start_list(dialog, "width_select", host::LIST_NEW, 0);
  for (int i = 0; i < PenTableSize; ++i) {
    // Copied before the row text is made, since PenRowText reads the edit table.
    PenEditTable[i] = PenWorkTable[i];
    ads_add_list(PenRowText(i).c_str());
  }
  ads_end_list();
  // No row is chosen yet; until one is, the colour and width callbacks ignore input, and
  // showSelected may only run with a valid index.
  PenListSelection = -1;

  auto showSelected = [](host::DialogId d) {
    const PenTableEntry &e = PenEditTable[PenListSelection];
    SetTile(d, "p_width", Fixed("%.3f", DisplayWidth(e.width)));
    SetTile(d, "color_number", FormatText("%d", e.pen));
    FillImageTile(d, "show_image_color", e.pen, 1);
  };
  ads_action_tile(dialog, "width_select", [&](const host::CallbackPacket &p) {
    if (p.value.empty()) return;
    const int row = std::atoi(p.value.c_str());
    if (row < 0 || row >= PenTableSize) return;
    PenListSelection = row;
    showSelected(p.dialog);
  });
  ads_action_tile(dialog, "color_number", [&](const host::CallbackPacket &p) {
    if (p.value.empty() || PenListSelection < 0) return;
    PenTableEntry &e = PenEditTable[PenListSelection];
    const int pen = std::atoi(p.value.c_str());
    // A refused pen number puts the entry's current one back into the tile, so the display and the
    // table agree.
    if (pen < 1 || pen > 255) {
      AlertBox(DlgPromptText(14));
      SetTile(p.dialog, p.key, FormatText("%d", e.pen));
      return;
    }
    SetTile(p.dialog, p.key, FormatText("%d", pen));
    e.pen = pen;
    FillImageTile(p.dialog, "show_image_color", pen, 1);
    ReplacePenRow(p.dialog, PenListSelection);
  });
  ads_action_tile(dialog, "p_width", [&](const host::CallbackPacket &p) {
    if (p.value.empty() || PenListSelection < 0) return;
    PenTableEntry &e = PenEditTable[PenListSelection];
    const double width = ParseDialogNumber(p.value.c_str());
    // ParseDialogNumber gives 0 for unreadable text too, so this refuses both a typed zero and
    // anything that is not a plain number.
    if (width == 0.0) {
      AlertBox(DlgPromptText(14));
      SetTile(p.dialog, p.key, Fixed("%.3f", DisplayWidth(e.width)));
      return;
    }
    SetTile(p.dialog, p.key, Fixed("%.3f", width));
    // Reverses DisplayWidth: 25.4 typed in millimetres is stored as 1.
    e.width = InchUnits() ? width : width / MillimetresPerInch;
    ReplacePenRow(p.dialog, PenListSelection);
  });
  ads_action_tile(dialog, "default_width", [&](const host::CallbackPacket &p) {
    if (p.value.empty()) return;
    defaultWidth = ParseDialogNumber(p.value.c_str());
    SetTile(p.dialog, p.key, Fixed("%.3f", defaultWidth));
  });
  int status = 0;
  ads_start_dialog(dialog, &status);
  // On any other status the edits stay behind in PenEditTable, which is refilled at the next
  // opening.
  if (status == 1) {
    for (int i = 0; i < PenTableSize; ++i) PenWorkTable[i] = PenEditTable[i];
    DefaultWidth = defaultWidth;
  }
}

int TextTrainDialog(int *ok, int *orientCount, std::int16_t **orientations, int *charCount, char ***chars) {
  return doTextTrainDialog(DclFileId, ok, orientCount, orientations, charCount, chars);
}

// Accepts digits with at most one dot. Signs, spaces, commas and exponents all give 0, so "-5" and
// "1e3" do as well.
double ParseDialogNumber(const char *text) {
  if (text == nullptr) return 0.0;
  int dots = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c == '.') {
      if (++dots > 1) return 0.0;
    } else if (*c < '0' || *c > '9') {
      return 0.0;
    }
  }
  return std::atof(text);
}

void FillImageTile(host::DialogId dialog, const char *key, int colour, int framed) {
  int width = 0, height = 0;
  ads_dimensions_tile(dialog, key, &width, &height);
  // If the image cannot be started, the function leaves without ads_end_image, which belongs only
  // to a successful start.
  if (ads_start_image(dialog, key) != host::RTNORM) return;
  ads_fill_image(0, 0, width, height, colour);
  // The frame follows the fill, which would otherwise cover it. It runs along the last pixels
  // inside the tile, width - 1 and height - 1, so an empty tile gets none.
  if (framed != 0 && width > 0 && height > 0) {
    constexpr int FrameColour = 7;
    ads_vector_image(0, 0, width - 1, 0, FrameColour);
    ads_vector_image(width - 1, 0, width - 1, height - 1, FrameColour);
    ads_vector_image(width - 1, height - 1, 0, height - 1, FrameColour);
    ads_vector_image(0, height - 1, 0, 0, FrameColour);
  }
  ads_end_image();
}
