// One translation over opened files: the streams, the reader (straight from the
// file or from the rotated picture), the input's resolution, the straight row
// copy, and the outcome of the writes, port statuses included.
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korvane/rowaccess.h"
#include "korvane/sline.h"
#include "translator/printerport.h"
#include "translator/translate.h"

namespace {

// The reader of the request, or null after its message.
RCB* openReader(TranslateRequest* request, rioStream* input) {
  if (request->rotation != 0) return ImportRotated(request);
  rioStatus status = RIO_OK;
  errno = 0;
  RCB* reader = rioOpenRasterRead(input, request->inputFormat, &status, nullptr);
  if (!reader) {
    ShowReadFailure(request, status, errno, rioGetStreamErrorDetail(input));
    return nullptr;
  }
  if (int32_t o = rioGetRasterOrientation(reader); o > 1)
    std::fprintf(stderr, "%s: orientation %d is not the normal one; rows are copied as stored\n",
                 request->inputName, int(o));
  // The reader's header block is the caller's; the translator has no use for it.
  std::free(reader->userData);
  reader->userData = nullptr;
  if (reader->readFormat == RIO_FMT_TAGGED) {
    ShowFileError("Invalid input file", request->inputName, nullptr);
    rioCloseRaster(reader);
    return nullptr;
  }
  request->inputFormat = reader->readFormat;
  return reader;
}

void settleResolution(RCB* reader, const TranslateRequest* request) {
  if (request->dpi > 0) {
    rioSetRasterColumnDPI(reader, request->dpi);
    rioSetRasterRowDPI(reader, request->dpi);
  } else if (rioGetRasterColumnDPI(reader) == 0 && rioGetRasterRowDPI(reader) == 0) {
    rioSetRasterColumnDPI(reader, 200);
    rioSetRasterRowDPI(reader, 200);
  }
}

// The rows unchanged; closes the reader, and the writer when it opened. A
// failure's status comes back, with *onOutput set when the writer refused.
rioStatus straightCopy(RCB* reader, const TranslateRequest* request, rioStream* output,
                       bool* onOutput) {
  rioStatus status = RIO_OK;
  RCB* writer = rioOpenRasterWrite(output, reader->columns, reader->rows, request->outputFormat,
                                   &status, nullptr);
  if (!writer) {
    *onOutput = true;
    rioCloseRaster(reader);
    return status;
  }
  rioSetRasterColumnDPI(writer, rioGetRasterColumnDPI(reader));
  rioSetRasterRowDPI(writer, rioGetRasterRowDPI(reader));
  while (ReadTranslateRow(reader, request)) {
    ClipTranslateRow(reader->sline, writer);
    status = rioWriteRasterSline(writer);
    if (status != RIO_OK) {
      *onOutput = true;
      break;
    }
    rioSwapRasterSlines(writer);
    rioSwapRasterSlines(reader);
  }
  if (status == RIO_OK) {
    status = rioGetRasterError(reader);
    if (status == RIO_EOP && reader->rowsRead >= reader->rows) status = RIO_OK;
  }
  rioCloseRaster(reader);
  // The close completes the page: its failure is the translation's.
  const rioStatus closed = rioCloseRaster(writer);
  if (status == RIO_OK && closed != RIO_OK) {
    status = closed;
    *onOutput = true;
  }
  return status;
}

// The message for writes a port refused, by the status byte that stopped them.
void showPortFailure(uint8_t status) {
  if (status & PRINTER_OUT_OF_PAPER) ShowTranslateError("Printer out of paper");
  else if (status & PRINTER_IO_ERROR) ShowTranslateError("Printer I/O error");
  else if (status & PRINTER_TIMED_OUT) ShowTranslateError("Printer timed out");
}

}  // namespace

int32_t ReadTranslateRow(RCB* reader, const TranslateRequest* request) {
  if (!request->picture) return rioReadRasterSline(reader) ? 1 : 0;
  if (reader->rowsRead >= reader->rows) return 0;
  const int32_t first = request->pictureColumn;
  GetSlineTPicture(request->picture, uint32_t(request->pictureRow + reader->rowsRead),
                   reader->sline, uint32_t(first), uint32_t(first + reader->columns - 1), nullptr);
  if (first != 0) OffsetSline(reader->sline, -first);
  ++reader->rowsRead;
  return 1;
}

void ClipTranslateRow(const int32_t* row, RCB* writer) {
  const int32_t width = writer->columns;
  int32_t* out = writer->sline;
  // Values after the guard pair; the last two are the terminator's.
  int32_t* const last = out + (writer->slineBytes / sizeof(int32_t) - 4);
  for (; row[0] != -1 && out < last; row += 2) {
    if (row[0] >= width) break;
    out[0] = row[0];
    out[1] = row[1] > width ? width : row[1];
    out += 2;
    if (row[1] > width) break;
  }
  out[0] = out[1] = -1;
}

int32_t TranslateFile(TranslateRequest* request) {
  rioStream* input = rioOpenStream(request->inputFile, "r");
  rioStream* output = input ? rioOpenStream(request->outputFile, "w") : nullptr;
  if (!output) {
    if (input) rioCloseStream(input);
    ShowTranslateError("Out of memory");
    return 0;
  }
  if (request->port) {
    printerPortState.port = request->port;
    printerPortState.started = 0;
    rioStreamSetWriter(output, PrinterPortWrite, &printerPortState);
  }
  bool shown = false, onOutput = false;
  rioStatus status = RIO_OK;
  int readError = 0;
  if (RCB* reader = openReader(request, input)) {
    settleResolution(reader, request);
    errno = 0;
    if (request->xdpi != 0 || request->ydpi != 0)
      status = TranslateScaled(reader, request, output, request->outputFormat, &onOutput);
    else
      status = straightCopy(reader, request, output, &onOutput);
    readError = errno;
  } else {
    shown = true;
  }
  rioCloseStream(input);
  errno = 0;
  const bool written = rioCloseStream(output) == 1;
  const int writeError = errno;
  if (request->port && printerPortState.started)
    PrinterPortCurrentService()->Release(request->port);
  if (!written) {
    if (request->port) showPortFailure(printerPortState.status);
    else ShowFileError("Unable to complete writing file", request->outputName,
                       writeError ? std::strerror(writeError) : nullptr);
    return 0;
  }
  if (shown) return 0;
  if (status == RIO_NO_MEMORY && !onOutput) ShowTranslateError("Out of memory");
  else if (status != RIO_OK && onOutput) ShowWriteFailure(request, status);
  else if (status != RIO_OK) ShowReadFailure(request, status, readError);
  return status == RIO_OK ? 1 : 0;
}
