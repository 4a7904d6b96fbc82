// Finding and wording the reason a raster file cannot be read.
#include "korvane/rio/readfailure.h"

#include <cstdlib>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

// Turns a failed read into one line of text. RasterFileFailureText rewinds the file, opens it
// through the file layer and reads rows until none comes back, then words the recorded error with
// rioReadFailureText.
std::string rioReadFailureText(rioStatus status, const char* detail) {
  std::string text = rioStatusText(status);
  if (detail != nullptr && *detail != '\0') text += std::string(": ") + detail;
  return text;
}

std::string RasterFileFailureText(FILE* file) {
  if (file == nullptr || std::fseek(file, 0, SEEK_SET) != 0) return {};
  std::clearerr(file);
  const RastScratchHeap scratch("RasterFileFailureText");
  rioStream* stream = rioOpenStream(file, "r");
  if (stream == nullptr) return rioStatusText(RIO_NO_MEMORY);
  rioStatus status = RIO_OK;
  std::string text;
  RCB* reader = rioOpenRasterRead(stream, RIO_FORMAT_DETECT, &status, nullptr);
  if (reader == nullptr) {
    text = rioReadFailureText(status, rioGetStreamErrorDetail(stream));
  } else {
    // Closing a reader does not free its user data unless copyRcb is set, so the unwanted block is
    // released here.
    std::free(reader->userData);
    reader->userData = nullptr;
    while (rioReadRasterSline(reader) != nullptr) {
    }
    status = rioGetRasterError(reader);
    // The text is built before the close, because the detail lives inside the RCB.
    if (status != RIO_OK && status != RIO_EOP)
      text = rioReadFailureText(status, rioGetRasterErrorDetail(reader));
    rioCloseRaster(reader);
  }
  rioCloseStream(stream);
  // A read that failed because the stream ran out says so.
  if (status == RIO_IO_ERROR && std::feof(file)) text += ": the file ends early";
  return text;
}
