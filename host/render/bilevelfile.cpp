// Bi-level files through the raster file layer: its rows arrive as run lists
// (start, end + 1 pairs of set pixels, ended by -1) and leave the same way.
#include <algorithm>
#include <cstdlib>

#include "host/render/imagecodecs.h"
#include "host/render/runrows.h"
#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"
#include "korvane/rio/readfailure.h"

namespace host::codec {

namespace {

// Rows a read makes room for before any has arrived.
constexpr int32_t kFirstRows = 1024;

// The stream and control block of one read or write, closed on every path.
struct RioSession {
  rioStream *stream = nullptr;
  RCB *rcb = nullptr;
  // False with the reason when the stream cannot be had.
  bool openStream(FILE *file, const char *mode, std::string *reason) {
    stream = rioOpenStream(file, mode);
    if (!stream) *reason = pixelStatusText(PixelStatus::NoMemory);
    return stream != nullptr;
  }
  ~RioSession() {
    if (rcb) {
      std::free(rcb->userData);
      rcb->userData = nullptr;
      rioCloseRaster(rcb);
    }
    if (stream) rioCloseStream(stream);
  }
};

} // namespace

namespace {

// Opens the page for reading with its format found from its header; false
// with the reason when there is none.
bool openPage(FILE *file, RioSession *io, std::string *reason) {
  if (!io->openStream(file, "r", reason)) return false;
  rioStatus status = RIO_OK;
  io->rcb = rioOpenRasterRead(io->stream, RIO_FORMAT_DETECT, &status, nullptr);
  if (!io->rcb) {
    *reason = status == RIO_UNKNOWN_FORMAT ? std::string("not an image file the host reads")
                                           : rioReadFailureText(status, rioGetStreamErrorDetail(io->stream));
    return false;
  }
  return true;
}

} // namespace

bool probeBilevel(FILE *file, ImageFileInfo *info, std::string *reason) {
  const RastScratchHeap scratch("host image probe");
  RioSession io;
  if (!openPage(file, &io, reason)) return false;
  info->rasterFormat = rioGetRasterReadFormat(io.rcb);
  return true;
}

bool readBilevel(FILE *file, const ImageReadLimits &limits, PixelBuffer *out, ImageFileInfo *info,
                 std::string *reason) {
  const RastScratchHeap scratch("host image read");
  RioSession io;
  if (!openPage(file, &io, reason)) return false;
  rioStatus status = RIO_OK;
  const int32_t width = rioGetRasterColumns(io.rcb);
  const int32_t declared = rioGetRasterRows(io.rcb);
  const bool known = declared > 0 && declared != RIO_SIZE_UNSET;
  if (known && !sizeAllowed(PixelModel::Bitonal, width, declared, limits, reason)) return false;
  // Memory follows the rows that arrive, not the rows the header claims: the
  // room starts small and doubles, each step checked, up to the declared rows.
  std::vector<uint8_t> data;
  if (!allocateRows(PixelModel::Bitonal, width, known ? std::min(declared, kFirstRows) : 1, limits, &data, reason))
    return false;
  const size_t rowBytes = (size_t(width) + 7) / 8;
  int64_t rows = 0;
  while (!known || rows < declared) {
    const int32_t *runs = rioReadRasterSline(io.rcb);
    if (!runs) break;
    if (size_t(rows + 1) * rowBytes > data.size()) {
      std::vector<uint8_t> more;
      const int64_t room = known ? std::min<int64_t>(rows * 2, declared) : rows * 2;
      if (!allocateRows(PixelModel::Bitonal, width, room, limits, &more, reason)) return false;
      std::copy(data.begin(), data.end(), more.begin());
      data.swap(more);
    }
    runsToRow(runs, data.data() + size_t(rows) * rowBytes, width);
    rioSwapRasterSlines(io.rcb);
    ++rows;
  }
  status = rioGetRasterError(io.rcb);
  if (status != RIO_OK && status != RIO_EOP) {
    *reason = rioReadFailureText(status, rioGetRasterErrorDetail(io.rcb));
    return false;
  }
  if (rows == 0) {
    *reason = "the page holds no rows";
    return false;
  }
  // A page that ends short of its declared rows keeps the rows it delivered,
  // as the toolkit's own import does.
  data.resize(size_t(rows) * rowBytes);
  PixelBuffer read;
  if (!adoptRows(PixelModel::Bitonal, width, int(rows), std::move(data), &read, reason))
    return false;
  const double xdpi = rioGetRasterColumnDPI(io.rcb), ydpi = rioGetRasterRowDPI(io.rcb);
  if (xdpi > 0 && ydpi > 0) read.setResolution(xdpi, ydpi, ResolutionUnit::Inch);
  info->rasterFormat = rioGetRasterReadFormat(io.rcb);
  *out = std::move(read);
  return true;
}

bool writeBilevel(FILE *file, const PixelBuffer &buffer, int rasterFormat, std::string *reason) {
  if (rasterFormat <= 0 || rasterFormat > RIO_FORMAT_COUNT) {
    *reason = "no bi-level format numbered " + std::to_string(rasterFormat);
    return false;
  }
  const RastScratchHeap scratch("host image write");
  RioSession io;
  if (!io.openStream(file, "w", reason)) return false;
  rioStatus status = RIO_OK;
  io.rcb = rioOpenRasterWrite(io.stream, buffer.width(), buffer.height(), rasterFormat, &status, nullptr);
  if (!io.rcb) {
    *reason = rioReadFailureText(status, nullptr);
    return false;
  }
  if (buffer.xResolution() > 0 && buffer.yResolution() > 0 &&
      millimetresPerUnit(buffer.resolutionUnit()) > 0) {
    const double toInch = 25.4 / millimetresPerUnit(buffer.resolutionUnit());
    rioSetRasterColumnDPI(io.rcb, buffer.xResolution() * toInch);
    rioSetRasterRowDPI(io.rcb, buffer.yResolution() * toInch);
  }
  // A format may take fewer columns than asked for; the rows are cut to it.
  const int columns = std::min(buffer.width(), int(rioGetRasterColumns(io.rcb)));
  if (columns < buffer.width()) {
    *reason = "the format holds at most " + std::to_string(columns) + " columns";
    return false;
  }
  for (int y = 0; y < buffer.height(); ++y) {
    rowToRuns(buffer.row(y), columns, rioGetRasterSline(io.rcb));
    status = rioWriteRasterSline(io.rcb);
    if (status != RIO_OK) {
      *reason = rioReadFailureText(status, rioGetRasterErrorDetail(io.rcb));
      return false;
    }
    rioSwapRasterSlines(io.rcb);
  }
  RCB *rcb = io.rcb;
  io.rcb = nullptr;
  status = rioCloseRaster(rcb);
  const int32_t flushed = rioCloseStream(io.stream);
  io.stream = nullptr;
  if (status != RIO_OK && status != RIO_EOP) {
    *reason = rioReadFailureText(status, nullptr);
    return false;
  }
  if (!flushed || std::fflush(file) != 0) {
    *reason = "cannot write the file";
    return false;
  }
  return true;
}

} // namespace host::codec
