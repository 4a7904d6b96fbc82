// Image definitions for files: the file found and read through the host's
// image reader (the format tables of the image writers come later), a unique
// name in the image dictionary, the resolution turned into dots per unit, and
// the drawing's raster unit.
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "host/render/imagefile.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/debuglog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/paths.h"

namespace {

constexpr size_t kDefNameChars = 18;
constexpr int kMaxNameSuffix = 99;

// The name the drawing would list the file under: its base name without the
// extension, or "BADFILENAME" when that is empty or holds a character a
// dictionary name should not (anything but ASCII letters, digits, '_', '-'
// and '$').
std::string suggestedName(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.empty()) return "BADFILENAME";
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-' && c != '$') return "BADFILENAME";
  return name;
}

// Where the file is: the path itself when it names a folder, else the
// support path and then the current folder. Empty when not found as a
// regular file.
std::string findImageFile(const std::string &path) {
  std::error_code ec;
  auto regular = [&ec](const std::string &p) { return !p.empty() && std::filesystem::is_regular_file(p, ec); };
  if (path.find('/') != std::string::npos) return regular(path) ? path : std::string();
  char found[PathBufferSize];
  if (FindFileWide(path.c_str(), found, sizeof found) == host::RTNORM && regular(found)) return found;
  const std::filesystem::path here = std::filesystem::current_path(ec) / path;
  if (!ec && here.string().size() < kMaxImagePathLength && regular(here.string())) return here.string();
  return {};
}

// The name itself when free, else base + "_1" ... "_99"; empty when all
// are taken.
std::string uniqueName(const host::Dictionary &dict, const std::string &base) {
  if (!dict.has(base)) return base;
  for (int n = 1; n <= kMaxNameSuffix; ++n) {
    std::string name = base + "_" + std::to_string(n);
    if (!dict.has(name)) return name;
  }
  return {};
}

void reportNotAttached() {
  PromptLine(PromptText(892));
  acutPrintf("\n");
}

} // namespace

double ResolutionToDpi(int units, double x) {
  if (x == 0) return 300;
  switch (units) {
  case 2: return 25.4 / x;
  case 3: return (1 / x) / 10000;
  case 4: return (1 / x) / 1000000;
  case 5: {
    const double d = 25.4 / x;
    return d < 5 ? 300 : d;
  }
  case 6: return 25.4 / x / 12;
  case 7: return 25.4 / x / 36;
  case 8: return 25.4 / x / 12 / 5280;
  default: return 1 / x;
  }
}

void MakeDefNameFromFile(std::string &name, const std::string &path) {
  size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) cut = path.find_last_of('/');
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  if (base.size() > kDefNameChars) base.resize(kDefNameChars);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.empty()) return;
  for (char &c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) c = '_';
  name = base;
}

int CreateImageDef(std::string &name, const std::string &path, host::ObjectId *defId, int *width, int *height,
                   int *units, double resolution[2]) {
  host::Database *db = WorkingDatabase();
  if (!db) return kImageStatusNoDatabase;
  if (path.empty() || path.size() >= kMaxImagePathLength) {
    reportNotAttached();
    return kImageStatusNotFound;
  }
  const std::string found = findImageFile(path);
  if (found.empty()) {
    reportNotAttached();
    return kImageStatusNotFound;
  }
  // Everything the definition needs is read before the drawing changes.
  auto pixels = std::make_shared<host::PixelBuffer>();
  host::ImageFileInfo info;
  std::string error;
  if (!host::readImageFile(found, pixels.get(), &info, &error)) {
    DebugLog("CreateImageDef", error.c_str());
    reportNotAttached();
    return kImageStatusNotFound;
  }
  auto def = std::make_unique<host::ImageDef>();
  def->sourceFile = path;
  def->activeFile = found;
  const int w = pixels->width(), h = pixels->height();
  if (pixels->xResolution() > 0 && pixels->yResolution() > 0 &&
      pixels->resolutionUnit() != host::ResolutionUnit::None) {
    def->resolutionUnits = pixels->resolutionUnit();
    def->resolutionX = 1 / pixels->xResolution();
    def->resolutionY = 1 / pixels->yResolution();
  }
  if (host::Es es = def->setPixels(pixels, w, h); es != host::Es::Ok) {
    reportNotAttached();
    return static_cast<int>(es);
  }

  host::ObjectId dictId;
  if (host::Es es = db->imageDictionary(&dictId, true); es != host::Es::Ok) return static_cast<int>(es);
  std::string key;
  {
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    if (!dict) return static_cast<int>(dict.status());
    std::string base = suggestedName(path);
    if (base == "BADFILENAME") MakeDefNameFromFile(name, path);
    else name = base;
    key = uniqueName(*dict, name);
  }
  if (key.empty()) return kImageStatusNoName;
  const double mmPerUnit = host::millimetresPerUnit(def->resolutionUnits);
  const double mmX = def->resolutionX * mmPerUnit, mmY = def->resolutionY * mmPerUnit;
  const int unitCode = static_cast<int>(def->resolutionUnits);
  host::ObjectId id;
  if (host::Es es = db->addImageDef(std::move(def), key, &id); es != host::Es::Ok) return static_cast<int>(es);
  name = key;
  if (defId) *defId = id;
  if (width) *width = w;
  if (height) *height = h;
  if (units) *units = unitCode;
  if (resolution) resolution[0] = mmX, resolution[1] = mmY;
  return 0;
}

int SetRasterUserScale(int units) {
  host::Database *db = WorkingDatabase();
  host::ObjectId id;
  if (!db || db->rasterVariables(&id, true) != host::Es::Ok) {
    acutPrintf("pRasterVariables is NULL\n");
    return 0;
  }
  auto vars = db->open<host::RasterVariables>(id, host::OpenMode::ForWrite);
  if (!vars) {
    acutPrintf("pRasterVariables is NULL\n");
    return 0;
  }
  if (static_cast<int>(vars->units) != units) vars->units = static_cast<host::ResolutionUnit>(units);
  return 1;
}
