// The colour image's attributes, holding its pixels, and the conversion to
// two colours that GBITONAL and the activation of a colour image run.
#include "plugin/images/colorimage.h"

#include <new>
#include <variant>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/imagegeom.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

namespace {

// Prints the catalogue message and then the detail. The detail goes through %s, so a percent sign
// in it would print as it stands.
void cannotOpen(const char *what) {
  PromptLine(PromptText(884));
  acutPrintf("%s", what);
}

int depthOf(host::PixelModel model) { return host::PixelBuffer::bitsPerPixel(model); }

int organizationOf(host::PixelModel model) {
  switch (model) {
  case host::PixelModel::Bitonal: return OrgBitonal;
  case host::PixelModel::Palette8: return OrgPalette;
  case host::PixelModel::Grey8: return OrgGrey;
  case host::PixelModel::Rgb24: return OrgRgb;
  case host::PixelModel::Rgba32: return OrgRgba;
  }
  // Reached only by a value outside the enumeration; such a model counts as RGB.
  return OrgRgb;
}

} // namespace

CZevColorImage::CZevColorImage() { Reset(); }

CZevColorImage::~CZevColorImage() { CloseImage(); }

// Init starts with this, so one object can be loaded with several images in turn, as the colour
// commands do when an image is refused. Nothing of the earlier image carries over.
void CZevColorImage::Reset() {
  CloseImage();
  imageId = defId = host::ObjectId();
  colorCount = paletteEntryCount = widthPx = heightPx = colorDepth = resolutionUnits = 0;
  fileName.clear(), sourceName.clear(), folder.clear(), baseName.clear(), extension.clear();
  mmPerPixelX = mmPerPixelY = width = height = dpi = 0;
  organization = OrgBitonal;
  for (int i = 0; i < ColorTableSlots; ++i) counts[i] = 0, colors[i] = 0, indexes[i] = i;
  pixelToModel = host::Matrix3d();
}

int CZevColorImage::Init(host::ObjectId id) {
  Reset();
  imageId = id;
  if (id.isNull()) {
    cannotOpen(" Can't open NULL image def\n");
    return 0;
  }
  host::Database *db = WorkingDatabase();
  {
    // The inner block closes the entity before the definition is opened; only the matrix and the
    // definition id are kept from it. A missing database also ends here, so db is not null further
    // down.
    auto image = db ? db->open<host::Entity>(id, host::OpenMode::ForRead) : host::Opened<host::Entity>();
    const auto *data = image ? std::get_if<host::ImageData>(&image->data()) : nullptr;
    if (data == nullptr) {
      cannotOpen(" Can't open image def\n");
      return 0;
    }
    pixelToModel = host::imagePixelToModel(*data);
    defId = data->definition;
  }
  {
    auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForRead);
    if (!def) {
      cannotOpen(" Can't open image def\n");
      return 0;
    }
    // The resolution is the size of one pixel in the definition's units. At 0.01 units per pixel
    // and 25.4 mm per unit, a pixel is 0.254 mm, and 2000 pixels give a width of 20 units.
    const double mm = host::millimetresPerUnit(def->resolutionUnits);
    mmPerPixelX = def->resolutionX * mm;
    mmPerPixelY = def->resolutionY * mm;
    resolutionUnits = static_cast<int>(def->resolutionUnits);
    width = def->widthPx * def->resolutionX;
    height = def->heightPx * def->resolutionY;
    // Depth and organization keep their reset values when the definition holds no pixels.
    if (def->pixels()) {
      colorDepth = depthOf(def->pixels()->model());
      organization = organizationOf(def->pixels()->model());
    }
    sourceName = def->sourceFile;
    fileName = FileNamePart(def->activeFile);
    // Cuts the name off the end, so the folder keeps its last separator and folder plus fileName
    // gives the active file again.
    folder = def->activeFile.substr(0, def->activeFile.size() - fileName.size());
  }
  // Taken from the x resolution alone.
  dpi = ResolutionToDpi(resolutionUnits, mmPerPixelX);
  if (!_openReadImage()) return 0;
  // For a palette image this is the palette's size, used or not, until CountImageColors works out
  // the colours that occur. For the other models it stays 0 until then.
  if (image_->model() == host::PixelModel::Palette8) colorCount = static_cast<int>(image_->palette().size());
  paletteEntryCount = colorCount;
  widthPx = image_->width();
  heightPx = image_->height();
  CloseImage();
  return 1;
}

// Needs the ids that Init sets. Callers pair it with CloseImage, so that the buffer is not held
// between operations.
int CZevColorImage::_openReadImage() {
  if (image_) return 1;
  if (imageId.isNull() || defId.isNull()) {
    acutPrintf(" _openReadImage - Init() not called\n");
    return 0;
  }
  host::Database *db = WorkingDatabase();
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
  if (!def) {
    acutPrintf("%s", acadErrorStatusText(def.status()));
    cannotOpen(" _openReadImage - Can't open image def\n");
    return 0;
  }
  if (!def->isLoaded()) {
    acutPrintf("%s", acadErrorStatusText(host::Es::InvalidInput));
    acutPrintf(" _openReadImage - Can't open image (IeImg)\n");
    return 0;
  }
  if (def->pixels()->empty()) {
    acutPrintf("\n _openReadImage - pImage not valid\n");
    return 0;
  }
  // Shared, not copied: whoever changes a definition's pixels gives it a new
  // buffer, so this one stays as read.
  image_ = def->pixels();
  return 1;
}

void CZevColorImage::CloseImage() { image_.reset(); }

// Keeps the old pixels, reduces to two colours, regenerates the drawing and asks for the save.
// When the save fails or an exception is thrown, restore puts the old pixels and the modified flag
// back.
int CZevColorImage::ConvertToBitonal() {
  // Kept to put back when the two-colour image is not saved: the command
  // then leaves the image as it found it.
  std::shared_ptr<host::PixelBuffer> before;
  bool wasModified = false;
  const auto restore = [&] {
    host::Database *db = WorkingDatabase();
    if (before == nullptr || db == nullptr) return;
    // Declared before the definition is opened, so it is destroyed after the handle and still in
    // force when the definition closes.
    DefReactorsOff off;
    if (auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForWrite)) {
      // The definition still has its old buffer, so there is nothing to put back.
      if (def->pixels() == before) return;
      // Read before the call because before is moved from there. The move also leaves it null, so
      // a second restore would do nothing.
      const int w = before->width(), h = before->height();
      def->setPixels(std::move(before), w, h);
      def->modified = wasModified;
    }
  };
  try {
    {
      host::Database *db = WorkingDatabase();
      auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForRead) : host::Opened<host::ImageDef>();
      // Holding the pointer is enough as a backup, since changed pixels come in a new buffer. The
      // flag is read now because the reduction may alter it.
      if (def) before = def->pixels(), wasModified = def->modified;
    }
    PromptLine(PromptText(1094));
    // No restore is needed here: the definition gets new pixels only when the whole reduction
    // succeeded.
    if (!ReduceImageColors(2)) return 0;
    acutPrintf("\n");
    const char *regen[] = {"_REGENALL"};
    acedCommandS(regen, 1);
    // The drawing has been regenerated by now, so it shows the two-colour image while the file
    // name is asked.
    const int saved = SaveDefAs(fileName, defId);
    if (!saved) restore();
    return saved;
  } catch (const std::bad_alloc &) {
    restore();
    ReportError(27);
  } catch (...) {
    restore();
    ReportError(27);
  }
  return 0;
}
