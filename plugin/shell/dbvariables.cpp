// System variables, commands issued on the command line and drawing units, as
// the plug-in reads and sets them. Variable and command names that belong to
// the user's language are catalogue texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/promptsysvar.h"

namespace {

// Reads and sets the host's variables, issues its commands and converts between drawing units.
// Names taken from the catalogue are looked up by these numbers through PromptText, while a few
// variables are named directly. Integer and string reads go through two wrappers around
// acedGetVar, and points through pointVar. Commands run between two calls of SwapPromptSysVar,
// which switch the prompt echo off and put the old value back. The unit functions share the code
// numbering of UnitName.
enum : int {
  kTextRefreshCommand = 165,
  kTextWindowCommand = 166,
  kTextWindowMax = 171,
  kTextWindowMin = 172,
  kTextDrawingNameVar = 177,
  kTextWindow2Max = 577,
  kTextWindow2Min = 578,
  kTextDefaultDrawingName = 803,
  kTextFileNotFound = 57,
  kTextVar1074 = 1074,
};

// On failure xy keeps its contents, so callers set their fallback beforehand. A z value is
// ignored.
bool pointVar(const char *name, double *xy) {
  resbuf rb{};
  if (acedGetVar(name, &rb) != host::RTNORM || (rb.restype != host::RTPOINT && rb.restype != host::RT3DPOINT))
    return false;
  xy[0] = rb.resval.rpoint[0];
  xy[1] = rb.resval.rpoint[1];
  return true;
}

// Seventeen significant digits let a double survive the trip through text unchanged.
std::string pointToken(double x, double y) { return FormatText("%.17g,%.17g", x, y); }

// Issues the window command with two corners, the prompt echo off meanwhile.
void windowCommand(const double *lo, const double *hi) {
  const int old = SwapPromptSysVar(0);
  // The strings need names because tokens only points into them, and they must outlive the command
  // call.
  const std::string a = pointToken(lo[0], lo[1]), b = pointToken(hi[0], hi[1]);
  const char *tokens[3] = {PromptText(kTextWindowCommand), a.c_str(), b.c_str()};
  acedCommandS(tokens, 3);
  SwapPromptSysVar(old);
}

} // namespace

// A variable that cannot be read counts as not writable.
bool IsDrawingWritable() {
  int value = 0;
  return GetSysvarInt("WRITESTAT", &value) == host::RTNORM && value != 0;
}

// box receives the minimum corner, then the maximum; the half whose variable cannot be read is
// left as it was.
void GetDrawingWindow(double *box) {
  pointVar(PromptText(kTextWindowMin), box);
  pointVar(PromptText(kTextWindowMax), box + 2);
}

// The answer is 8 whether or not the corners could be read.
int GetDrawingWindow2(double *box) {
  pointVar(PromptText(kTextWindow2Min), box);
  pointVar(PromptText(kTextWindow2Max), box + 2);
  return 8;
}

// The window only grows, and each side is treated separately: 0,0 to 100,50 asked to cover 10,-5
// to 120,40 becomes 0,-5 to 120,50. If it already covers the area no command is issued, but the
// graphics screen is still shown.
void ExtendDrawingWindow(double xmin, double ymin, double xmax, double ymax) {
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  pointVar(PromptText(kTextWindowMin), lo);
  pointVar(PromptText(kTextWindowMax), hi);
  bool changed = false;
  auto lower = [&](double &v, double to) { if (to < v) v = to, changed = true; };
  auto raise = [&](double &v, double to) { if (to > v) v = to, changed = true; };
  lower(lo[0], xmin);
  lower(lo[1], ymin);
  raise(hi[0], xmax);
  raise(hi[1], ymax);
  if (changed) windowCommand(lo, hi);
  acedGraphScr();
}

// Scales about the drawing origin, not the window's centre: factor 2 takes 10,10 to 20,20 into
// 20,20 to 40,40.
void ScaleDrawingWindow(double factor) {
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  pointVar(PromptText(kTextWindowMin), lo);
  pointVar(PromptText(kTextWindowMax), hi);
  const double a[2] = {lo[0] * factor, lo[1] * factor}, b[2] = {hi[0] * factor, hi[1] * factor};
  windowCommand(a, b);
  acedGraphScr();
}

int RefreshByCommand() {
  const int old = SwapPromptSysVar(0);
  acedRetVoid();
  acedGraphScr();
  const char *tokens[1] = {PromptText(kTextRefreshCommand)};
  acedCommandS(tokens, 1);
  SwapPromptSysVar(old);
  return 1;
}

// Returns the previous value so that the caller can restore it. If the variable cannot be read it
// is not set either, and the answer is 0, the same as for an old value of 0.
int SetSysvar1074(int value) {
  int old = 0;
  if (GetSysvarInt(PromptText(kTextVar1074), &old) != host::RTNORM) return 0;
  resbuf rb{};
  rb.restype = host::RTSHORT;
  rb.resval.rint = static_cast<short>(value);
  acedSetVar(PromptText(kTextVar1074), &rb);
  return old;
}

// For types other than short and long, *value is untouched although the answer is still RTNORM, so
// callers must preset it. A string result is freed here because nobody else receives it.
int GetSysvarInt(const char *name, int *value) {
  resbuf rb{};
  const int r = acedGetVar(name, &rb);
  if (r != host::RTNORM) return r;
  if (rb.restype == host::RTSHORT)
    *value = rb.resval.rint;
  else if (rb.restype == host::RTLONG)
    *value = static_cast<short>(rb.resval.rlong);
  else if (rb.restype == host::RTSTR)
    std::free(rb.resval.rstring);
  return r;
}

// The caller owns the string and releases it with free; a variable of another type gives null with
// RTNORM.
int GetSysvarString(const char *name, char **value) {
  resbuf rb{};
  const int r = acedGetVar(name, &rb);
  if (r != host::RTNORM) return r;
  *value = rb.restype == host::RTSTR ? rb.resval.rstring : nullptr;
  return r;
}

// An unreadable, non-string or empty value gives null.
char *GetSysvarStringInto(const char *name, char *buffer, int length) {
  char *value = nullptr;
  if (GetSysvarString(name, &value) != host::RTNORM || value == nullptr) return nullptr;
  if (*value == '\0') {
    std::free(value);
    return nullptr;
  }
  // Without a usable buffer the host's string itself is returned and the caller must free it; with
  // one, the returned pointer is the buffer and must not be freed.
  if (buffer == nullptr || length <= 0) return value;
  // Cut to the buffer, always ended.
  std::strncpy(buffer, value, static_cast<size_t>(length) - 1);
  buffer[length - 1] = '\0';
  std::free(value);
  return buffer;
}

bool IsPaperSpaceCurrent() {
  // TILEMODE 0 means a layout is active, and CVPORT 1 means its paper rather than a viewport in
  // it. The preset 1 makes a value of unexpected type read as model space.
  int tilemode = 1, cvport = 0;
  return GetSysvarInt("tilemode", &tilemode) == host::RTNORM && tilemode == 0 &&
         GetSysvarInt("cvport", &cvport) == host::RTNORM && cvport == 1;
}

// The drawing's own name with an extension found on the support path.
int FindDrawingFile(char *path, size_t pathSize, const char **extension, const char *const *extensions) {
  if (path == nullptr || pathSize == 0) return 0;
  if (GetSysvarStringInto(PromptText(kTextDrawingNameVar), path, static_cast<int>(pathSize)) == nullptr) return 0;
  // A drawing that still bears the default name ends the search without a message.
  if (strcasecmp(path, PromptText(kTextDefaultDrawingName)) == 0) return 0;
  const char *sep = std::strrchr(path, '/');
  // Only the part after the last slash is searched for a dot, so "/a.b/plan" counts as having no
  // extension.
  const char *name = sep != nullptr ? sep + 1 : path;
  char found[4096];
  if (std::strchr(name, '.') == nullptr) {
    for (int i = 0; extensions != nullptr && extensions[i] != nullptr; ++i) {
      const std::string candidate = std::string(path) + extensions[i];
      // Extensions are tried in list order and the first hit wins. The length test leaves room for
      // the terminator in the strcpy below; a path too long for the caller's buffer counts as not
      // found.
      if (acedFindFile(candidate.c_str(), found, sizeof found) == host::RTNORM && std::strlen(found) < pathSize) {
        if (extension != nullptr) *extension = extensions[i];
        std::strcpy(path, found);
        return 1;
      }
    }
  } else if (acedFindFile(path, found, sizeof found) == host::RTNORM && std::strlen(found) < pathSize) {
    // The name brought its own extension here, so *extension is not written.
    std::strcpy(path, found);
    return 1;
  }
  PromptLine(FormatText(PromptText(kTextFileNotFound), path).c_str());
  return 0;
}

// The host loads no module named by text; the answer says so.
bool LoadModuleByName(const char *name) {
  char path[4096];
  if (name == nullptr || acedFindFile(name, path, sizeof path) != host::RTNORM) {
    acutPrintf("\nCouldn't find path for VYR module: %s", name != nullptr ? name : "");
    return false;
  }
  if (acrxLoadModule(path, 1) != host::RTNORM) {
    acutPrintf("\nCould not load VYR module: %s ", path);
    return false;
  }
  return true;
}

const char *UnitName(int code) {
  static const char *const names[] = {"Undefined",  "Inch",       "Foot",       "Mile",      "Millimeter",
                                      "Centimeter", "Meter",      "Kilometer",  "Microinch", "Mils",
                                      "Yard",       "Angstrom",   "Nanometer",  "Micron",    "Decimeter",
                                      "Dekameter",  "Hectometer", "Gigameter",  "Astronomical", "LightYear",
                                      "Parsec"};
  // Code 0 and codes above 20 give "Inch", so "Undefined" is never returned.
  return code >= 1 && code <= 20 ? names[code] : names[1];
}

// The factor is the number of target units in one source unit: from 1 to 4, inch to millimetre, it
// is 25.4. Unknown codes are converted as inches because of UnitName.
int ConvertUnits(int from, int to, double *factor) {
  *factor = 1.0;
  return acutCvUnit(1.0, UnitName(from), UnitName(to), factor) == host::RTNORM ? 1 : 0;
}

void PrintUnitConversions() {
  static const int pairs[][2] = {{1, 5}, {5, 1}, {1, 4}, {4, 1}, {4, 5}, {5, 4}, {1, 2},
                                 {1, 3}, {1, 1}, {1, 10}, {5, 6}, {5, 7}, {5, 8}};
  for (const auto &p : pairs) {
    double f = 1.0;
    ConvertUnits(p[0], p[1], &f);
    acutPrintf("\t%s\t->\t%f\t->\t%s\n", UnitName(p[0]), f, UnitName(p[1]));
  }
}

int ImageUnitsToInsUnits(int code) {
  // Codes 1 to 10 are renumbered to those of UnitName: 1 becomes 4 (Millimeter), 5 becomes 1
  // (Inch). Codes 11 to 20 are the same in both, and others give 0.
  static const int map[] = {0, 4, 5, 6, 7, 1, 2, 10, 3, 8, 9};
  if (code >= 1 && code <= 10) return map[code];
  return code >= 11 && code <= 20 ? code : 0;
}
