// The rotation path: the whole input imported into a tiled picture, turned, and
// offered row by row through a reading RCB without a stream.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "korvane/rio/riolines.h"
#include "korvane/rotate.h"
#include "korvane/rowaccess.h"
#include "translator/translate.h"

namespace {

// The reader and its stream, closed together on every path.
struct InputReader {
  rioStream* stream = nullptr;
  RCB* rcb = nullptr;
  ~InputReader() {
    if (rcb) rioCloseRaster(rcb);
    if (stream) rioCloseStream(stream);
  }
};

// The input's rows into a new picture; null after the message. A page that
// cannot be read to its end fails with the reader's status: half a page
// turned is no translation.
TPicture* importInput(TranslateRequest* request) {
  InputReader in;
  in.stream = rioOpenStream(request->inputFile, "r");
  if (!in.stream) {
    ShowTranslateError("Out of memory");
    return nullptr;
  }
  rioStatus status = RIO_OK;
  errno = 0;
  in.rcb = rioOpenRasterRead(in.stream, request->inputFormat, &status, nullptr);
  RCB* reader = in.rcb;
  if (!reader) {
    ShowReadFailure(request, status, errno, rioGetStreamErrorDetail(in.stream));
    return nullptr;
  }
  std::free(reader->userData);
  reader->userData = nullptr;
  request->inputFormat = reader->readFormat;
  if (reader->readFormat == RIO_FMT_TAGGED) {
    ShowFileError("Cannot import input file", request->inputName, nullptr);
    return nullptr;
  }
  TPicture* picture = AllocTPicture(uint32_t(reader->rows), uint32_t(reader->columns));
  if (!picture) {
    ShowTranslateError("Out of memory");
    return nullptr;
  }
  picture->columnDPI = float(reader->columnDpi);
  picture->rowDPI = float(reader->rowDpi);
  bool stored = true;
  errno = 0;
  for (uint32_t row = 0; stored && rioReadRasterSline(reader); ++row) {
    stored = PutSlineTPicture(picture, row, reader->sline, 1) != 0;
    rioSwapRasterSlines(reader);
  }
  const int systemError = errno;
  status = rioGetRasterError(reader);
  if (status == RIO_EOP && reader->rowsRead >= reader->rows) status = RIO_OK;
  if (stored && status == RIO_OK) return picture;
  if (!stored) ShowTranslateError("Out of memory");
  else ShowReadFailure(request, status, systemError, rioGetRasterErrorDetail(reader));
  FreeTPicture(picture);
  return nullptr;
}

}  // namespace

RCB* ImportRotated(TranslateRequest* request) {
  TPicture* picture = importInput(request);
  if (!picture) return nullptr;
  request->picture = picture;
  rioStatus status = RIO_OK;
  RCB* reader = rioAllocRCB(&status);
  if (!reader) {
    ShowTranslateError(rioStatusText(status));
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
