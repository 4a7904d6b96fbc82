// The rotation path: the whole input imported into a tiled picture, turned, and
// offered row by row through a reading RCB without a stream.
#include <algorithm>
#include <cstdint>

#include "korvane/rio/riolines.h"
#include "korvane/rotate.h"
#include "korvane/rio/tileio.h"
#include "translator/translate.h"

RCB* ImportRotated(TranslateRequest* request) {
  rioFormatId found = 0;
  TPicture* picture =
      ImportTPicture(request->inputFile, request->inputFormat, nullptr, &found, nullptr, nullptr);
  if (!picture) {
    ShowTranslateError("Cannot import input file");
    return nullptr;
  }
  request->inputFormat = found;
  if (found == RIO_FMT_TAGGED) {
    FreeTPicture(picture);
    ShowTranslateError("Cannot import input file");
    return nullptr;
  }
  request->picture = picture;
  rioStatus status = RIO_OK;
  RCB* reader = rioAllocRCB(&status);
  if (!reader) {
    ShowTranslateError(TranslateErrorText(status));
    return nullptr;
  }
  // Turned counter-clockwise as displayed. The turned picture may be larger
  // than the page (its sizes in whole tiles); the page's corners tell where in
  // it the page lies.
  const double angle = -request->rotation * 0.017453292519943295;
  int64_t minX = 0, minY = 0, maxX = int64_t(picture->columns) - 1, maxY = int64_t(picture->rows) - 1;
  if (angle != 0) {
    const int32_t cornerX[4] = {0, int32_t(maxX), int32_t(maxX), 0};
    const int32_t cornerY[4] = {0, 0, int32_t(maxY), int32_t(maxY)};
    minX = minY = INT64_MAX;
    maxX = maxY = INT64_MIN;
    for (int i = 0; i < 4; ++i) {
      int32_t x = cornerX[i], y = cornerY[i];
      RotatePointTPicture(picture, &x, &y, angle);
      minX = std::min<int64_t>(minX, x);
      minY = std::min<int64_t>(minY, y);
      maxX = std::max<int64_t>(maxX, x);
      maxY = std::max<int64_t>(maxY, y);
    }
    // On failure the picture stays the request's, which releases it once.
    TPicture* turned = RotateTPicture(picture, angle, 0);
    if (!turned) {
      ShowTranslateError("Out of memory");
      rioCloseRaster(reader);
      return nullptr;
    }
    request->picture = turned;
  }
  // The picture's own resolutions, which a quarter turn has exchanged.
  const TPicture* p = request->picture;
  rioSetRasterColumnDPI(reader, request->dpi > 0 ? request->dpi : p->columnDPI);
  rioSetRasterRowDPI(reader, request->dpi > 0 ? request->dpi : p->rowDPI);
  request->pictureColumn = int32_t(minX);
  request->pictureRow = int32_t(minY);
  reader->columns = int32_t(maxX - minX + 1);
  reader->rows = int32_t(maxY - minY + 1);
  if (rioInitLine(reader) != RIO_OK) {
    ShowTranslateError("Out of memory");
    rioCloseRaster(reader);
    return nullptr;
  }
  return reader;
}
