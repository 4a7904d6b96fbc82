// The raster text commands: GTEXT writes new text where the user points,
// GCTEXT replaces outlined raster text by typed text, GHTEXT edits a text of
// the drawing and burns it in place of the raster under it. A command that
// fails or is cancelled leaves the raster and the drawing as they were.
#include <optional>
#include <string>

#include "geomkit/geoangle.h"
#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/display.h"
#include "plugin/images/imageselect.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/rasterize/rastertextitem.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"

namespace {

enum : int {
  kTextEmptySelection = 7,
  kTextSelectKeywords = 141,
  kTextPickText = 1178,
  kTextHeight = 1188,
  kTextRotatedImage = 1189,
};

// The opening of all three: an active raster that is not turned.
bool textPrologue() {
  if (!RasterIsActive(RastLayerTable.current)) return false;
  if (IsImageRotated()) {
    ShowMessage(PromptText(kTextRotatedImage));
    return false;
  }
  return true;
}

double textSize() {
  host::Database *db = WorkingDatabase();
  return db ? db->sysVars().getReal("TEXTSIZE", 2.5) : 2.5;
}

} // namespace

int GTEXT() {
  if (!textPrologue()) return 0;
  host::Database *db = WorkingDatabase();
  double height = textSize(), angle = 0, point[2];
  acutPrintf("\n");
  if (!AskCentreAndDistance(&angle, &height, point)) return 0;
  CGtext item;
  item.setFromPoint(point, angle, height);
  db->startTransaction();
  if (!item.createItemMText()) {
    db->abortTransaction();
    return 0;
  }
  // A text that was not burnt takes its new entity with it.
  if (!RenderTextToRaster(item)) {
    db->abortTransaction();
    return 0;
  }
  if (!RastLayerTable.current->hybridMode) item.eraseItemEntity();
  db->endTransaction();
  return 1;
}

int GCTEXT() {
  if (!textPrologue()) return 0;
  RastLayerState *layer = RastLayerTable.current;
  acutPrintf("\n");
  G_POINT corners[4];
  if (!SelectRasterByPolygon(1, &layer->lastSelectMethod, PromptText(kTextSelectKeywords), corners)) {
    ZevCancelPick();
    return 0;
  }
  if (!ReditSelectionNotEmpty()) {
    PromptLine(PromptText(kTextEmptySelection));
    ZevCancelPick();
    return 0;
  }
  const double point[2] = {corners[0].x, corners[0].y};
  const geoPoint from{corners[0].x, corners[0].y}, to{corners[1].x, corners[1].y};
  const double angle = SnapAngleToFiveDegrees(geoAngleToPoint(&from, &to));
  double height = textSize();
  const std::string prompt = FormatText(PromptText(kTextHeight), height);
  if (!AskDistance(prompt.c_str(), point, &height)) {
    ZevCancelPick();
    return 0;
  }
  CGtext item;
  item.setFromPoint(point, angle, height);
  if (!item.createItemMText()) {
    ZevCancelPick();
    return 0;
  }
  // The text is drawn before the raster is touched, and the selection is
  // erased by the paste itself, so that an erase or a paste that fails
  // leaves the raster as it was.
  TextPicture picture;
  const int rendered = MakeTextPicture(item, &picture) == kTextRendered ? PasteTextPicture(picture, true) : 0;
  item.eraseItemEntity();
  ZevCancelPick();
  return rendered;
}

int GHTEXT() {
  if (!textPrologue()) return 0;
  RastLayerState *layer = RastLayerTable.current;
  ShowGraphicsScreen();
  acutPrintf("\n");
  host::ObjectId id;
  if (!PickTextEntity(&id, PromptText(kTextPickText))) return 0;
  CGtext item;
  if (!item.setFromEntity(id)) return 0;
  G_POINT vertices[5];
  for (int i = 0; i < 5; ++i) vertices[i] = {item.m_corners[i % 4].x, item.m_corners[i % 4].y};
  G_PGON polygon{};
  polygon.vertcnt = 5;
  polygon.closed = 1;
  polygon.vertlst = vertices;
  UcsToPixelVertices(&polygon);
  if (!SelectRasterInPolygon(1, &layer->lastSelectMethod, PromptText(kTextSelectKeywords), &polygon)) {
    ZevCancelPick();
    return 0;
  }
  // The text as it was, put back when the edited one cannot be burnt.
  host::Database *db = WorkingDatabase();
  std::optional<host::EntityData> before;
  if (auto entity = db->open<host::Entity>(id, host::OpenMode::ForRead)) before = entity->data();
  const bool edited = item.m_kind == 7 ? item.editItemText() : item.m_kind == 15 ? item.editItemMText() : false;
  if (!edited || !before) {
    ZevCancelPick();
    return 0;
  }
  // Drawn before the raster is touched, the selection erased by the paste
  // itself: a text that cannot be drawn, erased or pasted leaves the raster
  // as it was, and takes its edit back.
  TextPicture picture;
  const int rendered = MakeTextPicture(item, &picture) == kTextRendered ? PasteTextPicture(picture, true) : 0;
  ZevCancelPick();
  if (!rendered)
    if (auto entity = db->open<host::Entity>(id, host::OpenMode::ForWrite)) entity->setData(*before);
  return rendered;
}
