// The raster-to-vector conversion settings and the settings dialogs of both
// conversions: "rasterconvert", "rastersmooth" and "edgeconvert" over the
// conversion settings, and "rasterize" over the vector-to-raster width
// choice. A dialog may close asking for a pick on the raster; the caller
// does it and opens the dialog again, which keeps what was edited so far.
#pragma once

#include "korvane/geometry.h"

// Reference angles and alignment entries: at most this many points each,
// two per picked line (a position, then angle in radians and distance in
// pixels).
inline constexpr int kConvertListSize = 20;

struct ConvertSettingsRecord {
  int method = 0;       // 0 line conversion, 1 contours
  int rectifyMode = 0;  // 0 orthogonal, 1 none, 2 reference angles
  int linear = 0;
  int alignment = 0;
  int arrowheads = 0;
  int linestyle = 0;
  int splineOutput = 0; // 0 polylines, 1 splines
  int keepRaster = 1;
  int smoothing = 2;    // the dialogs show 10 minus it, 1 to 9
  int widthMode = 2;    // 0 box, 1 table, 2 average, 3 fixed, 4 pick
  int byWidth = 0;
  double elevation = 0.0;
  int referenceCount = 0;
  G_POINT referenceAngles[kConvertListSize] = {};
  int alignmentCount = 0;
  G_POINT alignmentEntries[kConvertListSize] = {};
};

// Lives for the process; the gap value is ConvertOptionValue (layerstate.h).
extern ConvertSettingsRecord ConvertSettings;

// 0 after a "box" or "pick" exit of either dialog (they then open with the
// fixed width mode), -1 after "table" or "average" was chosen.
extern int WidthPicked;
// Width mode of vector-to-raster conversion: 1 pen table, 3 fixed.
extern int RasterizeWidthMode;
// Text drawn with its shape font when burnt.
extern int TextAsShx;
// Entities kept after they were burnt; the configuration file sets its
// start value too.
extern int KeepVectors;

// Dialog statuses.
inline constexpr int kSettingsCancel = 0;
inline constexpr int kSettingsOk = 1;
inline constexpr int kSettingsWidthByBox = 16;
inline constexpr int kSettingsReferenceAngles = 32;
inline constexpr int kSettingsWidthByPick = 48;
inline constexpr int kSettingsGapByPick = 80;

// Passes of the conversion dialog.
inline constexpr int kSettingsFirstPass = 0;
inline constexpr int kSettingsAfterGap = 1;
inline constexpr int kSettingsAfterPick = 2;

// kind 0 "rasterconvert", 1 "rastersmooth", 2 "edgeconvert" (any other: 0 at
// once). fixedWidth (drawing units) is read and handed back by kind 1 only.
// The answer is one of the statuses above; only OK writes the settings back.
int ConvertSettingsDialog(int kind, double *fixedWidth, int pass);
// "rasterize": 0, 1, 16 or 48; fixedWidth (drawing units) handed back
// whatever the status; OK stores KeepVectors, RasterizeWidthMode, TextAsShx
// and the current raster's pen table.
int RasterizeDialog(double *fixedWidth);
