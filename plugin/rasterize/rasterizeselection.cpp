// The vector-to-raster driver: a selection of drawing entities burnt into
// the active raster (mode 0) or handed to the raster selection the caller
// opened (mode 2), with the line width settled first, the work counted for
// the progress meter, and the burnt entities kept or erased as asked.
//
// A burn that fails for any entity is taken back whole: the raster and the
// drawing stay as they were, so that a run that runs out of memory part way
// never leaves half a drawing burnt or entities erased.
#include "plugin/rasterize/rasterize.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/app/session.h"
#include "host/db/selection.h"
#include "host/input/editor.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/prologue.h"
#include "plugin/rasterize/entitywalk.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/entry.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/modulestate.h"
#include "plugin/shell/settingsdialogs.h"

int RasterizeBurnFlag = 0;
int ProgressTotal = 0, ProgressRemaining = 0, ProgressShown = 0;

namespace {

enum : int {
  kTextRunFailed = 22,
  kTextUnreadableSet = 46,
  kTextNothingSelected = 47,
  kTextFirstCorner = 95,
  kTextOtherCorner = 96,
  kTextYesNoKeywords = 134,
  kTextCommandActive = 173,
  kTextWidthPrompt = 310,
  kTextWidthByPensPrompt = 311,
  kTextWidthKeywords = 313,
  kTextBurning = 325,
  kTextEntitiesToBurn = 326,
  kTextBurnt = 327,
  kTextSelecting = 501,
  kTextKeepAfter = 662,
  kTextMeter = 1028,
  kTextKeepVectors = 1053,
  kTextRasterizeFailed = 1073,
};

constexpr int kModeBurn = 0;
constexpr int kWidthByPens = 1;
constexpr double kWidthMaximum = 10000.0;

// The run's selection; empty between runs.
host::SelectionSet RunSelection;

RastLayerState &state() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

host::Editor *editor() {
  host::Session *session = host::facadeSession();
  host::Document *doc = session ? session->documents().curDocument() : nullptr;
  return doc ? &doc->editor() : nullptr;
}

void nameOf(host::ObjectId id, long *out) {
  ads_name name = {0, 0};
  acdbGetAdsName(name, id);
  out[0] = name[0], out[1] = name[1];
}

// Empties the run's set on every way out of a run.
struct SelectionHold {
  ~SelectionHold() { RunSelection.clear(); }
};

// The selection: 1 taken (possibly empty), 0 cancelled or refused.
int selectEntities(bool all, bool *readable) {
  host::Editor *ed = editor();
  *readable = false;
  if (ed == nullptr) return 0;
  const int r = ed->ssGet(all ? "X" : "", nullptr, nullptr, nullptr, &RunSelection);
  if (all) {
    if (r == host::RTCAN) return 0;
    *readable = r == host::RTNORM;
    return 1;
  }
  if (r != host::RTNORM) return 0;
  *readable = true;
  return 1;
}

// Pixels of a measured raster line as a width in drawing units.
bool pickedWidth(double *width) {
  const RastLayerState &s = state();
  if (!PickLineWidth() || !(s.dpi > 0)) return false;
  *width = PickedLineWidth / s.dpi * s.unitsPerInch;
  return true;
}

// The width dialog until OK; false when cancelled.
bool widthByDialog(double *width) {
  RastLayerState &s = state();
  if (s.lineWidthFromPens == 1) RasterizeWidthMode = kWidthByPens;
  for (;;) {
    const int r = RasterizeDialog(width);
    if (r == kSettingsCancel) return false;
    if (r == kSettingsWidthByBox) {
      ads_point a{}, b{};
      acedInitGet(7, nullptr);
      acutPrintf("\n");
      if (acedGetPoint(nullptr, PromptText(kTextFirstCorner), a) != host::RTNORM) return false;
      acedInitGet(7, nullptr);
      acutPrintf("\n");
      if (acedGetCorner(a, PromptText(kTextOtherCorner), b) != host::RTNORM) return false;
      const double dx = std::fabs(b[0] - a[0]), dy = std::fabs(b[1] - a[1]);
      *width = dy < dx ? dy : dx;
      continue;
    }
    if (r == kSettingsWidthByPick) {
      pickedWidth(width);
      continue;
    }
    s.lineWidthFromPens = RasterizeWidthMode == kWidthByPens ? 1 : 0;
    return true;
  }
}

// The width questions on the command line; false when cancelled.
bool widthByQuestions(double *width) {
  RastLayerState &s = state();
  const std::string prompt =
      s.lineWidthFromPens ? FormatText(PromptText(kTextWidthByPensPrompt), *width) : FormatText(PromptText(kTextWidthPrompt), *width);
  int status = 0;
  if (!AskRealOrMeasure(RasterizeWidthKeywordTable, PromptText(kTextWidthKeywords), prompt.c_str(), 0, kWidthMaximum,
                        width)) {
    LastInputStatus(&status);
    if (status == INPUT_CANCEL) return false;
    if (status == INPUT_NONE) status = s.lineWidthFromPens ? kWidthByPens : 3;
  }
  s.lineWidthFromPens = 0;
  if (status == kWidthByPens) {
    if (!EditPenWidths()) return false;
    s.lineWidthFromPens = 1;
  } else if (status == 4) {
    pickedWidth(width);
  }
  const std::string keep = std::string(PromptText(kTextKeepVectors)) + " " + PromptText(kTextKeepAfter);
  int value = 0;
  KeepVectors = AskKeyword(YesNoKeywordTable, PromptText(kTextYesNoKeywords), keep.c_str(), &value) && value == 1 ? 1 : 0;
  return true;
}

// Work units of the run, counted before anything is burnt.
void countWork() {
  ProgressTotal = ProgressRemaining = 0;
  for (host::ObjectId id : RunSelection.ids()) {
    ads_name name;
    nameOf(id, name);
    CountRasterizeWork(name);
  }
  if (ProgressTotal == 0) ProgressTotal = 1;
  PrintText(" %d %s\n", ProgressTotal, PromptText(kTextEntitiesToBurn));
  ProgressRemaining = ProgressTotal;
  ProgressShown = 0;
  acedSetStatusBarProgressMeter(PromptText(kTextMeter), 0, 100);
}

// What the walk did with one selected entity, settled when the run ends.
struct Outcome {
  host::ObjectId id;
  int result;
};

void settle(const std::vector<Outcome> &outcomes, int mode, bool takenBack) {
  for (const Outcome &o : outcomes) {
    ads_name name;
    nameOf(o.id, name);
    if (o.result == kWalkExploded) {
      // The explosion erased it: back it comes unless a kept burn erases.
      if (takenBack || mode != kModeBurn || KeepVectors == 1) acdbEntDel(name);
    } else if ((o.result == 0 || o.result == kWalkEndOfList) && !takenBack && mode == kModeBurn && KeepVectors == 0) {
      acdbEntDel(name);
    }
  }
}

int runSelection(int mode) {
  RastLayerState &s = state();
  double width = mode == kModeBurn ? s.lineWidth : s.altLineWidth;
  acedRetVoid();
  if (s.failed || !RasterIsActive(RastLayerTable.current)) return 0;
  SelectionHold hold;
  const bool all = RasterizeBurnFlag == 1;
  RasterizeBurnFlag = 0;
  bool readable = false;
  if (!selectEntities(all, &readable)) return 0;
  if (!readable) {
    int active = 0;
    if (mode != kModeBurn && GetSysvarInt(PromptText(kTextCommandActive), &active) == host::RTNORM && active == 4)
      return 1;
    PromptLine(PromptText(kTextUnreadableSet));
    return 0;
  }
  if (RunSelection.length() == 0) {
    if (mode == kModeBurn) PromptLine(PromptText(kTextNothingSelected));
    return 0;
  }
  if (mode == kModeBurn) {
    CachedDialogFlags = DialogUsageFlags();
    const bool dialog = AcadMajorVersion > 11 && (CachedDialogFlags & 1) != 0;
    if (!(dialog ? widthByDialog(&width) : widthByQuestions(&width))) return 0;
  }
  s.rasterizeWidth = RasterizePixelWidth(width);
  std::vector<Outcome> outcomes;
  outcomes.reserve(RunSelection.length());

  acutPrintf("\n");
  PrintText(PromptText(mode == kModeBurn ? kTextBurning : kTextSelecting));
  countWork();
  if (mode == kModeBurn) {
    int32_t colour = 1;
    if (RasterEdit(REDIT_BEGIN_RASTERIZE, &colour) != 0) {
      acedRestoreStatusBar();
      ShowMessage(PromptText(kTextRunFailed));
      return 1;
    }
  }
  bool failed = false;
  try {
    for (host::ObjectId id : RunSelection.ids()) {
      ads_name name;
      nameOf(id, name);
      (mode == kModeBurn ? s.lineWidth : s.altLineWidth) = width;
      const int result = RasterizeEntity(name, nullptr, mode == kModeBurn ? 1 : 0, 0, "", 1);
      if (result == 2) failed = true;
      outcomes.push_back({id, result});
    }
  } catch (...) {
    // The exception goes on to the command; the raster and the drawing are
    // put back first.
    if (mode == kModeBurn && ReditEndRasterize() == 0) RasterEdit(REDIT_UNDO, nullptr);
    settle(outcomes, mode, true);
    throw;
  }
  acedRestoreStatusBar();
  PrintText("\r%s%d", PromptText(kTextBurnt), 100);
  bool takenBack = failed && mode == kModeBurn;
  if (mode == kModeBurn) {
    s.lineWidth = width;
    acedGraphScr();
    const int32_t end = ReditEndRasterize();
    if (end != 0) {
      // The engine kept the picture as it was: nothing was burnt.
      ReportError(end);
      failed = takenBack = true;
    } else if (takenBack) {
      RasterEdit(REDIT_UNDO, nullptr);
    }
  } else {
    s.altLineWidth = width;
  }
  settle(outcomes, mode, takenBack);
  if (failed) ShowMessage(PromptText(kTextRunFailed));
  return 1;
}

} // namespace

int InRasterizeSelection(const ads_name entity) {
  host::ObjectId id;
  return acdbGetObjectId(id, entity) == host::Es::Ok && RunSelection.contains(id) ? 1 : 0;
}

void UpdateRasterizeProgress() {
  if (ProgressTotal <= 0) return;
  int percent = static_cast<int>((static_cast<int64_t>(ProgressTotal) - ProgressRemaining) * 100 / ProgressTotal);
  if (percent == ProgressShown) return;
  if (percent > 100) percent = 100;
  ProgressShown = percent;
  SetProgressMeterPos(percent);
}

int RasterizeSelection(int mode) { return runSelection(mode); }

int GRASTER() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  try {
    return RasterizeSelection(kModeBurn);
  } catch (...) {
    state().failed = 1;
    acedRestoreStatusBar();
    PrintTextMessage("Rasterization()", PromptText(kTextRunFailed));
    ShowMessage(PromptText(kTextRasterizeFailed));
    return 0;
  }
}
