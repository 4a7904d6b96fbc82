// The separation output: colour layers drawn from the colour image's pixels,
// the groups ORed and written under temporary names beside their targets,
// then moved over the targets and attached inside one drawing transaction;
// any failure puts the old files back and aborts the transaction.
#include "plugin/images/colorsepoutput.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/symtab.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/enginedisplay.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorsepdata.h"
#include "plugin/images/colorseplayers.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageformats.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/paths.h"

namespace {

// The row handed to the engine, kept between runs and grown when a wider
// image comes (whole 32-bit words, one spare; filled byte by byte).
std::unique_ptr<uint32_t[]> RowBits;
size_t RowWords = 0;

const RastLayerState &currentState() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

// The value the colour tables hold for pixel x of a row, and the bits of
// it that tell colours apart.
uint32_t pixelKey(const host::PixelBuffer &p, const uint8_t *row, int x) {
  switch (p.model()) {
  case host::PixelModel::Palette8:
  case host::PixelModel::Grey8:
    return row[x];
  case host::PixelModel::Rgb24: {
    const uint8_t *q = row + 3 * static_cast<size_t>(x);
    return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
  }
  case host::PixelModel::Rgba32: {
    const uint8_t *q = row + 4 * static_cast<size_t>(x);
    return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
  }
  case host::PixelModel::Bitonal:
    break;
  }
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

uint32_t keyMask(host::PixelModel model) {
  switch (model) {
  case host::PixelModel::Palette8:
  case host::PixelModel::Grey8:
    return 0xFF;
  case host::PixelModel::Rgb24:
    return 0xFFFFFF;
  default:
    return 0xFFFFFFFF;
  }
}

// A file moved aside or into place, so that it can be moved back.
struct Placed {
  std::string target;
  std::string temporary; // the written file until it is moved over target
  std::string backup;    // the old target while the new one is in place
  bool moved = false;
  bool hadOld = false;
};

void removeQuietly(const std::string &path) {
  if (!path.empty()) std::remove(path.c_str());
}

// Puts every target back as it was; allocates nothing.
void restoreFiles(std::vector<Placed> &files) {
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (it->moved) {
      if (it->hadOld)
        std::rename(it->backup.c_str(), it->target.c_str());
      else
        std::remove(it->target.c_str());
      it->moved = false;
    } else if (it->hadOld) {
      removeQuietly(it->backup);
    }
    removeQuietly(it->temporary);
  }
}

// A fresh name in the target's folder, created empty; empty on failure.
std::string temporaryBeside(const std::string &target) {
  char buffer[PathBufferSize] = "";
  const size_t cut = target.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
  if (folder.size() >= sizeof buffer) return {};
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  if (!MakeTempTifName(buffer)) return {};
  const std::string name = buffer;
  if (name.size() > MaxSeparationPathBytes) {
    std::remove(name.c_str());
    return {};
  }
  return name;
}

// Layer i shown whole on a canvas of its own size, as it was made: the
// engine merges layers only while they share a view, and the previews
// zoomed them onto their boxes.
int32_t fullView(const CZevColorImage &image, int i) {
  reditLayerZoom zoom{};
  zoom.viewport = {0, 0, static_cast<double>(image.widthPx), static_cast<double>(image.heightPx)};
  zoom.canvasNrows = image.heightPx;
  zoom.canvasNcols = image.widthPx;
  zoom.layernum = i;
  return RasterEdit(REDIT_LAYER_ZOOM, &zoom);
}

} // namespace

std::string SeparationOutputPath(const std::string &folder, const std::string &name, const std::string &base,
                                 const std::string &extension) {
  std::string path = folder + name + "_" + base + "." + extension;
  if (path.size() > MaxSeparationPathBytes) return {};
  return path;
}

int ChooseSeparationFormat(CZevColorImage &image, int *formatType) {
  const size_t dot = image.fileName.find_last_of('.');
  image.baseName = dot == std::string::npos ? image.fileName : image.fileName.substr(0, dot);
  std::string extension;
  if (GetBitonalSaveFormats()->ExtByType(*formatType, &extension)) {
    image.extension = extension;
  } else {
    image.extension = "tif";
    *formatType = 22;
  }
  return 1;
}

int CreateColorLayers(CZevColorImage &image) {
  int32_t status = 0;
  for (int i = 0; i < image.colorCount && status == 0; ++i) {
    status = ReditSetCurLayer(i);
    if (status == 0) status = ReditCreateLayerImage(i, image.widthPx, image.heightPx, image.dpi, image.dpi);
  }
  if (status != 0) {
    ReportError(status);
    return 0;
  }
  return drawColorImageToKorvsetLayers(image);
}

int drawColorImageToKorvsetLayers(CZevColorImage &image) {
  if (!image._openReadImage() || image.Pixels() == nullptr) return 0;
  const host::PixelBuffer &pixels = *image.Pixels();
  const int width = pixels.width();
  const size_t words = (static_cast<size_t>(width) + 31) / 32 + 1;
  if (words > RowWords) {
    RowBits.reset(new (std::nothrow) uint32_t[words]);
    RowWords = RowBits ? words : 0;
    if (!RowBits) {
      image.CloseImage();
      ReportError(27);
      return 0;
    }
  }
  std::fill_n(RowBits.get(), RowWords, 0u);
  const bool palette = pixels.model() == host::PixelModel::Palette8;
  const uint32_t mask = keyMask(pixels.model());
  acutPrintf(" \n");
  acedSetStatusBarProgressMeter(DlgPromptText(201), 0, 100);
  const int step = image.colorCount > 0 ? 100 / image.colorCount : 100;
  int result = 1;
  for (int i = 0; i < image.colorCount && i < ColorTableSlots && result; ++i) {
    acedSetStatusBarProgressMeterPos(step * i);
    if (image.counts[i] == 0) continue;
    if (int32_t s = ReditSetCurLayer(i); s != 0) {
      ReportError(s);
      result = 0;
      break;
    }
    const uint32_t key = (palette ? static_cast<uint32_t>(image.indexes[i]) : static_cast<uint32_t>(image.colors[i])) & mask;
    auto *bytes = reinterpret_cast<uint8_t *>(RowBits.get());
    for (int y = 0; y < pixels.height(); ++y) {
      const uint8_t *row = pixels.row(y);
      bool any = false;
      for (int x = 0; x < width; ++x)
        if ((pixelKey(pixels, row, x) & mask) == key) {
          // Pixel x is bit 7 - x mod 8 of byte x / 8.
          bytes[static_cast<size_t>(x) >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
          any = true;
        }
      if (!any) continue;
      const int32_t s = ReditPutRow(y, RowBits.get());
      std::fill_n(RowBits.get(), RowWords, 0u);
      if (s != 0) {
        ReportError(s);
        result = 0;
        break;
      }
    }
  }
  acedRestoreStatusBar();
  image.CloseImage();
  return result;
}

int CloseColorLayers(const CZevColorImage &image) {
  int32_t last = 1;
  for (int i = image.colorCount - 1; i >= 0; --i)
    if (ReditSetCurLayer(i) == 0) last = RasterEdit(REDIT_CLOSE, nullptr);
  return last == 0 ? 1 : 0;
}

int FillSeparationColors(const CZevColorImage &image, CColorSepData &data) {
  if (!data.palette) return 0;
  for (int i = 0; i < data.colorCount && i < ColorTableSlots; ++i) {
    const auto c = static_cast<uint32_t>(image.colors[i]);
    SepPaletteEntry &e = data.palette->entries[static_cast<size_t>(i)];
    e.red = static_cast<uint8_t>(c & 0xFF);
    const bool grey = image.organization == OrgGrey;
    e.green = static_cast<uint8_t>(grey ? c & 0xFF : (c >> 8) & 0xFF);
    e.blue = static_cast<uint8_t>(grey ? c & 0xFF : (c >> 16) & 0xFF);
    e.flags = 0;
  }
  return 1;
}

int ListUnlockedLayers(std::vector<std::string> &names) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  auto table = db->open<host::SymbolTable>(db->tableId(host::TableKind::Layer), host::OpenMode::ForRead);
  if (!table) return 0;
  for (const host::ObjectId id : table->records()) {
    auto layer = db->open<host::LayerRecord>(id, host::OpenMode::ForRead);
    if (layer && !layer->locked) names.push_back(layer->name());
  }
  return 1;
}

int EnsureGroupLayers(const CColorSepData &data) {
  for (int n = 0; n < data.imageCount; ++n)
    if (data.CountImageColors(n) > 0 && *data.GetImageName(n) != '\0')
      EnsureLayer(data.GetImageName(n), currentState().color);
  return 1;
}

int AttachSeparationFile(const CZevColorImage &image, const std::string &path, const std::string &layerName,
                         host::ObjectId *attached) {
  const double origin[2] = {0, 0};
  host::ObjectId id;
  if (!AttachImage(path, 1, &id, origin, layerName, currentState().color)) return 0;
  *attached = id;
  return CopyImageOrientation(id, image.imageId) ? 1 : 0;
}

int WriteSeparationFiles(CZevColorImage &image, CColorSepData &data, int formatType, int layerMode) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return 0;
  std::vector<Placed> files;
  std::vector<std::string> layers;
  files.reserve(static_cast<size_t>(data.imageCount));
  layers.reserve(static_cast<size_t>(data.imageCount));
  int result = 1;
  // Every image written under a temporary name first.
  for (int n = 0; n < data.imageCount && result; ++n) {
    int base = -1;
    for (int k = 0; k < data.colorCount; ++k) {
      if (data.GetColorImage(k) != n) continue;
      if (int32_t s = fullView(image, k); s != 0) {
        ReportError(s);
        result = 0;
        break;
      }
      if (base < 0) {
        base = k;
      } else if (int32_t s = ReditOrLayerImage(base, k); s != 0) {
        ReportError(s);
        result = 0;
        break;
      }
    }
    if (base < 0 || !result) continue;
    const std::string name = data.GetImageName(n);
    Placed placed;
    placed.target = SeparationOutputPath(image.folder, name, image.baseName, image.extension);
    if (placed.target.empty() || !CColorSepData::IsValidImageName(name)) {
      PrintText(PromptText(1125), image.folder + name + "_" + image.baseName + "." + image.extension);
      result = 0;
      break;
    }
    placed.temporary = temporaryBeside(placed.target);
    if (placed.temporary.empty() || (FileExists(placed.target.c_str()) &&
                                     (placed.backup = temporaryBeside(placed.target)).empty())) {
      ReportLastOsError();
      PrintText(PromptText(1125), placed.target);
      removeQuietly(placed.temporary);
      result = 0;
      break;
    }
    placed.hadOld = !placed.backup.empty();
    files.push_back(placed);
    if (int32_t s = ReditSetCurLayer(base); s != 0) {
      ReportError(s);
      result = 0;
      break;
    }
    // A save that failed leaves no file to attach: an older file of the
    // same name is never taken for the result.
    if (int32_t s = ReditSaveImageAs(placed.temporary.c_str(), formatType, 0); s != 0) {
      ReportError(s);
      result = 0;
      break;
    }
    std::string layer;
    if (layerMode == SepLayerByName) layer = name;
    else if (layerMode == SepLayerExisting) data.GetImageLayerName(n, layer);
    if (layer.empty()) layer = currentState().imageLayer;
    layers.push_back(layer);
  }
  if (!result) {
    restoreFiles(files);
    return 0;
  }
  // The written files moved over their targets, the old ones kept aside.
  for (Placed &p : files) {
    if ((p.hadOld && std::rename(p.target.c_str(), p.backup.c_str()) != 0) ||
        std::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
      if (p.hadOld) std::rename(p.backup.c_str(), p.target.c_str());
      ReportLastOsError();
      PrintText(PromptText(1125), p.target);
      restoreFiles(files);
      return 0;
    }
    p.moved = true;
    p.temporary.clear();
  }
  // Attached all together or not at all.
  db->startTransaction();
  try {
    if (layerMode == SepLayerByName) EnsureGroupLayers(data);
    for (size_t k = 0; k < files.size() && result; ++k) {
      host::ObjectId id;
      result = AttachSeparationFile(image, files[k].target, layers[k], &id);
      acutPrintf("\n");
    }
  } catch (const std::bad_alloc &) {
    result = -1;
  }
  if (result != 1) {
    db->abortTransaction();
    restoreFiles(files);
    ReportError(result < 0 ? 27 : 24);
    return 0;
  }
  db->endTransaction();
  for (Placed &p : files)
    if (p.hadOld) removeQuietly(p.backup);
  return 1;
}
