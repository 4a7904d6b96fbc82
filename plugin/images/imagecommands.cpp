// Attaching an image file, activating an attached image and loading it into
// the edit engine, with the small definition and entity services they use.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <variant>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/commands/enginezoom.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/imagesave.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

// Attaches image files with the current layer's settings, brings an attached image into the edit
// engine, and reads or changes definitions and entities through short database opens. Activation
// runs in a fixed order: the old raster goes, the image is checked, SetActiveImage records it and
// LoadActiveImageRaster loads it. When recording fails, ResetZevState clears the state. Two
// file-wide variables outlive a command: this changed flag and the name of the last attached
// image.
int defChangedFlag = 0;
std::string lastAttachedName;

RastLayerState &currentState() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

} // namespace

int DrawingReachable(int useDialogs) {
  if (IsDrawingAvailable()) return 1;
  if (useDialogs) AlertBox(PromptText(782));
  else PromptLine(PromptText(782));
  return 0;
}

const std::string &LastAttachedImageName() { return lastAttachedName; }

void SetDefChangedFlag() { defChangedFlag = 1; }
void ClearDefChangedFlag() { defChangedFlag = 0; }
int DefChangedFlag() { return defChangedFlag; }

int DeactivateIfDefChanged() {
  if (defChangedFlag == 1) GINACTIVE();
  // Cleared after GINACTIVE, so a flag raised during the deactivation does not survive either.
  defChangedFlag = 0;
  return 1;
}

int AttachImage(const std::string &path, int useDialogs, host::ObjectId *imageId, const double insertion[2],
                const std::string &layerName, int color) {
  const RastLayerState &state = currentState();
  double scale = state.baseUnitsPerInch;
  int inches = 1;
  // The scale is given per inch and unit code 2 turns it into one per millimetre: 25.4 units per
  // inch becomes 25.4 / 25.4 = 1.
  if (state.units == 2) {
    scale /= 25.4;
    inches = 0;
  }
  // The layer has to exist before the entity is made, because CreateImageEntity ignores a layer
  // name that has no record.
  if (!layerName.empty()) EnsureLayer(layerName.c_str(), color);
  // Only a starting value: on success it holds the dictionary key that was actually used, possibly
  // with a suffix such as "_1".
  std::string name = "image";
  host::ObjectId id;
  // The 3 is a colour index that the following keepColor of 1 disables, so color affects only the
  // layer made above.
  if (CreateImageDefAndEntity(name, path, insertion, scale, scale, 0, 0, 3, 1, inches, &id, layerName)) {
    acedPrompt(FormatText(PromptText(789), "", name).c_str());
    acutPrintf("\n%s\n", path.c_str());
    lastAttachedName = name;
    if (imageId) *imageId = id;
    return 1;
  }
  PrintText(PromptText(788), path);
  acutPrintf("\n");
  if (useDialogs) AlertBox(PromptText(787));
  return 0;
}

int ActivateAttachedImage(int useDialogs, host::ObjectId imageId, int noConversion) {
  GINACTIVE();
  // With noConversion at 1 a colour image is refused without a question; otherwise the user may
  // convert it here.
  if (!EnsureBitonalImage(useDialogs, imageId, noConversion)) {
    PromptLine(PromptText(916));
    acutPrintf("\n");
    return 0;
  }
  if (imageId.isNull()) {
    PromptLine(PromptText(916));
    return 0;
  }
  if (!SetActiveImage(imageId)) {
    ResetZevState();
    return 0;
  }
  return LoadActiveImageRaster(useDialogs);
}

int GetDefResolution(host::ObjectId defId, double *dpiX, double *dpiY, int *width, int *height) {
  // Declared before def, so it is destroyed after it and the definition also closes with its
  // reactors off.
  DefReactorsOff off;
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
  if (!def) {
    acutPrintf(" Can't open image def\n");
    return 8;
  }
  const int units = static_cast<int>(def->resolutionUnits);
  const double mm = host::millimetresPerUnit(def->resolutionUnits);
  // The stored resolution is the size of one pixel; mm turns it into millimetres. For unit code 5,
  // 0.254 mm per pixel gives 25.4 / 0.254 = 100, and a size of 0 gives 300.
  if (dpiX) *dpiX = ResolutionToDpi(units, def->resolutionX * mm);
  if (dpiY) *dpiY = ResolutionToDpi(units, def->resolutionY * mm);
  if (width) *width = def->widthPx;
  if (height) *height = def->heightPx;
  return 0;
}

// Does nothing, and reports nothing, when the definition can't be opened for writing.
void SetDefModified(host::ObjectId defId, int modified) {
  host::Database *db = WorkingDatabase();
  if (!db) return;
  if (auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForWrite)) def->modified = modified != 0;
}

int IsDefModified(host::ObjectId defId, int *modified) {
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
  if (!def) {
    acutPrintf(" Can't open image def: %d\n", static_cast<int>(def.status()));
    return 0;
  }
  // *modified is never set to 0, so the caller has to initialise it.
  if (def->modified) *modified = 1;
  return 1;
}

int ResizeDefImage(int rows, int columns, host::ObjectId defId) {
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForWrite) : host::Opened<host::ImageDef>();
  if (!def) return 0;
  if (def->pixels() && def->widthPx == columns && def->heightPx == rows) {
    // TouchDefImage opens the same definition for writing, so this open must end first.
    def.close();
    return TouchDefImage(defId);
  }
  // The replacement is bitonal whatever the old pixels were, while the same-size path above keeps
  // their model.
  auto image = std::make_shared<host::PixelBuffer>();
  try {
    if (image->create(host::PixelModel::Bitonal, columns, rows) != host::PixelStatus::Ok) {
      acutPrintf("Resize error: New image could not be created.\n");
      ReportError(1);
      return 0;
    }
  } catch (const std::bad_alloc &) {
    acutPrintf("Resize error: New image could not be created.\n");
    ReportError(1);
    return 0;
  }
  // The parameters come as rows, columns, but the buffer and the definition take width first.
  if (def->setPixels(std::move(image), columns, rows) != host::Es::Ok) {
    acutPrintf("Resize error: New image is not valid.\n");
    ReportError(21);
    return 0;
  }
  return 1;
}

int ModifyImageEntity(host::ObjectId imageId, const double origin[2], const double scale[2], double angle) {
  host::Database *db = WorkingDatabase();
  auto image = db ? db->open<host::Entity>(imageId, host::OpenMode::ForWrite) : host::Opened<host::Entity>();
  auto *data = image ? std::get_if<host::ImageData>(image->editData()) : nullptr;
  if (!data) {
    acutPrintf(" Can't open image to change attributes\n");
    return 0;
  }
  // Scaling acts on the drawing's x and y axes, before the turn. With scale {2, 3} and a quarter
  // turn, u (0.1, 0) becomes (0.2, 0) and then (0, 0.2), and v (0, 0.1) becomes (0, 0.3) and then
  // (-0.3, 0).
  host::Vector3d u{data->u.x * scale[0], data->u.y * scale[1], 0};
  host::Vector3d v{data->v.x * scale[0], data->v.y * scale[1], 0};
  if (angle != 0) {
    const double c = std::cos(angle), s = std::sin(angle);
    u = {u.x * c - u.y * s, u.x * s + u.y * c, 0};
    v = {v.x * c - v.y * s, v.x * s + v.y * c, 0};
  }
  // Written as a negated comparison so that a NaN length is rejected along with zero. Nothing has
  // been stored in data up to here.
  if (!(cross(u, v).length() > 0)) {
    image.abandon();
    acutPrintf(" Can't modify image dimensions.  \n");
    return 0;
  }
  data->origin = {origin[0], origin[1], 0};
  data->u = u;
  data->v = v;
  // The definition may have been given a new size (a resized or turned
  // raster): the entity spans it from its new corner.
  if (auto def = db->open<host::ImageDef>(data->definition, host::OpenMode::ForRead); def && def->pixels()) {
    // If the definition doesn't open or has no pixels, the old size stays and the call still
    // succeeds.
    data->width = def->widthPx;
    data->height = def->heightPx;
  }
  return 1;
}

int AttachAndActivateImage(const std::string &path, const double corner[2]) {
  const int useDialogs = UseDialogBoxes();
  if (!DrawingReachable(useDialogs)) return 0;
  RastLayerState &state = currentState();
  host::ObjectId id;
  if (!AttachImage(path, useDialogs, &id, corner, state.imageLayer, state.color) || id.isNull()) return 0;
  // Unlike ActivateAttachedImage, this path neither deactivates the previous raster nor checks for
  // bitonal pixels. A failure from here on leaves the file attached.
  if (!SetActiveImage(id)) {
    ResetZevState();
    return 0;
  }
  // The settings are looked up again because the current layer may differ once SetActiveImage has
  // run; the corner is stored before the load.
  currentState().insertPoint[0] = corner[0];
  currentState().insertPoint[1] = corner[1];
  if (LoadActiveImageRaster(useDialogs)) return 1;
  ResetZevState();
  return 0;
}
