// Image API: pictures read from and written to raster files, and a file's
// header read without its rows. The C stream stays the caller's; each call
// opens and closes its own file-layer stream.
#include <cstdlib>

#include "rastapi/rastapi.h"
#include "rastapi/rastcheck.h"
#include "korvane/rastconvert.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/rioformat.h"
#include "korvane/rio/riostream.h"

// Checks the caller's arguments, then hands imports and exports to the picture functions and
// passes their results straight back; a refused import answers null, a refused export 0. The
// header read does its own work instead: it opens a file-layer stream, opens an RCB on it, copies
// out size, resolution and format, and closes both in reverse order. Callbacks and user data of
// the imports and exports go through untouched.
rastImage rastImportImage(FILE* stream, rioFormatId format, rastProgressFunc progress,
                          rioFormatId* readFormat, void** userData, rioReadPageFunc pageFunc) {
  if (!api_arg(stream, "rastImportImage")) return nullptr;
  return ImportTPicture(stream, format, progress, readFormat, userData, pageFunc);
}

rastImage rastImportScaleImage(FILE* stream, rioFormatId format, rastProgressFunc progress,
                               rioFormatId* readFormat, void** userData, double rowDPI,
                               double columnDPI, rioReadPageFunc pageFunc) {
  if (!api_arg(stream, "rastImportScaleImage")) return nullptr;
  return ImportScaleTPicture(stream, format, progress, readFormat, userData, 0, rowDPI,
                             columnDPI, 0, 0, pageFunc);
}

int32_t rastExportImage(FILE* stream, rastImage image, rioFormatId format, void* userData,
                        rastProgressFunc progress, rioWritePageFunc pageFunc) {
  constexpr const char* kName = "rastExportImage";
  if (!api_image(image, kName) || !api_arg(stream, kName)) return 0;
  return ExportTPicture(stream, image, format, userData, progress, pageFunc);
}

int32_t rastExportImageWindow(FILE* stream, rastImage image, rioFormatId format,
                              void* userData, rastProgressFunc progress, const void*,
                              const G_EXTENTS* window, int32_t origin) {
  constexpr const char* kName = "rastExportImageWindow";
  if (!api_image(image, kName) || !api_arg(stream, kName) || !api_arg(window, kName))
    return 0;
  // An inverted window is as unusable as one reaching outside.
  const bool inside = window->xmin >= 0 && window->ymin >= 0 &&
                      window->xmax <= double(image->columns) - 1 &&
                      window->ymax <= double(image->rows) - 1 && window->xmin <= window->xmax &&
                      window->ymin <= window->ymax;
  // The limits are inclusive and tested before truncation: in a picture 100 columns wide an xmax
  // of 99 passes and 99.5 is refused. Subtracting 1 as a double gives -1 for a size of 0 instead
  // of wrapping round, and a NaN in the window fails its comparisons.
  if (!api_value(inside, kName)) return 0;
  // The window goes over as row before column: ymin, xmin, ymax, xmax.
  return ExportTPictureWindow(stream, image, format, userData, progress, nullptr,
                              trunc_to_int32(window->ymin), trunc_to_int32(window->xmin),
                              trunc_to_int32(window->ymax), trunc_to_int32(window->xmax), origin);
}

// Size, resolution and format are written on success alone. After a 0, status holds the reason,
// unless a null argument was refused, which happens before status is first set.
int32_t rastReadHeaderFromImageFile(FILE* stream, rioFormatId format, rioFormatId* readFormat,
                                    double* rows, double* columns, double* columnDPI,
                                    double* rowDPI, int32_t* status) {
  constexpr const char* kName = "rastReadHeaderFromImageFile";
  if (!api_arg(stream, kName) || !api_arg(rows, kName) || !api_arg(columns, kName) ||
      !api_arg(columnDPI, kName) || !api_arg(rowDPI, kName) || !api_arg(status, kName))
    return 0;
  *status = 0;
  rioStream* input = rioOpenStream(stream, "r");
  if (!input) {
    *status = RAST_ERR_NOMEM;
    rastFail(RAST_ERR_NOMEM, kName);
    return 0;
  }
  RCB* rcb = rioOpenRasterRead(input, format, status, nullptr);
  // A code the opener left in status is replaced by RAST_ERR_NOT_RASTER. The stream opened above
  // still has to be closed here.
  if (!rcb) {
    *status = RAST_ERR_NOT_RASTER;
    rioCloseStream(input);
    return 0;
  }
  *columnDPI = rioGetRasterColumnDPI(rcb);
  *rowDPI = rioGetRasterRowDPI(rcb);
  *rows = rioGetRasterRows(rcb);
  *columns = rioGetRasterColumns(rcb);
  if (readFormat) *readFormat = rioGetRasterReadFormat(rcb);
  // A reader's user data is the caller's to free, and this caller has none.
  std::free(rioGetRasterUserData(rcb));
  // Cleared before the close, so that the raster does not hold a pointer to freed memory.
  rioSetRasterUserData(rcb, nullptr);
  // The raster closes before the stream it was opened on.
  rioCloseRaster(rcb);
  rioCloseStream(input);
  return 1;
}
