// The table of open rasters: opening records from the template, closing
// them all (the template then carries the last current record, its failure
// flag with it), saving a raster's engine layer, and the geometry that
// keeps a record, the raster frame and the engine layer in step.
#include "plugin/commands/openrasters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/rasteredit.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/images/imagecommands.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "host/app/facade.h"

// The position of a record in the table is also the number of its engine layer, so the order of
// records must match the engine's. NewRastLayer appends a record and makes it current;
// CloseAllRastLayers releases them all and points current back at the template. Between the two,
// current points into records, which is why anything needed from it has to be copied before the
// records are deleted.
RastLayerTableType RastLayerTable = {0, 0, &RasterSettings, nullptr};

namespace {

// The template's units as the first open found them, put back at close.
double TemplateUnitsPerInch = 0;
bool TemplateUnitsTaken = false;

// Looks only at the first before records; with 0 the table, possibly still null, is not read.
bool NameInUse(const char *name, int before) {
  for (int i = 0; i < before; ++i)
    if (std::strcmp(RastLayerTable.records[i]->layerName, name) == 0) return true;
  return false;
}

} // namespace

int NewRastLayer() {
  RastLayerTableType &t = RastLayerTable;
  // Taken before any raster can change the units, because closing overwrites the template with the
  // current record.
  if (!TemplateUnitsTaken) {
    TemplateUnitsPerInch = RasterSettings.unitsPerInch;
    TemplateUnitsTaken = true;
  }
  // The array is full exactly when count is a multiple of 8: at 0 the null pointer gets its first
  // 8 places, at 8 it grows to 16. This holds only while records are added one at a time.
  if (t.count % 8 == 0) {
    // The result goes into its own variable so that a failed realloc does not lose the old array.
    void *grown = std::realloc(t.records, sizeof(RastLayerState *) * (t.count + 8));
    if (grown == nullptr) {
      ReportError(1);
      return 0;
    }
    t.records = static_cast<RastLayerState **>(grown);
  }
  // The copy shares the template's extension list. Records come from new and must go through
  // delete, while the array holding them belongs to realloc and free.
  RastLayerState *record = new (std::nothrow) RastLayerState(RasterSettings);
  if (record == nullptr) {
    ReportError(1);
    return 0;
  }
  const int index = t.count;
  char name[32];
  // With two records named L1 and L3 the search starts at L3, finds it taken and settles on L4.
  for (int n = index + 1;; ++n) {
    std::snprintf(name, sizeof name, "L%d", n);
    if (!NameInUse(name, index)) break;
  }
  // A further raster takes its units from the one opened before it, not from the template.
  if (index > 0) record->unitsPerInch = t.records[index - 1]->unitsPerInch;
  CopySetting(record->fileName, "UNNAMED");
  CopySetting(record->layerName, name);
  // The table changes only once nothing can fail any more.
  t.records[index] = record;
  t.count = index + 1;
  t.currentIndex = index;
  t.current = record;
  return 1;
}

int CloseAllRastLayers() {
  RastLayerTableType &t = RastLayerTable;
  if (t.count == 0 || t.records == nullptr) return 0;
  // Must precede the loop, which deletes the record that current points to.
  RasterSettings = *t.current;
  for (int i = 0; i < t.count; ++i) {
    // RasterEdit closes whichever layer is current in the engine, so each one is selected first.
    ReditSetCurLayer(i);
    RasterEdit(REDIT_CLOSE, nullptr);
    delete t.records[i];
  }
  std::free(t.records);
  t.records = nullptr;
  t.count = 0;
  t.currentIndex = 0;
  // The old pointer refers to a deleted record by now.
  t.current = &RasterSettings;
  // These fields came over from the closed raster; left alone, they would make the next record
  // opened from the template look loaded and named.
  RasterSettings.dpi = 0;
  RasterSettings.loaded = 0;
  RasterSettings.named = 0;
  RasterSettings.attached = 1;
  ReditSetCurLayer(0);
  // The colours are those of the last current record, which the template has just taken over.
  reditColor colour{RasterSettings.color, -1, RasterSettings.highlightColor, nullptr};
  RasterEdit(REDIT_COLOR, &colour);
  reditDefaults defaults{200, 200};
  RasterEdit(REDIT_SET_DEFAULTS, &defaults);
  // Comes after the copy of the current record, which brought that raster's own units with it.
  if (TemplateUnitsTaken) RasterSettings.unitsPerInch = TemplateUnitsPerInch;
  return 1;
}

int AnyRastLayerFailed() {
  for (int i = 0; i < RastLayerTable.count && RastLayerTable.records; ++i)
    if (RastLayerTable.records[i]->failed) return 1;
  return 0;
}

// One failed raster makes every record unusable, so SaveRastLayer then refuses the intact ones as
// well.
int RastLayerUsable(const RastLayerState *record) {
  return RastLayerTable.count > 0 && record != nullptr && record->loaded == 1 && AnyRastLayerFailed() == 0 ? 1 : 0;
}

int AnyRastLayerEditable() {
  for (int i = 0; i < RastLayerTable.count && RastLayerTable.records; ++i)
    if (RastLayerUsable(RastLayerTable.records[i]) && RastLayerTable.records[i]->hidden == 0) return 1;
  return 0;
}

// The name must not be null. The checks come before any engine call, so a refusal leaves the
// engine's current layer alone.
int SaveRastLayer(int index, const char *name) {
  RastLayerTableType &t = RastLayerTable;
  if (index < 0 || index >= t.count || t.records == nullptr) return 0;
  RastLayerState *record = t.records[index];
  if (!RastLayerUsable(record) || record->hidden == 1) return 0;
  reditSave save{};
  // A name of exactly the field's size is refused too, since the NUL needs a place.
  if (std::strlen(name) >= sizeof save.fn) {
    PrintText(PromptText(1125), name);
    return 0;
  }
  std::strcpy(REDIT_SAVE_FN(&save), name);
  // Takes the text from the last dot on: "plan.v2.tif" gives ".tif", and a name without a dot
  // gives an empty extension.
  const char *dot = std::strrchr(name, '.');
  const char *extension = dot ? dot : "";
  REDIT_SAVE_ANGLE(&save) = record->saveAngle;
  REDIT_SAVE_FMT(&save) = record->saveFormat;
  ReditSetCurLayer(index);
  if (int32_t status = RasterEdit(REDIT_SAVE, &save); status != 0) {
    ReportError(status);
    ReditSetCurLayer(t.currentIndex);
    return 0;
  }
  PromptLine(FormatText(PromptText(78), name).c_str());
  // Only a successful save gets here. The name may be the record's own fileName, as CopySetting
  // copes with overlap.
  CopySetting(record->fileName, name);
  CopySetting(record->saveExt, extension);
  return 1;
}

// With no raster open the index check in SaveRastLayer refuses, so the template is not marked
// named.
int SaveCurrentRastLayer(const char *name) {
  if (!SaveRastLayer(RastLayerTable.currentIndex, name)) return 0;
  RastLayerTable.current->named = 1;
  return 1;
}

void UpdateRastLayerGeometry(double x, double y) {
  RastLayerState &r = *RastLayerTable.current;
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  r.pixelWidth = status.width;
  r.pixelHeight = status.height;
  // Differing row and column resolutions are averaged: 200 and 300 give 250.
  r.dpi = (status.rowDpi + status.columnDpi) / 2;
  // Drawing units per pixel: 25.4 units per inch at 254 dpi give 0.1, so 1000 pixels span 100
  // units. Without a resolution the extents shrink to the point (x, y).
  const double size = r.dpi != 0 ? r.unitsPerInch / r.dpi : 0;
  r.insertPoint[0] = x;
  r.insertPoint[1] = y;
  r.extents[0] = x;
  r.extents[1] = y;
  r.extents[2] = x + r.pixelWidth * size;
  r.extents[3] = y + r.pixelHeight * size;
  const double corner[2] = {r.extents[0], r.extents[3]};
  // The frame takes the inverse, pixels per drawing unit (10 in the same example), and the upper
  // left corner instead of the lower left.
  SetRasterFrame(r.unitsPerInch != 0 ? r.dpi / r.unitsPerInch : 1.0, corner);
  double point[2] = {x, y};
  UcsToPixel(point);
  PixelToWcs(point);
  ReditSetLayerInsert(RastLayerTable.currentIndex, r.unitsPerInch != 0 ? 1 / r.unitsPerInch : 0, point);
}

// When 0 is returned, box still holds its start values and must not be used as an extent.
int RastLayersExtents(double box[4], int *dpi, double *pixelSize) {
  box[0] = box[1] = 2147483647.0;
  box[2] = box[3] = 0;
  *pixelSize = 10000;
  *dpi = 0;
  int counted = 0;
  for (int i = 0; i < RastLayerTable.count && RastLayerTable.records; ++i) {
    const RastLayerState &r = *RastLayerTable.records[i];
    if (r.loaded != 1 || r.attached != 1 || r.hidden == 1) continue;
    ++counted;
    if (r.extents[0] < box[0]) box[0] = r.extents[0];
    if (r.extents[1] < box[1]) box[1] = r.extents[1];
    if (r.extents[2] > box[2]) box[2] = r.extents[2];
    if (r.extents[3] > box[3]) box[3] = r.extents[3];
    // A record without a resolution still widens the box but is left out here, which avoids
    // dividing by zero. Pixel sizes 0.1 and 0.005 leave 0.005 with the dpi of the second, its
    // fraction cut off.
    if (r.dpi != 0 && r.unitsPerInch / r.dpi < *pixelSize) {
      *pixelSize = r.unitsPerInch / r.dpi;
      *dpi = static_cast<int>(r.dpi);
    }
  }
  return counted;
}

void ExtendDrawingToRasters() {
  double box[4];
  int dpi = 0;
  double size = 0;
  if (RastLayersExtents(box, &dpi, &size) >= 1) ExtendDrawingWindow(box[0], box[1], box[2], box[3]);
}

// The order matters, as the union reads the extents just computed. The current record counts only
// if it is already marked loaded and attached and is not hidden.
void UpdateGeometryAndExtendDrawing(double x, double y) {
  UpdateRastLayerGeometry(x, y);
  ExtendDrawingToRasters();
}

void PrintRasterExtents() {
  reditStatus status{};
  RasterEdit(REDIT_STATUS, &status);
  reditBounds bounds{};
  RasterEdit(REDIT_BOUNDS, &bounds);
  double box[4] = {bounds.image.xmin, bounds.image.ymin, bounds.image.xmax, bounds.image.ymax};
  PixelToUcsBox(box);
  // An image is skipped only when both its width and height are zero; a box flat in one direction
  // is still printed.
  if (RastLayerTable.current->dpi == 0 || (box[0] == box[2] && box[1] == box[3])) return;
  PrintText(PromptText(75), box[0], box[1], box[2], box[3]);
  acutPrintf("\n");
}

void RemoveLastAttachedImage() { RemoveImageDictEntry(LastAttachedImageName()); }
