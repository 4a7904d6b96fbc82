// The object grabber's two feeders: rows decoded from a raster file and rows
// read from a tiled picture.
#include <algorithm>

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrobjgb.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/rioformat.h"
#include "korvane/rio/riostream.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrobjgb";
constexpr const char* kIllegal = "VrObjectGrabber - Indecipherable or illegal raster file";

struct FileRows {
  RCB* raster;
};

const int32_t* nextFileRow(void* context) {
  auto* rows = static_cast<FileRows*>(context);
  rioSwapRasterSlines(rows->raster);
  return rioReadRasterSline(rows->raster);
}

struct PictureRows {
  const TPicture* picture;
  int32_t* sline;
  uint32_t next;
  uint32_t lastRow;
};

const int32_t* nextPictureRow(void* context) {
  auto* rows = static_cast<PictureRows*>(context);
  if (rows->next > rows->lastRow) return nullptr;
  GetSlineTPicture(rows->picture, rows->next++, rows->sline, 0, rows->picture->columns - 1,
                   nullptr);
  return rows->sline;
}

}  // namespace

VrObjectSet* VrObjectGrabberFile(FILE* file, int32_t format) {
  // The file is the caller's in every outcome, failure included: closing it
  // here would leave the caller a closed handle to close again.
  rioStream* stream = file != nullptr ? rioOpenStream(file, "r") : nullptr;
  if (stream == nullptr) {
    vrLogError(kSource, 102, VR_LEVEL_FATAL, file != nullptr ? VR_ERR_NOMEM : VR_ERR_RASTER,
               file != nullptr ? "VrObjectGrabber - Insufficient memory" : kIllegal, nullptr, 0);
    return nullptr;
  }
  rioStatus status = RIO_OK;
  RCB* raster = rioOpenRasterRead(stream, format, &status, nullptr);
  if (raster == nullptr) {
    rioCloseStream(stream);
    vrLogError(kSource, 102, VR_LEVEL_FATAL, VR_ERR_RASTER, kIllegal, nullptr, 0);
    return nullptr;
  }
  const int32_t rows = rioGetRasterRows(raster), columns = rioGetRasterColumns(raster);
  const double dpi = vrPageDpi(rioGetRasterColumnDPI(raster));
  FileRows feed{raster};
  VrObjectSet* set = nullptr;
  rioStatus ended = RIO_OK;
  try {
    set = VrObjectGrabber(nextFileRow, &feed, 0, 0, columns, rows, dpi);
    ended = rioGetRasterError(raster);
  } catch (...) {
    rioCloseRaster(raster);
    rioCloseStream(stream);
    throw;
  }
  rioCloseRaster(raster);
  rioCloseStream(stream);
  // A page that stops decoding part way is reported, not handed on as whole.
  if (ended != RIO_OK && ended != RIO_EOP && ended != RIO_TIFF_WARNING) {
    VrFreeObjectSet(set);
    const bool memory = ended == RIO_NO_MEMORY;
    vrLogError(kSource, 507, VR_LEVEL_FATAL, memory ? VR_ERR_NOMEM : VR_ERR_RASTER,
               memory ? "VrObjectGrabber - Insufficient memory" : kIllegal, nullptr, 0);
    return nullptr;
  }
  return set;
}

VrObjectSet* VrObjectGrabberImage(const TPicture* picture) {
  if (picture == nullptr || picture->rows == 0 || picture->columns == 0) return nullptr;
  uint32_t minColumn, minRow, maxColumn, maxRow;
  GetTPictureBounds(picture, &minColumn, &minRow, &maxColumn, &maxRow);
  maxColumn = std::min(maxColumn, picture->columns - 1);
  maxRow = std::min(maxRow, picture->rows - 1);
  // Rows are read over the whole width: its worst row, a run at every second
  // column, takes two values a run and the end pair, within width + 5 values.
  int32_t* sline = alloc_sline(picture->columns);
  if (sline == nullptr) {
    vrLogError(kSource, 465, VR_LEVEL_FATAL, VR_ERR_NOMEM, "VrObjectGrabber - Insufficient memory",
               nullptr, 0);
    return nullptr;
  }
  PictureRows feed{picture, sline, 0, maxRow};
  VrObjectSet* set = nullptr;
  try {
    set = VrObjectGrabber(nextPictureRow, &feed, int32_t(minColumn), int32_t(minRow),
                          int32_t(maxColumn), int32_t(maxRow), picture->columnDPI);
  } catch (...) {
    free_sline(sline);
    throw;
  }
  free_sline(sline);
  return set;
}
