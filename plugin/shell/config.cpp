// The configuration file reader: defaults first, then each line of
// "vyrrast.cfg" applied in order, so a unit key changes how later lengths
// read and a key given twice takes its later value.
#include "plugin/shell/config.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/core/result.h"
#include "plugin/commands/layerstate.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/paths.h"
#include "plugin/shell/readablefile.h"
#include "plugin/shell/settingsdialogs.h"
#include "plugin/shell/utf8text.h"
#include "textrec/textsettings.h"

namespace {

// Catalogue texts of the reader (key names come through ConfigKeyTable).
constexpr int kTextOutOfMemory = 1;
constexpr int kTextBadLine = 740;
constexpr int kTextBadLineEnd = 37;
constexpr int kTextPenPrefix = 666;
constexpr int kTextUserFolder = 324;
constexpr int kTextAskDpi = 323;
constexpr int kTextWidthFromPens = 331;
constexpr int kTextWidthFromPens2 = 398;
constexpr int kTextScaleNone = 164;
constexpr int kTextScaleNone2 = 163;
constexpr int kTextAuxChoices[] = {799, 800, 801};

// A line is read in pieces of at most this many characters.
constexpr int kLineChars = 1021;
constexpr std::size_t kKeyMax = 249;
constexpr double kMmPerInch = 25.4;

// A text-recognition list that could not take a well-formed value: the line
// is not bad, the memory ran out (status 1 on the command line).
bool textListAdded(int status) {
  if (status != 0) PromptLine(PromptText(kTextOutOfMemory));
  return true;
}

// Key codes of ConfigKeyTable.
enum Key {
  SaveFormat = 0, Folder, OutputMode, SaveAngle, Colour, HighlightColour, LineWidth, UnitsPerInch,
  MakeBackup, CreateDpi, OutputOption, OutputFormat, OutputLayout, PaperSize, OutputDpi, OutputRotation,
  OutputLabel, OutputTarget, Rejected18, OutputScale, ExtensionList, SaveExt, UnitsPerMm, Rejected23,
  Pen1, Pen7 = 30, AltLineWidth, TextAutoConvert, TextMinSize, TextMaxSize, TextSpaceSize,
  TextAlignOffset, TextUnused, TextSizes, TextMaxSpaces, TextAmbiguous, TextFont, PenNumbered, AuxFlag1,
  DisableCommand, Rejected45, TiffCompression, BackupExt, LoadLevel, AuxChoice, AuxNumber,
  RasterizeOverride, AuxAngle = 53, ScaleUnitsByFactor, AuxFlag2, Rejected56, MaxImageArea, ImageLayer,
  Obsolete, CloseOnExternalChange = 61, KeepImagesOnSave, ActivateOnAttach, TextVerify, TextForceFit,
  TextTouch, TextConvertMethod, TextSimFile, TextDictionary, Ignored70, AuxFlag3, AuxFlag4,
  ConvertOption, HatchLayer, LinestyleLayer, Rejected76, Ignored77, WarpMethod, EraseBurnt, Rejected80,
  AttachDrawingImage, HybridMode, PdfAuthor,
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string trimRight(std::string s) {
  while (!s.empty() && isBlank(s.back())) s.pop_back();
  return s;
}

// A decimal integer that must be present (sign and digits at the start).
bool readInteger(const std::string &v, int *out) {
  errno = 0;
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
  *out = static_cast<int>(n);
  return true;
}

// The C library's integer of the leading characters; 0 when none, and
// held to the int range.
int readCount(const std::string &v) {
  errno = 0;
  const long n = std::strtol(v.c_str(), nullptr, 10);
  if (n < INT32_MIN) return INT32_MIN;
  if (n > INT32_MAX) return INT32_MAX;
  return static_cast<int>(n);
}

// A finite decimal number that must be present.
bool readReal(const char *v, double *out) {
  char *end = nullptr;
  const double d = std::strtod(v, &end);
  if (end == v || !std::isfinite(d)) return false;
  *out = d;
  return true;
}
bool readReal(const std::string &v, double *out) { return readReal(v.c_str(), out); }

// Items of a list value: runs of letters, digits, '*' (and '.' when dots);
// the character after an item separates it, blanks after that are skipped,
// and the end, a line feed or a second separator ends the list. An item
// longer than maxLength ends the list before it (*tooLong set).
std::vector<std::string> listItems(const std::string &v, bool dots, std::size_t maxLength, bool *tooLong) {
  std::vector<std::string> items;
  *tooLong = false;
  std::size_t i = 0;
  auto itemChar = [&](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u < 0x80 && std::isalnum(u)) || c == '*' || (dots && c == '.');
  };
  for (;;) {
    const std::size_t start = i;
    while (i < v.size() && itemChar(v[i])) ++i;
    if (i == start) break;
    if (i - start > maxLength) {
      *tooLong = true;
      break;
    }
    items.push_back(v.substr(start, i - start));
    if (i >= v.size() || v[i] == '\n') break;
    ++i; // the separator
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  }
  return items;
}

// The value of a keyword of table (looked up in upper case), else fallback.
bool tableValue(const KeywordEntry *table, const std::string &v, int *out, int fallback) {
  const int k = KeywordValueUpper(table, v.c_str());
  *out = k >= 0 ? k : fallback;
  return k >= 0;
}

bool isKeyword(const std::string &upperValue, int text) {
  const char *k = PromptText(text);
  return k != nullptr && *k != '\0' && upperValue == k;
}

class Reader {
public:
  explicit Reader(RastLayerState &r) : r_(r) {}

  void line(const char *text);

private:
  void report(const std::string &key, const std::string &value);
  // Applies one known key; false when its value is bad.
  bool apply(int code, const std::string &value);
  bool colour(const std::string &v, int *out);
  bool lineWidth(const std::string &v, double *width, int *fromPens);
  void badLineWidth(double *width);
  bool yesNo(const std::string &v, int *out, int fallback);
  bool intRange(const std::string &v, int lo, int hi, int *out, int fallback);
  bool countRange(const std::string &v, int lo, int hi, int *out, int fallback);
  bool exactDegrees(const std::string &v, std::initializer_list<int> allowed, double *out, double fallback);
  bool pen(int number, const std::string &v);
  bool folder(const std::string &v);
  bool extensionList(const std::string &v);
  bool textSizes(const std::string &v);
  bool unusedWords(const std::string &v);
  void millimetrePens();

  RastLayerState &r_;
  int pensSet_ = 0;
};

void Reader::report(const std::string &key, const std::string &value) {
  acedPrompt(FormatText(PromptText(kTextBadLine), key.c_str(), value.c_str()).c_str());
  acedPrompt(PromptText(kTextBadLineEnd));
  acedPrompt("\n");
}

void Reader::line(const char *text) {
  const char *p = text;
  while (*p != '\0' && isBlank(*p)) ++p;
  if (*p == '\0') return;
  if (std::strncmp(text, "REM ", 4) == 0 || std::strncmp(text, "rem ", 4) == 0) return;

  const char *eq = std::strchr(p, '=');
  if (eq == nullptr || eq - p < 2) {
    // The whole line stands for the key when it has no '='.
    std::string key = trimRight(eq == nullptr ? std::string(p) : std::string(p, eq));
    if (eq != nullptr) {
      std::erase(key, ' ');
      key = upper(std::move(key));
    }
    report(key, "");
    return;
  }
  std::string key = trimRight(std::string(p, eq));
  std::erase(key, ' ');
  key = upper(std::move(key));
  const char *vs = eq + 1;
  while (*vs != '\0' && isBlank(*vs)) ++vs;
  const std::string value = trimRight(vs);

  int code = -1;
  int penNumber = 0;
  const char *prefix = PromptText(kTextPenPrefix);
  const std::size_t prefixLength = prefix != nullptr ? std::strlen(prefix) : 0;
  if (key.size() > kKeyMax) {
    report(key.substr(0, Utf8PrefixLength(key, kKeyMax)), value);
    return;
  }
  if (prefixLength > 0 && key.compare(0, prefixLength, prefix) == 0) {
    code = PenNumbered;
    const std::string digits = key.substr(prefixLength);
    const bool allDigits = !digits.empty() && digits.size() <= 3 &&
                           digits.find_first_not_of("0123456789") == std::string::npos;
    penNumber = allDigits ? std::atoi(digits.c_str()) : 0;
  } else if (ConfigKeyTable[0].name != nullptr) {
    // Before the catalogue fills the key names no key is known.
    code = KeywordValue(ConfigKeyTable, key.c_str());
  }
  if (code < 0) {
    report(key, value);
    return;
  }
  if (value.empty()) return;
  if (code == PenNumbered ? !pen(penNumber, value) : !apply(code, value)) report(key, value);
}

bool Reader::colour(const std::string &v, int *out) {
  const int named = KeywordValueUpper(ColourKeywordTable, v.c_str());
  if (named >= 0) {
    *out = named;
    return true;
  }
  const int n = readCount(v);
  if (n == 0 && v.size() > 2) return false;
  if (n < 0 || n > 255) return false;
  *out = n;
  return true;
}

void Reader::badLineWidth(double *width) { *width = r_.units == 2 ? 0.5 / kMmPerInch : 0.02; }

bool Reader::lineWidth(const std::string &v, double *width, int *fromPens) {
  const std::string u = upper(v);
  if (isKeyword(u, kTextWidthFromPens) || isKeyword(u, kTextWidthFromPens2)) {
    *fromPens = 1;
    *width = r_.units == 2 ? 0.25 : 0.01;
    return true;
  }
  double d = 0;
  if (!readReal(v, &d) || d <= 0 || d > 10000) {
    badLineWidth(width);
    return false;
  }
  *width = d;
  *fromPens = 0;
  return true;
}

bool Reader::yesNo(const std::string &v, int *out, int fallback) {
  return tableValue(YesNoKeywordTable, v, out, fallback);
}

bool Reader::intRange(const std::string &v, int lo, int hi, int *out, int fallback) {
  int n = 0;
  const bool ok = readInteger(v, &n) && n >= lo && n <= hi;
  *out = ok ? n : fallback;
  return ok;
}

bool Reader::countRange(const std::string &v, int lo, int hi, int *out, int fallback) {
  const int n = readCount(v);
  const bool ok = n >= lo && n <= hi;
  *out = ok ? n : fallback;
  return ok;
}

bool Reader::exactDegrees(const std::string &v, std::initializer_list<int> allowed, double *out,
                          double fallback) {
  double d = 0;
  if (readReal(v, &d))
    for (int a : allowed)
      if (d == a) {
        *out = a * std::numbers::pi / 180.0;
        return true;
      }
  *out = fallback * std::numbers::pi / 180.0;
  return false;
}

bool Reader::pen(int number, const std::string &v) {
  if (number < 1 || number > 255 || pensSet_ >= kPenCount) return false;
  const double width = ParseConfigLength(v.c_str(), &r_);
  if (width <= 0) return false;
  r_.penTable[pensSet_++] = {number, width};
  return true;
}

void Reader::millimetrePens() {
  for (int k = 0; k < kPenCount; ++k) r_.penTable[k] = {k + 1, (0.25 + 0.25 * k) / kMmPerInch};
}

bool Reader::folder(const std::string &v) {
  bool ok = true;
  if (isKeyword(upper(v), kTextUserFolder)) {
    UseUserDataFolder();
  } else {
    const std::size_t slash = v.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : v.substr(0, slash);
    std::error_code ec;
    const bool exists = dir.empty() ? slash == std::string::npos || slash == 0
                                    : std::filesystem::is_directory(dir, ec);
    std::string stored = v;
    if (stored.back() != '/') stored += '/';
    ok = exists && stored.size() < sizeof r_.folder;
    if (ok) CopySetting(r_.folder, stored.c_str());
  }
  if (!IsReadWritable(r_.folder)) {
    char docs[PathBufferSize];
    if (GetDocumentsFolder(docs)) {
      std::string d = docs;
      if (d.empty() || d.back() != '/') d += '/';
      if (d.size() < sizeof r_.folder) CopySetting(r_.folder, d.c_str());
    }
  }
  return ok;
}

bool Reader::extensionList(const std::string &v) {
  bool tooLong = false;
  const std::vector<std::string> items = listItems(v, false, 20, &tooLong);
  if (!items.empty()) {
    auto list = std::make_shared<std::vector<std::string>>();
    for (const auto &item : items) list->push_back("." + item);
    r_.extensionList = std::move(list);
    CopySetting(r_.defaultExt, ("." + items.front()).c_str());
  }
  return !tooLong && !items.empty();
}

bool Reader::textSizes(const std::string &v) {
  bool tooLong = false;
  const std::vector<std::string> items = listItems(v, true, 21, &tooLong);
  int filled = 0;
  for (double &s : r_.textSizes) s = 0;
  for (const auto &item : items) {
    if (filled == kTextSizeCount) break;
    const double length = ParseConfigLength(item.c_str(), &r_);
    if (length > 0) r_.textSizes[filled++] = length;
  }
  return !tooLong;
}

bool Reader::unusedWords(const std::string &v) {
  bool tooLong = false;
  std::vector<std::string> items = listItems(v, false, 21, &tooLong);
  if (items.size() > 10) items.resize(10);
  std::vector<const char *> words;
  for (const auto &w : items) words.push_back(w.c_str());
  words.push_back(nullptr);
  unusedTextSetting(words.data());
  return !tooLong;
}

bool Reader::apply(int code, const std::string &v) {
  RastLayerState &r = r_;
  const std::string u = upper(v);
  double d = 0;
  switch (code) {
  case SaveFormat: {
    const int format = KeywordValueUpper(FormatExtensionTable, v.c_str());
    const char *name = format >= 0 ? KeywordName(AttachExtensionTable, format) : nullptr;
    if (name == nullptr) {
      r.saveFormat = 10;
      CopySetting(r.saveExt, ".tif");
      return false;
    }
    r.saveFormat = format;
    CopySetting(r.saveExt, (std::string(".") + name).c_str());
    return true;
  }
  case Folder: return folder(v);
  case OutputMode: {
    int n = 0;
    r.outputMode = readInteger(v, &n) && (n == 1 || n == 2) ? n : 0;
    return true;
  }
  case SaveAngle: return exactDegrees(v, {0, -90, -180, -270}, &r.saveAngle, -90);
  case Colour:
    if (colour(v, &r.color)) return true;
    r.color = 1;
    return false;
  case HighlightColour:
    if (colour(v, &r.highlightColor)) return true;
    r.highlightColor = 3;
    return false;
  case LineWidth: return lineWidth(v, &r.lineWidth, &r.lineWidthFromPens);
  case AltLineWidth: return lineWidth(v, &r.altLineWidth, &r.altWidthFromPens);
  case UnitsPerInch: {
    const bool ok = readReal(v, &d) && d > 0;
    r.baseUnitsPerInch = r.unitsPerInch = ok ? d : 1;
    r.units = 1;
    return ok;
  }
  case UnitsPerMm: {
    const bool ok = readReal(v, &d) && d > 0;
    r.baseUnitsPerInch = r.unitsPerInch = ok ? d * kMmPerInch : kMmPerInch;
    r.units = 2;
    millimetrePens();
    return ok;
  }
  case MakeBackup: return yesNo(v, &r.makeBackup, 0);
  case CreateDpi:
    if (isKeyword(u, kTextAskDpi)) {
      r.createDpi = 0;
      return true;
    }
    if (readReal(v, &d) && d >= 1 && d <= 32767) {
      r.createDpi = r.dpi = d;
      return true;
    }
    r.createDpi = r.dpi = 200;
    return false;
  case OutputOption: return tableValue(OutputOptionKeywordTable, v, &r.outputOption, 0);
  case OutputFormat: {
    const bool ok = tableValue(PlotFormatTable, v, &r.outputFormat, 12);
    if (r.outputFormat == 9) r.outputDpi = 300;
    return ok;
  }
  case OutputLayout: return tableValue(OutputLayoutKeywordTable, v, &r.outputLayout, 1);
  case PaperSize: {
    const int k = KeywordValueUpper(PaperSizeTable, v.c_str());
    if (k >= 0) {
      r.paperSize = k;
      return true;
    }
    double w = 0, h = 0;
    if (ParseRealPair(&w, &h, v.c_str(), ", ") && std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
      const double unit = r.units == 2 ? kMmPerInch : 1.0;
      r.paperSize = -1;
      r.paperWidth = w / unit;
      r.paperHeight = h / unit;
      return true;
    }
    r.paperSize = r.units == 2 ? 5 : 0;
    return false;
  }
  case OutputDpi: {
    const int n = readCount(v);
    const bool ok = n >= 1;
    r.outputDpi = r.outputFormat == 9 ? 300 : ok ? n : 200;
    return ok;
  }
  case OutputRotation: r.outputRotation = KeywordValue(RotationKeywordTable, v.c_str()); return true;
  case OutputLabel: CopySetting(r.outputLabel, v.c_str()); return true;
  case OutputTarget: CopySetting(r.outputTarget, v.c_str()); return true;
  case OutputScale: {
    double a = 0, b = 0;
    if (isKeyword(u, kTextScaleNone) || isKeyword(u, kTextScaleNone2)) {
      r.outputScale[0] = r.outputScale[1] = 0;
      return true;
    }
    const bool ok = ParseRealPair(&a, &b, v.c_str(), ":=") && std::isfinite(a) && std::isfinite(b);
    r.outputScale[0] = ok ? a : 0;
    r.outputScale[1] = ok ? b : 0;
    return ok;
  }
  case ExtensionList: return extensionList(v);
  case SaveExt: {
    // The first three characters, whole (a character may take several bytes).
    std::size_t n = 0;
    for (int chars = 0; n < v.size() && chars < 3; ++chars) {
      ++n;
      while (n < v.size() && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) ++n;
    }
    CopySetting(r.saveExt, ("." + v.substr(0, n)).c_str());
    return true;
  }
  case TextAutoConvert: return intRange(v, 0, 100, &r.textAutoConvertThreshold, 100);
  case TextMinSize:
  case TextMaxSize: {
    const double length = ParseConfigLength(v.c_str(), &r);
    if (length <= 0) return false;
    (code == TextMinSize ? r.textMinCharSize : r.textMaxCharSize) = length;
    return true;
  }
  case TextSpaceSize: {
    const bool ok = readReal(v, &d) && d > 0 && d <= 10;
    r.textSpaceSize = ok ? d : 1;
    return ok;
  }
  case TextAlignOffset: {
    const bool ok = readReal(v, &d) && d >= 0 && d <= 2;
    r.textAlignOffset = ok ? d : 0;
    return ok;
  }
  case TextUnused: return unusedWords(v);
  case TextSizes: return textSizes(v);
  case TextMaxSpaces: return intRange(v, 0, 100, &r.textMaxSpaces, 1);
  case TextAmbiguous: return textListAdded(addAmbiguousChar(v.c_str()));
  case TextFont: return !IsReadableFile(v.c_str()) || textListAdded(addIcrFontFile(v.c_str()));
  case AuxFlag1: return yesNo(v, &r.auxFlag1, 0);
  case DisableCommand: return SetCommandState(("C:" + u).c_str(), 2) == 1;
  case TiffCompression: return intRange(v, 1, 5, &r.tiffCompression, 2);
  case BackupExt: CopySetting(r.backupExt, v.c_str()); return true;
  case LoadLevel: return countRange(v, 0, 7, &r.loadLevel, 3);
  case AuxChoice:
    for (int text : kTextAuxChoices)
      if (isKeyword(u, text)) {
        CopySetting(r.auxChoice, u.c_str());
        return true;
      }
    return false;
  case AuxNumber: return countRange(v, 60, INT32_MAX, &r.auxNumber, 60);
  case RasterizeOverride: return countRange(v, 0, 1, &r.rasterizeOverride, 0);
  case AuxAngle: return exactDegrees(v, {0, 90, 180, 270}, &r.auxAngle, 0);
  case ScaleUnitsByFactor: return countRange(v, 0, 1, &r.scaleUnitsByFactor, 1);
  case AuxFlag2: return countRange(v, 0, 1, &r.auxFlag2, 1);
  case MaxImageArea: {
    char *end = nullptr;
    double a = std::strtod(v.c_str(), &end);
    if (end == v.c_str()) a = 0;
    const bool ok = std::isfinite(a) && a >= 0;
    r.maxImageArea = ok ? a : 973440000.0;
    return ok;
  }
  case ImageLayer: CopySetting(r.imageLayer, v.c_str()); return true;
  case CloseOnExternalChange: return yesNo(v, &r.closeOnExternalChange, 0);
  case KeepImagesOnSave: return yesNo(v, &r.keepImagesOnSave, 0);
  case ActivateOnAttach: return yesNo(v, &r.activateOnAttach, 0);
  case TextVerify: return intRange(v, 0, 100, &r.textVerifyThreshold, 100);
  case TextForceFit: return intRange(v, 0, 100, &r.textForceFitThreshold, 0);
  case TextTouch: return intRange(v, 0, 1, &r.textTouchFlag, 0);
  case TextConvertMethod: return intRange(v, 0, 1, &r.textConvertMethod, 1);
  case TextSimFile:
    if (IsReadableFile(v.c_str()) && v.size() < sizeof r.textSimFile) CopySetting(r.textSimFile, v.c_str());
    return true;
  case TextDictionary: return !IsReadableFile(v.c_str()) || textListAdded(addDictionaryFile(v.c_str()));
  case AuxFlag3: return yesNo(v, &r.auxFlag3, 0);
  case AuxFlag4: return yesNo(v, &r.auxFlag4, 0);
  case ConvertOption: ConvertOptionValue = readCount(v); return true;
  case HatchLayer: CopySetting(HatchLayerName, v.c_str()); return true;
  case LinestyleLayer: CopySetting(LinestyleLayerName, v.c_str()); return true;
  case WarpMethod: return yesNo(v, &r.warpMethod, 0);
  case EraseBurnt: return yesNo(v, &KeepVectors, 0);
  case AttachDrawingImage: return yesNo(v, &r.attachDrawingImage, 1);
  case HybridMode: return yesNo(v, &r.hybridMode, 0);
  case PdfAuthor: CopySetting(r.pdfAuthor, v.c_str()); return true;
  case Ignored70:
  case Ignored77:
  case Obsolete: return true;
  default:
    if (code >= Pen1 && code <= Pen7) return pen(code - Pen1 + 1, v);
    return false; // the keys that are always refused
  }
}

void readFile(RastLayerState &record, const char *name) {
  char path[PathBufferSize];
  if (acedFindFile(name, path, sizeof path) != host::RTNORM) {
    acutPrintf("Configuration file %s not found, using default values.\n", name);
    return;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE *)> f{std::fopen(path, "r"), std::fclose};
  if (f == nullptr) return;
  Reader reader(record);
  char line[kLineChars + 1];
  while (std::fgets(line, sizeof line, f.get()) != nullptr) reader.line(line);
}

} // namespace

double ParseConfigLength(const char *text, const RastLayerState *record) {
  char *end = nullptr;
  double d = std::strtod(text != nullptr ? text : "", &end);
  if (end == text || !std::isfinite(d) || d < 0) d = 0;
  return record != nullptr && record->units == 2 ? d / kMmPerInch : d;
}

int ReadConfigFile(RastLayerState *record) { return ReadConfigFileNamed(record, kConfigFileName); }

int ReadConfigFileNamed(RastLayerState *record, const char *name) {
  if (!SetSettingsDefaults(record, AttachExtensionTable)) return 0;
  // Memory running out midway stops the reading: the lines read so far
  // stay, as after a bad line.
  try {
    readFile(*record, name);
  } catch (const std::bad_alloc &) {
    try {
      PromptLine(PromptText(kTextOutOfMemory));
    } catch (const std::bad_alloc &) {
    }
  }
  RastLayerState &r = *record;
  if (r.units == 1 && r.paperSize >= 5 && r.paperSize <= 9) r.paperSize -= 5;
  if (r.units == 2 && r.paperSize >= 0 && r.paperSize <= 4) r.paperSize += 5;
  return 1;
}

int ReadStartupConfig() {
  ForgetExtensionList(&RasterSettings);
  return ReadConfigFile(&RasterSettings);
}
