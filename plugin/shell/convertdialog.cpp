// The conversion settings dialog in its three forms: "rasterconvert"
// (GCONVRT), "rastersmooth" (GSMOOTH) and "edgeconvert" (GECONVRT). It edits
// a working copy that survives a close for a pick on the raster, so the
// user's edits are there when it opens again; OK writes the copy back.
#include <cstdlib>
#include <string>

#include "host/app/facadeui.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/settingsdialogs.h"
#include "plugin/shell/settingstiles.h"

using namespace settingstiles;

namespace {

// Shows the conversion settings and carries the user's edits through one file-level working copy.
// ConvertSettingsDialog fills that copy on the first pass, binds the tiles that suit the form, and
// runs the dialog until a callback or button ends it. Callbacks change the copy rather than the
// live settings, apart from the reference list and WidthPicked, which change at once. A pick ends
// the dialog with its own status, and a later call with another pass value shows the same copy
// again, so a first pass must come before any other. Only the OK status reaches writeBack.
enum Kind { kConvert = 0, kSmooth = 1, kEdges = 2 };
enum WidthMode { kBox = 0, kTable = 1, kAverage = 2, kFixed = 3, kPick = 4 };
constexpr const char *kDialogNames[] = {"rasterconvert", "rastersmooth", "edgeconvert"};
constexpr int kLowestIndex = 1, kHighestIndex = 9;

// The working copy: the settings without their lists, the smoothing shown
// as its index (10 minus the setting), the gap value and the fixed width.
struct Working {
  // Both list counts are zeroed on the first pass, and writeBack copies single fields, so the live
  // lists are never overwritten from here.
  ConvertSettingsRecord settings;
  // Runs opposite to the stored smoothing: index 8 is smoothing 2, and index 9 is smoothing 1.
  int index = 8;
  // Whole pixels; the gapjump tile shows it converted to drawing units.
  int gap = 0;
  double fixedWidth = 0.0;
  int kind = kConvert;
};
// At namespace scope because the tile callbacks capture nothing and because it must outlive each
// call. All three forms share it.
Working work;

bool fixedLike(int mode) { return mode == kBox || mode == kFixed || mode == kPick; }

// Average mode turns both tiles off, since it is neither kTable nor fixed-like.
void widthTiles(host::DialogId d) {
  Enable(d, "size_table", work.settings.widthMode == kTable);
  Enable(d, "user_option", fixedLike(work.settings.widthMode));
}

void methodTiles(host::DialogId d) {
  const bool contour = work.settings.method == 1;
  SetFlag(d, contour ? "contour" : "cad", 1);
  Enable(d, "rectify_box", !contour);
  Enable(d, "advanced", !contour);
  Enable(d, "contour_settings", contour);
  Enable(d, "polyline_spline_smooth", contour);
  Enable(d, "smoothSettings", contour);
}

// A choice of method after the dialog opened. The contour tiles go on and
// off with their box, as they do when the dialog opens.
void chooseMethod(host::DialogId d, int method) {
  // Method 0 is the "cad" tile and 1 the "contour" tile.
  work.settings.method = method;
  Enable(d, "rectify_box", method == 0);
  Enable(d, "contour_settings", method == 1);
  Enable(d, "polyline_spline_smooth", method == 1);
  Enable(d, "smoothSettings", method == 1);
  if (work.kind == kConvert) Enable(d, "advanced", method == 0);
  if (work.kind == kSmooth) widthTiles(d);
}

// Mode 2 closes the dialog so that reference angles can be given; modes 0 and 1 stay in it.
void chooseRectify(const host::CallbackPacket &p, int mode) {
  work.settings.rectifyMode = mode;
  // The list goes at once, whatever the dialog ends with.
  ConvertSettings.referenceCount = 0;
  if (mode == 2) {
    ads_done_dialog(p.dialog, kSettingsReferenceAngles);
    return;
  }
  Enable(p.dialog, "reference", false);
}

void showIndex(host::DialogId d, int index) {
  const std::string text = FormatText("%d", index);
  Set(d, "smooth_indx", text);
  Set(d, "sliderNumElements", text);
}

int clampIndex(int index) { return index < kLowestIndex ? kLowestIndex : index > kHighestIndex ? kHighestIndex : index; }

void bindRectify(host::DialogId d) {
  static const char *const keys[] = {"ortho", "none", "ref"};
  // A mode outside 0..2 would index past keys, so it is shown as "ortho"; the stored mode stays as
  // it was until a tile is chosen.
  SetFlag(d, keys[work.settings.rectifyMode >= 0 && work.settings.rectifyMode <= 2 ? work.settings.rectifyMode : 0], 1);
  ads_action_tile(d, "ortho", [](const host::CallbackPacket &p) { chooseRectify(p, 0); });
  ads_action_tile(d, "none", [](const host::CallbackPacket &p) { chooseRectify(p, 1); });
  ads_action_tile(d, "ref", [](const host::CallbackPacket &p) { chooseRectify(p, 2); });
}

void bindLineOptions(host::DialogId d) {
  ConvertSettingsRecord &s = work.settings;
  SetFlag(d, "by_width", s.byWidth);
  Enable(d, "size_table", s.byWidth != 0);
  Enable(d, "line_widths", true);
  ads_action_tile(d, "by_width", [](const host::CallbackPacket &p) {
    work.settings.byWidth = p.value != "0" ? 1 : 0;
    Enable(p.dialog, "size_table", work.settings.byWidth != 0);
  });
  BindPenSizes(d, 0);
  SetFlag(d, "arrowheads", s.arrowheads);
  SetFlag(d, "linestyle", s.linestyle);
  SetFlag(d, "linear", s.linear);
  ads_action_tile(d, "arrowheads", [](const host::CallbackPacket &p) {
    // Flips the stored value instead of reading the tile, then sets the tile from it so the two
    // agree.
    work.settings.arrowheads = work.settings.arrowheads != 0 ? 0 : 1;
    SetFlag(p.dialog, "arrowheads", work.settings.arrowheads);
  });
  ads_action_tile(d, "linestyle", [](const host::CallbackPacket &p) {
    work.settings.linestyle = work.settings.linestyle != 0 ? 0 : 1;
    SetFlag(p.dialog, "linestyle", work.settings.linestyle);
  });
  ads_action_tile(d, "linear", [](const host::CallbackPacket &p) { work.settings.linear = p.value == "1" ? 1 : 0; });
  Set(d, "gapjump", FormatText("%0.3f", PixelLengthToUcs(work.gap)));
  ads_action_tile(d, "gapjump", [](const host::CallbackPacket &p) {
    const double typed = std::atof(p.value.c_str());
    // The cast drops the fraction: a length that converts to 3.7 pixels is kept as 3. The tile
    // still echoes the typed length, so a reopened dialog can show a slightly smaller one.
    work.gap = static_cast<int>(UcsLengthToPixel(typed));
    Set(p.dialog, "gapjump", FormatText("%0.3f", typed));
  });
  ads_action_tile(d, "gappick", [](const host::CallbackPacket &p) { ads_done_dialog(p.dialog, kSettingsGapByPick); });
}

void chooseWidth(host::DialogId d, int mode) {
  work.settings.widthMode = mode;
  widthTiles(d);
}

void bindWidths(host::DialogId d) {
  Set(d, "line_widths", "1");
  const int mode = work.settings.widthMode;
  // Box, pick and fixed all light the "fixed" tile, because each ends in a single width.
  SetFlag(d, mode == kTable ? "table" : mode == kAverage ? "average" : "fixed", 1);
  widthTiles(d);
  ads_action_tile(d, "box", [](const host::CallbackPacket &p) {
    work.settings.widthMode = kBox;
    // Zero outlasts this dialog: the next first pass sees it and starts in fixed mode. Table and
    // average set -1 to prevent that.
    WidthPicked = 0;
    ads_done_dialog(p.dialog, kSettingsWidthByBox);
  });
  ads_action_tile(d, "pick", [](const host::CallbackPacket &p) {
    work.settings.widthMode = kPick;
    WidthPicked = 0;
    ads_done_dialog(p.dialog, kSettingsWidthByPick);
  });
  ads_action_tile(d, "table", [](const host::CallbackPacket &p) {
    WidthPicked = -1;
    chooseWidth(p.dialog, kTable);
  });
  ads_action_tile(d, "average", [](const host::CallbackPacket &p) {
    WidthPicked = -1;
    chooseWidth(p.dialog, kAverage);
  });
  ads_action_tile(d, "fixed", [](const host::CallbackPacket &p) { chooseWidth(p.dialog, kFixed); });
  Set(d, "fwidth", FormatText("%.3f", work.fixedWidth));
  ads_action_tile(d, "fwidth", [](const host::CallbackPacket &p) {
    EditFixedWidth(p, &work.fixedWidth);
    // Editing the width also selects fixed mode, whichever mode was set before.
    work.settings.widthMode = kFixed;
    Enable(p.dialog, "size_table", false);
  });
  BindPenSizes(d, 0);
}

void bindCurves(host::DialogId d) {
  SetFlag(d, work.settings.splineOutput != 0 ? "spline" : "polyline", 1);
  ads_action_tile(d, "polyline", [](const host::CallbackPacket &p) {
    SetFlag(p.dialog, "polyline", 1);
    work.settings.splineOutput = 0;
  });
  ads_action_tile(d, "spline", [](const host::CallbackPacket &p) {
    SetFlag(p.dialog, "spline", 1);
    work.settings.splineOutput = 1;
  });
}

void bindSmoothing(host::DialogId d) {
  showIndex(d, work.index);
  ads_action_tile(d, "smooth_indx", [](const host::CallbackPacket &p) {
    const int typed = std::atoi(p.value.c_str());
    // Text that is not a number reads as 0 and is refused here too. The index then returns to the
    // live setting, not to the last unsaved edit.
    if (typed < kLowestIndex || typed > kHighestIndex) {
      AlertBox(DlgPromptText(14));
      work.index = 10 - ConvertSettings.smoothing;
    } else {
      work.index = typed;
    }
    showIndex(p.dialog, work.index);
  });
  // The slider's limits are the layout's: a value outside 1..9 is held to
  // them, so that the smoothing stored stays one the conversion knows.
  ads_action_tile(d, "sliderNumElements", [](const host::CallbackPacket &p) {
    const int value = clampIndex(std::atoi(p.value.c_str()));
    // A drag only moves the displayed number; the index is stored when the slider reports a
    // selection.
    if (p.reason == host::CBR_DRAG) {
      showIndex(p.dialog, value);
    } else if (p.reason == host::CBR_SELECT) {
      work.index = value;
      showIndex(p.dialog, value);
    }
  });
}

void bindOutput(host::DialogId d) {
  Set(d, "elevation", FormatText("%f", work.settings.elevation));
  ads_action_tile(d, "elevation", [](const host::CallbackPacket &p) {
    // Text without a leading number gives 0, and the tile is rewritten to show what was
    // understood.
    work.settings.elevation = std::atof(p.value.c_str());
    Set(p.dialog, "elevation", FormatText("%f", work.settings.elevation));
  });
  SetFlag(d, "save_raster", work.settings.keepRaster);
  ads_action_tile(d, "save_raster",
                  [](const host::CallbackPacket &p) { work.settings.keepRaster = p.value == "1" ? 1 : 0; });
}

void writeBack() {
  ConvertSettingsRecord &s = ConvertSettings;
  const ConvertSettingsRecord &w = work.settings;
  s.method = w.method;
  s.linear = w.linear;
  s.keepRaster = w.keepRaster;
  s.byWidth = w.byWidth;
  s.rectifyMode = w.rectifyMode;
  s.alignment = w.alignment;
  s.arrowheads = w.arrowheads;
  s.linestyle = w.linestyle;
  ConvertOptionValue = work.gap;
  s.splineOutput = w.splineOutput;
  // Undoes the first-pass conversion: index 7 is stored as smoothing 3.
  s.smoothing = 10 - work.index;
  s.widthMode = w.widthMode;
  s.elevation = w.elevation;
  // Pen sizes are loaded on the first pass and stored only here, so a cancel does not store them.
  StorePenWorkTable();
}

} // namespace

int ConvertSettingsDialog(int kind, double *fixedWidth, int pass) {
  // The kind indexes kDialogNames below, so it is checked before anything is touched.
  if (kind < kConvert || kind > kEdges) return kSettingsCancel;
  if (pass == kSettingsFirstPass) {
    work.settings = ConvertSettings;
    work.settings.referenceCount = work.settings.alignmentCount = 0;
    work.index = 10 - ConvertSettings.smoothing;
    LoadPenWorkTable();
    DefaultWidth = RastLayerTable.current->altLineWidth;
    if (WidthPicked == 0) work.settings.widthMode = kFixed;
  }
  // After a gap pick the value is read again from ConvertOptionValue; on other returns an unsaved
  // typed gap is kept.
  if (pass == kSettingsFirstPass || pass == kSettingsAfterGap) work.gap = ConvertOptionValue;
  // Reloaded on every pass, so the caller must hand back the value it received for an edit to
  // survive a pick.
  if (kind == kSmooth && fixedWidth != nullptr) work.fixedWidth = *fixedWidth;
  work.kind = kind;

  // Remains the result when the dialog cannot be opened.
  int status = kSettingsCancel;
  host::DialogId d = 0;
  if (OpenModuleDialog(kDialogNames[kind], d)) {
    methodTiles(d);
    ads_action_tile(d, "cad", [](const host::CallbackPacket &p) { chooseMethod(p.dialog, 0); });
    ads_action_tile(d, "contour", [](const host::CallbackPacket &p) { chooseMethod(p.dialog, 1); });
    bindRectify(d);
    if (kind == kConvert) bindLineOptions(d);
    if (kind == kSmooth) bindWidths(d);
    if (kind != kSmooth) bindCurves(d);
    bindSmoothing(d);
    bindOutput(d);
    ads_start_dialog(d, &status);
    if (status == kSettingsOk) writeBack();
  }
  // Handed back whatever the status, cancel included, unlike the settings that wait for OK.
  if (kind == kSmooth && fixedWidth != nullptr) *fixedWidth = work.fixedWidth;
  return status;
}
