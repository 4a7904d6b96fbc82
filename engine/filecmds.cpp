// Pictures entering and leaving the engine: blank pictures, raster files
// read as the current image, the layer closed, and the status and extents
// reports. A new picture is made complete beside the current one and takes
// its place only then; only when memory is short is the current picture
// given up first and the attempt repeated.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/engineops.h"
#include "engine/rasteredit.h"

namespace {

// A complete new current picture: the picture, its working images and the
// reader's user data.
struct NewImage {
  rastImage image = nullptr;
  void* userData = nullptr;
  rioFormatId format = 0;
  WorkImages work;
  NewImage() = default;
  NewImage(const NewImage&) = delete;
  NewImage& operator=(const NewImage&) = delete;
  ~NewImage() {
    if (image) rastFreeImage(image);
    std::free(userData);
  }
  // Undo protection with journaling off and the working images.
  bool complete() {
    return rastUndoProtectImage(image) && rastUndoDisableImage(image) && work.make(image);
  }
  void install() {
    // Picks of the old picture name nothing in the new one.
    if (selectionIsOpen()) forgetSelection();
    closeCurrentImage();
    work.install();
    engine.current = std::exchange(image, nullptr);
    engine.userData = std::exchange(userData, nullptr);
    engine.loadedFormat = format;
    if (reditLayer* layer = engine.layers.current) {
      layer->image = engine.current;
      layer->userData = engine.userData;
    }
    setDisplayColors(engine.foreground, engine.foreground);
  }
};

// Runs the attempt once; when memory ran out while a current picture still
// takes room, closes that picture and runs it again.
template <class Attempt>
int32_t replaceCurrentImage(Attempt attempt) {
  int32_t status = attempt();
  if (status == REDIT_ST_NO_MEMORY && engine.current) {
    closeCurrentImage();
    status = attempt();
  }
  return status;
}

void storeLayerDPI(double rowDPI, double columnDPI) {
  if (reditLayer* layer = engine.layers.current) {
    layer->rowDPI = rowDPI;
    layer->columnDPI = columnDPI;
  }
}

bool isRlcName(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot && strcasecmp(dot + 1, "rlc") == 0;
}

bool memoryRanOut() { return rastGetLastError() == RAST_ERR_NOMEM; }

G_EXTENTS contentExtents(rastImage image) {
  G_EXTENTS e{0, 0, 0, 0};
  if (!image) return e;
  rastPackWhiteImage(image);
  rastPackBlackImage(image);
  rastGetImageBounds(image, &e.xmin, &e.ymin, &e.xmax, &e.ymax);
  return e;
}

bool isEmpty(const G_EXTENTS& e) {
  return e.xmin == 0 && e.ymin == 0 && e.xmax == 0 && e.ymax == 0;
}

G_EXTENTS mergeExtents(const G_EXTENTS& a, const G_EXTENTS& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::max(a.xmax, b.xmax),
          std::max(a.ymax, b.ymax)};
}

}  // namespace

int32_t createBlankImage(double width, double height, double columnDPI, double rowDPI) {
  if (!(height >= 1) || !(width >= 1) || !(rowDPI > 0) || !(columnDPI > 0) ||
      height > 4294967295.0 || width > 4294967295.0)
    return REDIT_ST_BAD_CREATE_SIZE;
  return replaceCurrentImage([&]() -> int32_t {
    NewImage next;
    rastClearLastError();
    next.image = rastAllocImage(height, width);
    if (!next.image) {
      if (memoryRanOut()) return REDIT_ST_NO_MEMORY;
      return rastGetLastError() == RAST_ERR_SIZE ? REDIT_ST_SIZE : REDIT_ST_FAILED;
    }
    rastSetImageDPI(next.image, rowDPI, columnDPI);
    if (!next.complete()) return REDIT_ST_NO_MEMORY;
    storeLayerDPI(rowDPI, columnDPI);
    next.install();
    return REDIT_OK;
  });
}

int32_t loadRasterFile(reditLoad* record) {
  const char* path = REDIT_LOAD_FN(record);
  if (path[0] == '\0') return REDIT_ST_FILE_NAME;
  FILE* file = std::fopen(path, "rb");
  if (!file) return REDIT_ST_FILE_NAME;
  rioFormatId format = REDIT_LOAD_FMT(record);
  if (format == 0 && isRlcName(path)) format = RIO_FMT_RLC;
  const double rowTarget = REDIT_LOAD_ROW_DPI(record), columnTarget = REDIT_LOAD_COLUMN_DPI(record);
  const double angle = REDIT_LOAD_ANGLE(record);

  const int32_t status = replaceCurrentImage([&]() -> int32_t {
    NewImage next;
    rastClearLastError();
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return REDIT_ST_NOT_RASTER;
    // The record's row DPI sets the target column DPI, and the other way round.
    if (rowTarget != 0 && columnTarget != 0)
      next.image = rastImportScaleImage(file, format, REDIT_LOAD_CALLBACK(record), &next.format,
                                        &next.userData, columnTarget, rowTarget, nullptr);
    else
      next.image = rastImportImage(file, format, REDIT_LOAD_CALLBACK(record), &next.format,
                                   &next.userData, nullptr);
    if (!next.image) return memoryRanOut() ? REDIT_ST_NO_MEMORY : REDIT_ST_NOT_RASTER;
    const bool warned = rastGetLastError() != RAST_OK;
    double rowDPI = rastGetImageRowDPI(next.image), columnDPI = rastGetImageColumnDPI(next.image);
    if (rowDPI == 0) rowDPI = engine.defaultRowDPI;
    if (columnDPI == 0) columnDPI = engine.defaultColumnDPI;
    rastSetImageDPI(next.image, rowDPI, columnDPI);
    if (angle != 0) {
      rastImage turned = rastRotateImage(next.image, angle, nullptr, 0);
      if (!turned) return REDIT_ST_NO_MEMORY;
      next.image = turned;
    }
    if (!next.complete()) return REDIT_ST_NO_MEMORY;
    storeLayerDPI(rowDPI, columnDPI);
    next.install();
    return warned ? REDIT_ST_READ_WARNING : REDIT_OK;
  });
  std::fclose(file);
  return status;
}

int32_t closeLayerImage() {
  removeCurrentLayer();
  return REDIT_OK;
}

void reportStatus(reditStatus* record) {
  rastImage c = engine.current;
  REDIT_STATUS_WIDTH(record) = c ? rastGetImageWidth(c) : 0;
  REDIT_STATUS_HEIGHT(record) = c ? rastGetImageHeight(c) : 0;
  REDIT_STATUS_ROW_DPI(record) = c ? rastGetImageRowDPI(c) : 0;
  REDIT_STATUS_COLUMN_DPI(record) = c ? rastGetImageColumnDPI(c) : 0;
  REDIT_STATUS_FORMAT(record) = c ? engine.loadedFormat : 0;
}

void reportBounds(reditBounds* record) {
  G_EXTENTS& image = *REDIT_BOUNDS_IMAGE(record);
  G_EXTENTS& selected = *REDIT_BOUNDS_SELECTION(record);
  image = selected = G_EXTENTS{0, 0, 0, 0};
  const SelectionState& s = engine.sel;
  if (!s.selecting || s.pickCount == 0) {
    image = contentExtents(engine.current);
  } else if (s.pickHeld) {
    image = contentExtents(engine.current);
    selected = contentExtents(engine.register1);
  } else if (s.lastPickCode == REDIT_ALL && !s.unpicked) {
    selected = mergeExtents(contentExtents(engine.current), contentExtents(engine.selection));
  } else if (s.mode == REDIT_MODE_REMOVE) {
    image = contentExtents(engine.selection);
    selected = contentExtents(engine.current);
  } else {
    image = contentExtents(engine.current);
    selected = contentExtents(engine.selection);
  }
}
