// The transparent raster snaps and the automatic snap's switch. A snap asks
// its picks itself, has the engine move each onto the raster, combines them
// (midpoint, centre, arc middle) and types the result into the prompt that
// was waiting when the command was typed. The aperture box is shown while a
// snap asks its picks, and the user's setting comes back afterwards.
#include "plugin/commands/rastersnap.h"

#include <algorithm>
#include <cstdlib>

#include "engine/rasteredit.h"
#include "geomkit/geocircle.h"
#include "geomkit/geopoint.h"
#include "host/app/facade.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/commandline.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/pointfilter.h"
#include "plugin/commands/prologue.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

constexpr int kTextNotFound = 812;
constexpr int kTextAutoSnap = 1020;
constexpr int kTextBadNumber = 44;
constexpr int kTextApertureVar = 667;
constexpr double kMinAperture = 10.0;

// The raster auto-snap flag: 0 at load, switched by GAUTOSNAP.
int AutoSnapFlag = 0;

// Picks of one transparent snap, the last pick at index 0.
double PickBuffer[3][2];

struct SnapKind {
  int mode;        // the command's RasterSnapMode
  int picks;       // points the user gives
  int engineMode;  // REDIT_SNAP_MODE sent
  int prompts[3];  // catalogue texts of the picks (0: none)
};

constexpr SnapKind SnapKinds[] = {
    {0, 1, 0, {0, 0, 0}},          {1, 1, 1, {823, 0, 0}},       {2, 1, 2, {824, 0, 0}},
    {4, 1, 4, {825, 0, 0}},        {8, 1, 8, {832, 0, 0}},       {16, 2, 7, {828, 814, 0}},
    {64, 3, 4, {830, 818, 819}},   {512, 3, 7, {829, 821, 822}},
};

const SnapKind *kindOf(int mode) {
  for (const SnapKind &k : SnapKinds)
    if (k.mode == mode) return &k;
  return nullptr;
}

double realVariable(const char *name, double fallback) {
  resbuf v{};
  if (acedGetVar(name, &v) != host::RTNORM) return fallback;
  switch (v.restype) {
  case host::RTREAL: return v.resval.rreal;
  case host::RTSHORT: return v.resval.rint;
  case host::RTLONG: return static_cast<double>(v.resval.rlong);
  case host::RTSTR: std::free(v.resval.rstring); return fallback;
  default: return fallback;
  }
}

// The engine's snap of a pixel point; 1 with the point moved onto what it
// found.
int SnapPixel(double pixel[2], int engineMode, double aperture) {
  reditSnap record{};
  *REDIT_SNAP_SOURCE(&record) = {pixel[0], pixel[1]};
  REDIT_SNAP_MODE(&record) = engineMode;
  REDIT_SNAP_APERTURE(&record) = aperture;
  REDIT_SNAP_TOLERANCE(&record) = 0.0;
  if (RasterEdit(REDIT_SNAP, &record) != 0 || REDIT_SNAP_TYPE(&record) == 0) return 0;
  pixel[0] += REDIT_SNAP_RESULT(&record)->x;
  pixel[1] += REDIT_SNAP_RESULT(&record)->y;
  return 1;
}

// The picks of one snap into PickBuffer: one failed snap is forgiven per
// snap; a pick the user does not give ends the snap.
int GatherPicks(const SnapKind &kind, double aperture) {
  bool forgiven = false;
  for (int k = 1; k <= kind.picks;) {
    const int text = kind.prompts[k - 1];
    ads_point p{};
    acedInitGet(0, nullptr);
    if (acedGetPoint(nullptr, text != 0 ? PromptText(text) : "", p) != host::RTNORM) return 0;
    double pixel[2] = {p[0], p[1]};
    UcsToPixel(pixel);
    if (SnapPixel(pixel, kind.engineMode, aperture)) {
      std::copy_n(pixel, 2, PickBuffer[kind.picks - k]);
      ++k;
      continue;
    }
    if (forgiven) return 0;
    forgiven = true;
    acedPrompt(PromptText(kTextNotFound));
  }
  return 1;
}

// The snap's answer in pixels from the picks; 0 when the picks make none.
int CombinePicks(int mode, double result[2]) {
  const geoPoint a{PickBuffer[0][0], PickBuffer[0][1]}, b{PickBuffer[1][0], PickBuffer[1][1]},
      c{PickBuffer[2][0], PickBuffer[2][1]};
  geoPoint out{PickBuffer[0][0], PickBuffer[0][1]};
  if (mode == 16) {
    geoMidpoint(&a, &b, &out);
  } else if (mode == 64) {
    geoCircle circle;
    if (!geoCircleThrough3Points(&a, &b, &c, &circle)) return 0;
    out = {circle.cx, circle.cy};
  } else if (mode == 512) {
    geoArc arc;
    if (!geoArcThrough3Points(&a, &b, &c, &arc)) return 0;
    geoArcMidpoint(&arc, &out);
  }
  result[0] = out.x;
  result[1] = out.y;
  return 1;
}

} // namespace

ApertureBoxShown::ApertureBoxShown() {
  int value = 0;
  if (GetSysvarInt("APBOX", &value) != host::RTNORM) return;
  saved_ = value;
  setTo(1);
}

ApertureBoxShown::~ApertureBoxShown() {
  if (saved_ >= 0) setTo(saved_);
}

void ApertureBoxShown::setTo(int value) {
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = static_cast<short>(value);
  acedSetVar("APBOX", &v);
}

double RasterSnapAperture() {
  int box = 0;
  GetSysvarInt(PromptText(kTextApertureVar), &box);
  const double view = realVariable("VIEWSIZE", 0.0);
  return std::max(UcsLengthToPixel(view * box / 1024.0), kMinAperture);
}

void RasterSnap(int mode) {
  if (mode == 32 || mode == 128) {
    acedPrompt("Perpendicular Raster Snaps are not fully implemented.");
    return;
  }
  if (mode == 256) {
    acedPrompt("Tangent Raster Snap not yet fully implemented,");
    return;
  }
  const SnapKind *kind = kindOf(mode);
  if (kind == nullptr || !RasterIsActive(RastLayerTable.current)) return;
  const double aperture = RasterSnapAperture();
  const ApertureBoxShown box;
  if (!GatherPicks(*kind, aperture)) return;
  double result[2];
  if (!CombinePicks(mode, result)) return;
  PixelToUcs(result);
  SendCommandLine(FormatText("%f,%f", result[0], result[1]).c_str());
}

int RasterSnapFilterPoint(int osnapBit, const double point[2], double out[2]) {
  int engineMode;
  switch (osnapBit) {
  case 1: engineMode = 1; break;
  case 8: engineMode = 8; break;
  case 32: engineMode = 2; break;
  case 512: engineMode = 4; break;
  default: return 0;
  }
  // Called for every cursor point: no activation may be offered here.
  const RastLayerState *record = RastLayerTable.current;
  if (!RasterIsReady(record)) return 0;
  const double aperture = RasterSnapAperture();
  double pixel[2] = {point[0], point[1]};
  UcsToPixel(pixel);
  if (pixel[0] < 0 || pixel[1] < 0 || pixel[0] > record->pixelWidth || pixel[1] > record->pixelHeight) return 0;
  if (!SnapPixel(pixel, engineMode, aperture)) return 0;
  PixelToUcs(pixel);
  out[0] = pixel[0];
  out[1] = pixel[1];
  return 1;
}

int RasterSnapCommand(int mode) {
  SuspendPointFilter();
  RasterSnap(mode);
  ResumePointFilter();
  return 1;
}

int AutoSnapOff() {
  AutoSnapFlag = 0;
  return 1;
}

int AutoSnapIsOn() { return AutoSnapFlag; }

int GAUTOSNAP() {
  const char *format = AutoSnapFlag == 1 ? " %s: 0,<1> : " : " %s: <0>,1 : ";
  const std::string prompt = FormatText(format, PromptText(kTextAutoSnap));
  int answer = -1;
  if (!AskInteger(host::RSG_NONEG, prompt.c_str(), &answer) || answer == -1) return 1;
  if (answer == 1)
    AutoSnapFlag = 1;
  else if (answer == 0)
    AutoSnapOff();
  else
    PrintText("%s: %d", PromptText(kTextBadNumber), answer);
  return 1;
}
