// The module's DCL file "brel.dcl" and its small dialogs: element elevation
// ("cinfo") and the pen-size table ("pensize_table"), run in the host's DCL
// runtime. Every value shown is formatted into a bounded text first.
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/app/facade.h"
#include "host/app/session.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/textcommands.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"

PenTableEntry PenWorkTable[PenTableSize];
PenTableEntry PenEditTable[PenTableSize];
double DefaultWidth = 0.0;
int PenListSelection = -1;
double CinfoBaseElevation = 0.0;
double CinfoInterval = 0.0;

namespace {

constexpr const char *DclFileName = "brel.dcl";
constexpr double MillimetresPerInch = 25.4;

host::DialogRuntime *Runtime() {
  host::Session *session = host::facadeSession();
  return session != nullptr ? &session->dialogs() : nullptr;
}

std::string Fixed(const char *format, double value) { return FormatText(format, value); }

bool InchUnits() { return RastLayerTable.current != nullptr && RastLayerTable.current->units == 1; }

double DisplayWidth(double inches) { return InchUnits() ? inches : inches * MillimetresPerInch; }

// The list row of pen entry i.
std::string PenRowText(int i) {
  const PenTableEntry &e = PenEditTable[i];
  const double width = DisplayWidth(e.width);
  if (e.pen >= 1 && e.pen <= 7) return FormatText(DlgPromptText(22 + e.pen), i + 1, width);
  return FormatText(DlgPromptText(54), i + 1, e.pen, width);
}

void ReplacePenRow(host::DialogRuntime &rt, host::DialogId dialog, int row) {
  rt.startList(dialog, "width_select", host::LIST_CHANGE, row);
  rt.addList(PenRowText(row));
  rt.endList();
}

} // namespace

int LoadDclFile() {
  CachedDialogFlags = 0;
  host::DialogRuntime *rt = Runtime();
  char path[4096];
  int id = 0;
  if (rt == nullptr || acedFindFile(DclFileName, path, sizeof path) != host::RTNORM ||
      rt->loadDialog(path, id) != host::RTNORM) {
    acdbFail((std::string(DlgPromptText(0)) + DclFileName).c_str());
    return 0;
  }
  DclFileId = id;
  CachedDialogFlags = DialogUsageFlags();
  return 1;
}

int OpenModuleDialog(const char *name, host::DialogId &dialog) {
  host::DialogRuntime *rt = Runtime();
  if (rt == nullptr || rt->newDialog(name, DclFileId, nullptr, dialog) != host::RTNORM) {
    acdbFail((std::string(DlgPromptText(1)) + "\"" + name + "\"\n").c_str());
    return 0;
  }
  rt->actionTile(dialog, "accept", [rt](const host::CallbackPacket &p) { rt->doneDialog(p.dialog, 1); });
  rt->actionTile(dialog, "cancel", [rt](const host::CallbackPacket &p) { rt->doneDialog(p.dialog, 0); });
  return 1;
}

int CinfoDialog() {
  host::DialogId dialog = 0;
  if (OpenModuleDialog("cinfo", dialog) == 0) return 0;
  host::DialogRuntime &rt = *Runtime();
  double base = CinfoBaseElevation;
  double interval = CinfoInterval;
  rt.setTile(dialog, "b_elev", Fixed("%.2f", base));
  rt.setTile(dialog, "c_int", Fixed("%.2f", interval));
  auto edit = [&rt](double &value) {
    return [&rt, &value](const host::CallbackPacket &p) {
      if (p.value.empty()) return;
      value = std::atof(p.value.c_str());
      rt.setTile(p.dialog, p.key, Fixed("%.2f", value));
    };
  };
  rt.actionTile(dialog, "b_elev", edit(base));
  rt.actionTile(dialog, "c_int", edit(interval));
  int status = 0;
  rt.startDialog(dialog, status);
  if (status == 1) {
    CinfoBaseElevation = base;
    CinfoInterval = interval;
  }
  return status == 1 ? 1 : 0;
}

void PenSizeDialog(const host::CallbackPacket &packet) {
  host::DialogId dialog = 0;
  if (OpenModuleDialog("pensize_table", dialog) == 0) return;
  host::DialogRuntime &rt = *Runtime();
  if (packet.clientData == 0) rt.modeTile(dialog, "default_width", host::MODE_DISABLE);
  double defaultWidth = DefaultWidth;
  rt.setTile(dialog, "default_width", Fixed("%.3f", defaultWidth));
  rt.setTile(dialog, "width_guide", DlgPromptText(InchUnits() ? 21 : 22));
  rt.startList(dialog, "width_select", host::LIST_NEW);
  for (int i = 0; i < PenTableSize; ++i) {
    PenEditTable[i] = PenWorkTable[i];
    rt.addList(PenRowText(i));
  }
  rt.endList();
  PenListSelection = -1;

  auto showSelected = [&rt](host::DialogId d) {
    const PenTableEntry &e = PenEditTable[PenListSelection];
    rt.setTile(d, "p_width", Fixed("%.3f", DisplayWidth(e.width)));
    rt.setTile(d, "color_number", FormatText("%d", e.pen));
    FillImageTile(d, "show_image_color", e.pen, 1);
  };
  rt.actionTile(dialog, "width_select", [&](const host::CallbackPacket &p) {
    if (p.value.empty()) return;
    const int row = std::atoi(p.value.c_str());
    if (row < 0 || row >= PenTableSize) return;
    PenListSelection = row;
    showSelected(p.dialog);
  });
  rt.actionTile(dialog, "color_number", [&](const host::CallbackPacket &p) {
    if (p.value.empty() || PenListSelection < 0) return;
    PenTableEntry &e = PenEditTable[PenListSelection];
    const int pen = std::atoi(p.value.c_str());
    if (pen < 1 || pen > 255) {
      AlertBox(DlgPromptText(14));
      rt.setTile(p.dialog, p.key, FormatText("%d", e.pen));
      return;
    }
    rt.setTile(p.dialog, p.key, FormatText("%d", pen));
    e.pen = pen;
    FillImageTile(p.dialog, "show_image_color", pen, 1);
    ReplacePenRow(rt, p.dialog, PenListSelection);
  });
  rt.actionTile(dialog, "p_width", [&](const host::CallbackPacket &p) {
    if (p.value.empty() || PenListSelection < 0) return;
    PenTableEntry &e = PenEditTable[PenListSelection];
    const double width = ParseDialogNumber(p.value.c_str());
    if (width == 0.0) {
      AlertBox(DlgPromptText(14));
      rt.setTile(p.dialog, p.key, Fixed("%.3f", DisplayWidth(e.width)));
      return;
    }
    rt.setTile(p.dialog, p.key, Fixed("%.3f", width));
    e.width = InchUnits() ? width : width / MillimetresPerInch;
    ReplacePenRow(rt, p.dialog, PenListSelection);
  });
  rt.actionTile(dialog, "default_width", [&](const host::CallbackPacket &p) {
    if (p.value.empty()) return;
    defaultWidth = ParseDialogNumber(p.value.c_str());
    rt.setTile(p.dialog, p.key, Fixed("%.3f", defaultWidth));
  });
  int status = 0;
  rt.startDialog(dialog, status);
  if (status == 1) {
    for (int i = 0; i < PenTableSize; ++i) PenWorkTable[i] = PenEditTable[i];
    DefaultWidth = defaultWidth;
  }
}

int TextTrainDialog(std::string *characters, int *orientation) {
  return doTextTrainDialog(DclFileId, characters, orientation);
}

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
  host::DialogRuntime *rt = Runtime();
  if (rt == nullptr) return;
  int width = 0, height = 0;
  rt->dimxTile(dialog, key, width);
  rt->dimyTile(dialog, key, height);
  if (rt->startImage(dialog, key) != host::RTNORM) return;
  rt->fillImage(0, 0, width, height, colour);
  if (framed != 0 && width > 0 && height > 0) {
    constexpr int FrameColour = 7;
    rt->vectorImage(0, 0, width - 1, 0, FrameColour);
    rt->vectorImage(width - 1, 0, width - 1, height - 1, FrameColour);
    rt->vectorImage(width - 1, height - 1, 0, height - 1, FrameColour);
    rt->vectorImage(0, height - 1, 0, 0, FrameColour);
  }
  rt->endImage();
}
