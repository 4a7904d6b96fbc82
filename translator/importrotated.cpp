// The rotation path: the whole input imported into a tiled picture, turned, and
// offered row by row through a reading RCB without a stream.
#include "korvane/rio/riolines.h"
#include "korvane/rotate.h"
#include "korvane/tileio.h"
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
  const double angle = request->rotation * 0.017453292519943295;
  if (angle != 0) {
    // Turned counter-clockwise as displayed. On failure the picture stays the
    // request's, which releases it once.
    TPicture* turned = RotateTPicture(request->picture, -angle, 0);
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
  reader->columns = int32_t(p->columns);
  reader->rows = int32_t(p->rows);
  if (rioInitLine(reader) != RIO_OK) {
    ShowTranslateError("Out of memory");
    rioCloseRaster(reader);
    return nullptr;
  }
  return reader;
}
