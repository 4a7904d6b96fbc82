// What the user is told about the attached images: one block per image
// definition (files, kind, resolution, placement of its entity), and the
// information command around it with the loaded raster's format and the
// drawing window.
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/extents.h"
#include "host/db/imagedef.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageselect.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

constexpr const char *kSeparator = "------------------------------------------------------\n";
constexpr const char *kVersionText = "2019 (22.0) - Build 5, 64-bit, Jul 27 2018";

// Each listing line: the formatted text and a newline.
template <class... A> void line(int text, const A &...args) {
  // The catalogue text is the format itself, so the arguments must agree in number, order and type
  // with the conversions in that text.
  PrintText(PromptText(text), args...);
  acutPrintf("\n");
}

void PromptAndNewline(int text) { acutPrintf("%s\n", PromptText(text)); }

int organisationText(host::PixelModel model) {
  switch (model) {
  case host::PixelModel::Bitonal: return 1082;
  case host::PixelModel::Palette8: return 1083;
  case host::PixelModel::Grey8: return 1086;
  case host::PixelModel::Rgb24:
  case host::PixelModel::Rgba32: return 1084;
  }
  // Placed after the switch instead of in a default case, so compilers can still warn about a
  // model that is added and not handled.
  return 1085;
}

// The file's type as its extension names it.
std::string fileType(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/file" has its dot at 2 and its slash at
  // 4, and yields an empty type.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  // toupper is undefined for negative values, which a plain char above 127 can be; hence the
  // conversion to unsigned char.
  for (char &c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The entity lines of a definition's last attachable entity.
void listEntity(host::Database &db, const host::ImageDef &def, host::ObjectId imageId) {
  auto entity = db.open<host::Entity>(imageId, host::OpenMode::ForRead);
  // An entity that does not open or does not hold image data ends the listing of placement lines
  // silently.
  const auto *image = entity ? std::get_if<host::ImageData>(&entity->data()) : nullptr;
  if (!image) return;
  // With a resolution the width is the length of the u vector, labelled with the INSUNITS unit.
  if (def.resolutionUnits != host::ResolutionUnit::None) {
    int insUnits = 0;
    GetSysvarInt("INSUNITS", &insUnits);
    line(877, UnitName(insUnits), image->u.length());
  } else {
    // The pixel count is converted to double because both branches share prompt 877, whose
    // conversion gets a double in the other branch too.
    line(877, "ACAD Unit", static_cast<double>(def.widthPx));
  }
  double degrees = std::atan2(image->u.y, image->u.x) * 180 / std::numbers::pi;
  // atan2 gives -180 to 180 degrees; an image turned by -90 is shown as 270.
  if (degrees < 0) degrees += 360;
  line(879, degrees);
  line(882, def.widthPx, def.heightPx);
  PrintRasterExtents();
  host::Extents3d box;
  if (host::entityExtents(entity->data(), &box)) line(74, box.min.x, box.min.y, box.max.x, box.max.y);
}

} // namespace

int ListImages() {
  acutPrintf("\n\n");
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  std::vector<std::pair<std::string, host::ObjectId>> entries;
  if (!db || db->imageDictionary(&dictId, false) != host::Es::Ok) {
    PromptAndNewline(872);
    return 0;
  }
  {
    // The entries are copied within this block so that the dictionary is released before the loop
    // opens the definitions.
    auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
    if (!dict) {
      PromptAndNewline(872);
      return 0;
    }
    for (const auto &entry : dict->entries()) entries.emplace_back(entry.first, entry.second);
  }
  if (entries.empty()) {
    PromptAndNewline(873);
    return 0;
  }
  for (const auto &[name, defId] : entries) {
    host::ObjectId last;
    const int attachable = CountAttachableImages(defId, &last);
    auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
    if (!def) continue;
    acutPrintf(kSeparator);
    line(875, def->activeFile);
    line(874, def->sourceFile);
    // Past this point the pixels are read, so a definition that is not loaded shows its two file
    // names and nothing more.
    if (!def->isLoaded()) continue;
    if (def->entityCount() == 0) {
      acutPrintf("\n");
      continue;
    }
    line(878, name);
    if (defId == GetZevState().GetImageDefId()) PromptAndNewline(1087);
    acutPrintf("\n");
    const host::PixelModel model = def->pixels()->model();
    line(876, fileType(def->activeFile));
    line(880, 0);
    line(881, PromptText(def->modified ? 901 : 902));
    line(1080, host::PixelBuffer::bitsPerPixel(model));
    line(1081, PromptText(organisationText(model)));
    acutPrintf("\n");
    int dpi = 0;
    // The resolution is the size of one pixel in the definition's unit: 0.5 mm gives 25.4 / 0.5 =
    // 50.8, cut to 50. Without a unit or with a size of zero or less, no division takes place and
    // 0 is listed.
    if (def->resolutionUnits != host::ResolutionUnit::None && def->resolutionX > 0)
      dpi = static_cast<int>(25.4 / (def->resolutionX * host::millimetresPerUnit(def->resolutionUnits)));
    line(73, dpi);
    // The id in last is used only when at least one attachable entity was counted.
    if (attachable > 0) listEntity(*db, *def, last);
  }
  acutPrintf("\n");
  return 1;
}

int GINFO() {
  ShowTextScreen();
  // Zeroed beforehand, so the format is 0 and no format text is chosen if the call fills nothing
  // in.
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  acutPrintf("\n");
  acutPrintf("%s", PromptText(65));
  // The format is named only for a current raster layer that has a name; text left at 0 marks a
  // format without a prompt and prints nothing.
  const RastLayerState *state = RastLayerTable.current;
  if (state && state->named) {
    int text = 0;
    switch (status.format) {
    case 3: text = 68; break;
    case 4: text = 494; break;
    case 5: text = 69; break;
    case 6: text = 70; break;
    case 7: text = 71; break;
    case 10: text = 492; break;
    case 13: text = 493; break;
    case 20: text = 573; break;
    case 32: text = 665; break;
    default: break;
    }
    if (text) acutPrintf("%s", PromptText(text));
  }
  // The result is ignored on purpose of flow: the drawing window and version lines follow even
  // when there are no images.
  ListImages();
  double window[4] = {0, 0, 0, 0};
  GetDrawingWindow(window);
  PrintText(PromptText(76), window[0], window[1], window[2], window[3]);
  acutPrintf("\n------------------------------------------------------\n\n");
  PrintText(PromptText(565), PromptText(469), kVersionText);
  acutPrintf("\n\n");
  // Waits before the graphics screen comes back, which would otherwise hide the listing before it
  // is read.
  WaitForEnter(PromptText(77));
  ShowGraphicsScreen();
  return 1;
}
