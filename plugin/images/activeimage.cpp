// The active image record and the operations that make an image active, ask
// about it and release it. The transforms live in imagetransform.cpp.
#include "plugin/images/activeimage.h"

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/commands/enginezoom.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/commandtable.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/input.h"

namespace {

// Constructed during static initialisation, so it is in the reset state
// before the entry point runs.
CZevState zevState;

// The active image entity open for read; an empty handle (and a line
// printed) when there is none or it does not open.
host::Opened<host::Entity> openActiveImage(host::ObjectId id) {
  host::Database *db = WorkingDatabase();
  if (!db || id.isNull()) return {};
  // The id is opened as a plain entity, whatever its kind, so each caller must still check that it
  // holds ImageData before reading image fields.
  return db->open<host::Entity>(id, host::OpenMode::ForRead);
}

} // namespace

CZevState::CZevState() = default;
CZevState::~CZevState() = default;

// Reads the entity through imageId_, so SetImageId has to run first.
int CZevState::UpdateDefFromImage() {
  if (imageId_.isNull()) {
    acutPrintf(" Image entity not set\n");
    return 0;
  }
  auto image = openActiveImage(imageId_);
  // get_if gives null for an entity that is not an image, so a wrong kind and a failed open take
  // the same exit below.
  const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
  if (!data) {
    acutPrintf(" Can't open image\n");
    return 0;
  }
  imageDefId_ = data->definition;
  return 1;
}

// Clears the record only. The image reactor is separate and has to be let go through
// ReleaseImageReactor or ForgetImageReactor.
void CZevState::Reset() {
  imageId_ = imageDefId_ = pickImageId_ = pickDefId_ = targetId_ = saveDefId_ = host::kNullId;
  mode_ = 1;
}

CZevState &GetZevState() { return zevState; }

void ResetZevState() { zevState.Reset(); }

int SetActiveImage(host::ObjectId id) {
  if (id.isNull()) return 0;
  // The image id goes in before UpdateDefFromImage, which looks the definition up from it. The
  // image itself then becomes the target.
  zevState.SetImageId(id);
  zevState.UpdateDefFromImage();
  zevState.SetTargetId(id);
  return 1;
}

// Uses opening the named objects dictionary as the test that the database can be worked with. The
// handle is a temporary, so it is gone again on return.
int IsDrawingAvailable() {
  host::Database *db = WorkingDatabase();
  if (!db) return 0;
  return db->open<host::Dictionary>(db->namedObjectsDictionaryId(), host::OpenMode::ForRead) ? 1 : 0;
}

// Needs both the image and its definition. It prints message 858 itself on failure, so callers
// such as ZevTouchImage return 0 without a message of their own.
int IsImageActive() {
  if (!zevState.GetImageId().isNull() && !zevState.GetImageDefId().isNull()) return 1;
  PromptLine(PromptText(858));
  return 0;
}

int ZevIsDefLoaded() {
  host::Database *db = WorkingDatabase();
  if (zevState.GetImageDefId().isNull()) return 0;
  // Without a database this yields an empty handle, so that case shares the message and exit of a
  // failed open.
  auto def = db ? db->open<host::ImageDef>(zevState.GetImageDefId(), host::OpenMode::ForRead)
                : host::Opened<host::ImageDef>();
  if (!def) {
    acutPrintf(" Can't open image def\n");
    return 0;
  }
  return def->isLoaded() ? 1 : 0;
}

// The result says whether the image could be read, not whether it is clipped. *flag is written
// only when it is, so the caller must set it to 0 beforehand.
int IsActiveImageClipped(int *flag) {
  auto image = openActiveImage(zevState.GetImageId());
  const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
  if (!data) return 0;
  if (data->clipped) *flag = 1;
  return 1;
}

int UpdateActiveImageEntity() {
  if (zevState.GetImageId().isNull()) return 0;
  ads_name name;
  // acdbEntUpd takes an ads_name, so the object id is converted first.
  acdbGetAdsName(name, zevState.GetImageId());
  acdbEntUpd(name);
  return 1;
}

// Maps a status code to a catalogue text and shows it in an alert box when alert is 1, else on the
// command line. Code 5 with alert 0, as ZevImageChangedSize passes it, prints text 785. Codes not
// listed, such as 6, show nothing.
void ZevReportError(int code, const char *, int alert) {
  int text = 0;
  switch (code) {
  case 1: case 2: case 3: text = 783; break;
  case 4: text = 784; break;
  case 5: case 7: case 8: case 9: text = 785; break;
  default: return;
  }
  if (alert == 1) AlertBox(PromptText(text));
  else PromptLine(PromptText(text));
}

int ZevInitializeImageState(int alert, double *dpiX, double *dpiY, int *width, int *height, int *, int *, int *) {
  if (!InitImageCoordinates()) {
    acutPrintf(" ERROR InitializeImageState(): Couldn't init coordinates\n");
    zevState.Reset();
    return 0;
  }
  const host::ObjectId def = zevState.GetImageDefId();
  if (def.isNull()) {
    acutPrintf(" ERROR InitializeImageState(): Don't have valid def\n");
    zevState.Reset();
    return 0;
  }
  double dx = 0, dy = 0;
  int w = 0, h = 0;
  if (int status = GetDefResolution(def, &dx, &dy, &w, &h); status != 0) {
    ZevReportError(status, "ZevInitializeImageState", alert);
    return 0;
  }
  // Each output may be null. They are filled before the reactor and the pick definition are set
  // up, so they can hold values even when 0 is returned.
  if (dpiX) *dpiX = dx;
  if (dpiY) *dpiY = dy;
  if (width) *width = w;
  if (height) *height = h;
  if (!AttachImageReactor(zevState.GetImageId())) {
    zevState.Reset();
    return 0;
  }
  // The reactor is attached by now, so a failure from here on must release it as well as reset the
  // state.
  if (!CreatePickDef()) {
    acutPrintf(" ERROR InitializeImageState(): Couldn't create pick def\n");
    zevState.Reset();
    ReleaseImageReactor();
    return 0;
  }
  // Reached only when every step succeeded.
  SetDefModified(def, 1);
  return 1;
}

int ZevImageChangedSize(int rows, int columns) {
  if (!IsImageActive()) return 0;
  const int main = ResizeDefImage(rows, columns, zevState.GetImageDefId());
  // The pick definition takes the same size as the main one and is tried only after that one was
  // resized. The layer is shown again only when both succeeded.
  const int pick = main ? ResizeDefImage(rows, columns, zevState.GetPickDefId()) : 0;
  if (main && pick) {
    ReditShowLayer(0);
    return 1;
  }
  ZevReportError(5, "ZevImageChangedSize", 0);
  return 0;
}

int ZevModifyImageEntity(const double origin[2], const double scale[2], double rotation) {
  if (!IsImageActive()) return 0;
  if (!ModifyImageEntity(zevState.GetImageId(), origin, scale, rotation)) {
    ZevReportError(5, "ZevModifyImageEntity", 0);
    return 0;
  }
  return 1;
}

int ZevTouchImage() {
  if (!IsImageActive()) return 0;
  return TouchDefImage(zevState.GetImageDefId());
}

int ZevRefreshImage() {
  if (!IsImageActive()) return 0;
  const int touched = TouchDefImage(zevState.GetImageDefId());
  ReditShowLayer(0);
  // The layer is shown whether or not the touch worked; the result reports the touch alone.
  return touched;
}

// Differs from ZevReleaseState in that the reactor is forgotten rather than released and the pick
// key stays in the dictionary.
int ZevResetState() {
  ForgetImageReactor();
  zevState.Reset();
  return 1;
}

int ZevReleaseState() {
  ReleaseImageReactor();
  zevState.Reset();
  GcDefDictionary().RemovePickKey();
  return 1;
}

void ZevActiveImageModified() {
  // The current layer's settings win; RasterSettings serves when no layer is current.
  const RastLayerState *state = RastLayerTable.current ? RastLayerTable.current : &RasterSettings;
  // With the setting at 1 and a command running, the image stays active: its transforms are
  // recomputed and the definition is flagged as changed instead.
  if (state->closeOnExternalChange == 1 && !IsCommandActive()) {
    GINACTIVE();
    return;
  }
  InitImageCoordinates();
  SetDefChangedFlag();
}

// Unlike a modification, an erased image goes to GINACTIVE whatever the setting and whether or not
// a command is running.
void ZevActiveImageErased() { GINACTIVE(); }
