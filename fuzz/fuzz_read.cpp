// Reads any bytes as a raster file: through detection and through every
// format number of the driver table (so each reader joins as its row is
// filled), row by row to the end of the page, into a picture through the
// plain or the scaled import, and through the translator's rotated and
// resampled copies. The first input byte chooses the ways in (the rest is the
// file): bit 0 a stream that cannot seek (a pipe's, which readers that seek
// spool), bit 1 a page callback (bits 4-5 the page, 0 counting first), bit 2
// the input's buffered bytes bit-reversed after the open, bit 3 the scaled
// import, bits 6-7 a rotation of the translator (else its resampling, when
// bit 3 is set). Pages beyond kMaxPixels are read for their first rows only
// and not imported, so that one large page does not take every run's time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/tileio.h"
#include "korvane/tpicture.h"
#include "platform/messagebox.h"
#include "translator/translate.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 21;
constexpr int32_t kRowsOfALargePage = 32;

uint8_t gControl = 0;

struct Input {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

ssize_t readInput(void* cookie, char* buffer, size_t size) {
  auto* in = static_cast<Input*>(cookie);
  size_t n = std::min(size, in->bytes->size() - in->at);
  if (n == 0) return 0;  // an empty input has no data pointer to copy from
  std::memcpy(buffer, in->bytes->data() + in->at, n);
  in->at += n;
  return ssize_t(n);
}

int closeInput(void* cookie) {
  delete static_cast<Input*>(cookie);
  return 0;
}

// The bytes as a C stream: a memory file, or one without a seek function.
FILE* open(std::vector<uint8_t>& bytes) {
  if (gControl & 1) {
    cookie_io_functions_t io = {readInput, nullptr, nullptr, closeInput};
    return fopencookie(new Input{&bytes, 0}, "rb", io);
  }
  if (bytes.empty()) return fopen("/dev/null", "rb");
  return fmemopen(bytes.data(), bytes.size(), "rb");
}

int32_t choosePage(int32_t count) {
  const int32_t page = (gControl >> 4) & 3;
  if (page > 0) return page;
  return count == 0 ? 0 : 1 + (count - 1) / 2;
}

rioReadPageFunc pageFunc() { return gControl & 2 ? choosePage : nullptr; }

int32_t quiet(const char*, const char*, uint32_t, void*) { return 1; }

// The page as its header declares it.
struct Page {
  int64_t columns = 0, rows = 0;
  double columnDpi = 0, rowDpi = 0;
};

// Reads the page; true when the open succeeded and the page is small enough
// to import.
bool readAll(std::vector<uint8_t>& bytes, rioFormatId format, Page& page) {
  FILE* file = open(bytes);
  if (!file) return false;
  rioStream* stream = rioOpenStream(file, "r");
  rioStatus status = RIO_OK;
  RCB* rcb = stream ? rioOpenRasterRead(stream, format, &status, pageFunc()) : nullptr;
  bool small = false;
  if (rcb) {
    page = {rcb->columns, rcb->rows, rioGetRasterColumnDPI(rcb), rioGetRasterRowDPI(rcb)};
    small = page.columns * page.rows <= kMaxPixels;
    if (gControl & 4) {
      rioStreamSetReverseCount(stream, 1 + (gControl >> 4));
      rioStreamReverseBits(stream);
    }
    for (int32_t row = 0; (small || row < kRowsOfALargePage) && rioReadRasterSline(rcb); ++row)
      rioSwapRasterSlines(rcb);
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  if (stream) rioCloseStream(stream);
  fclose(file);
  return small;
}

void import(std::vector<uint8_t>& bytes, rioFormatId format) {
  FILE* file = open(bytes);
  if (!file) return;
  void* userData = nullptr;
  TPicture* picture = nullptr;
  if (gControl & 8) {
    const double dpi = 50 + 50 * ((gControl >> 4) & 7);
    picture = ImportScaleTPicture(file, format, nullptr, nullptr, &userData, 0, dpi, 400 - dpi, 0,
                                  0, pageFunc());
  } else {
    picture = ImportTPicture(file, format, nullptr, nullptr, &userData, pageFunc());
  }
  if (picture) FreeTPicture(picture);
  std::free(userData);
  fclose(file);
}

// Whether resampling the page to these resolutions stays within the pixels a
// run may take: a page declaring 1 dpi grows 300 times a side.
bool resampledIsSmall(const Page& page, double xdpi, double ydpi) {
  if (!(page.columnDpi >= 1) || !(page.rowDpi >= 1)) return false;
  const double pixels = page.columns * (xdpi / page.columnDpi) * page.rows * (ydpi / page.rowDpi);
  return pixels <= double(kMaxPixels);
}

// The translator's copy into a G4 file: turned, or resampled.
void translate(std::vector<uint8_t>& bytes, rioFormatId format, const Page& page) {
  const int32_t turn = gControl >> 6;
  if (turn == 0 && !(gControl & 8)) return;
  const double xdpi = 75 + 25 * ((gControl >> 4) & 3), ydpi = 300;
  if (turn == 0 && !resampledIsSmall(page, xdpi, ydpi)) return;
  FILE* file = open(bytes);
  FILE* out = tmpfile();
  if (file && out) {
    TranslateRequest request;
    char in[] = "in", name[] = "out.g4";
    request.inputName = in;
    request.outputName = name;
    request.inputFormat = format;
    request.outputFormat = RIO_FMT_G4;
    request.inputFile = file;
    request.outputFile = out;
    request.rotation = 90 * turn;
    if (turn == 0) {
      request.xdpi = xdpi;
      request.ydpi = ydpi;
    }
    TranslateFile(&request);
    if (request.picture) FreeTPicture(request.picture);
  }
  if (out) fclose(out);
  if (file) fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  gControl = data[0];
  SetMessageBoxHandler(quiet, nullptr, nullptr);
  rastHeap = AllocNamedHeap(0, "fuzz");
  std::vector<uint8_t> bytes(data + 1, data + size);
  for (rioFormatId format = RIO_FORMAT_DETECT; format <= RIO_FORMAT_COUNT; ++format) {
    Page page;
    if (!readAll(bytes, format, page)) continue;
    import(bytes, format);
    translate(bytes, format, page);
  }
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  return 0;
}
