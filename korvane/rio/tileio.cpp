// Picture import and export through the raster file layer: each call wraps the
// caller's C stream in a raster stream, moves the rows between the picture and
// the file's control block, and maps the file layer's status to the toolkit's
// last-error code.
#include "korvane/rio/tileio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "korvane/rasterror.h"
#include "korvane/rio/rcb.h"
#include "korvane/rowaccess.h"
#include "korvane/sline.h"

void ReportRioStatus(rioStatus status, const char* name) {
  rastErrorCode code;
  switch (status) {
    case RIO_OK:
    case RIO_EOP: return;
    case RIO_NOT_IMPLEMENTED: code = RAST_ERR_NOT_IMPLEMENTED; break;
    case RIO_BAD_ROWS:
    case RIO_BAD_COLUMNS: code = RAST_ERR_SIZE; break;
    case RIO_BAD_DATA: code = RAST_ERR_BAD_DATA; break;
    case RIO_BAD_HEADER:
    case RIO_UNKNOWN_FORMAT: code = RAST_ERR_NOT_RASTER; break;
    case RIO_UNEXPECTED_EOF:
    case RIO_IO_ERROR: code = RAST_ERR_IO; break;
    case RIO_NO_MEMORY: code = RAST_ERR_NOMEM; break;
    default: code = RAST_ERR_INTERNAL; break;
  }
  rastFail(code, name);
}

namespace {

constexpr const char* kImport = "ImportTPicture";
constexpr const char* kImportScale = "ImportScaleTPicture";
constexpr const char* kExport = "ExportTPictureWindow";
constexpr int32_t kOne = 32768;  // 1.0 in the scaler's 15-bit fixed point

// An open read: the stream and control block, closed together on every path.
struct ImportSession {
  rioStream* stream = nullptr;
  RCB* rcb = nullptr;

  // False with the failure reported.
  bool open(FILE* file, rioFormatId format, rioReadPageFunc pageFunc, const char* name) {
    stream = rioOpenStream(file, "r");
    if (!stream) {
      rastFail(RAST_ERR_NOMEM, name);
      return false;
    }
    rioStatus status = RIO_OK;
    rcb = rioOpenRasterRead(stream, format, &status, pageFunc);
    if (!rcb) ReportRioStatus(status, name);
    return rcb != nullptr;
  }

  // The reader's block goes to the caller when asked for, else it is freed.
  void handOver(rioFormatId* readFormat, void** userData) {
    if (readFormat) *readFormat = rcb->readFormat;
    if (userData) *userData = rcb->userData;
    else std::free(rcb->userData);
    rcb->userData = nullptr;
  }

  ~ImportSession() {
    if (rcb) {
      std::free(rcb->userData);  // still here only when it was not handed over
      rioCloseRaster(rcb);
    }
    if (stream) rioCloseStream(stream);
  }
};

// The end of an import once the rows stopped coming: a recorded error is
// reported, and only an out-of-memory failure costs the caller the picture.
TPicture* finishImport(ImportSession& io, TPicture* picture, bool failed, rioFormatId* readFormat,
                       void** userData, const char* name) {
  if (!failed) {
    io.handOver(readFormat, userData);
    rioStatus recorded = rioGetRasterError(io.rcb);
    if (recorded != RIO_OK && recorded != RIO_EOP) {
      ReportRioStatus(recorded, name);
      failed = true;
    }
  }
  if (failed && rastLastError == RAST_ERR_NOMEM) {
    FreeTPicture(picture);
    return nullptr;
  }
  return picture;
}

// Directory a picture may take before its rows arrive: 2^20 tiles (8 MB of
// directory, a gigapixel), which every drawing of an honest size stays within.
constexpr uint64_t kUpFrontTiles = uint64_t(1) << 20;

uint64_t tilesFor(uint64_t rows, uint64_t columns) {
  return ((rows + 31) / 32) * ((columns + 31) / 32);
}

// The picture an import fills. A file's header may claim any size, so a page
// whose directory would pass kUpFrontTiles is not taken on trust: its picture
// starts at that many tiles and doubles in rows as the rows arrive, up to the
// declared ones. A page that ends short then keeps the rows it delivered; one
// within the bound is completed white to the declared size.
struct GrowingPicture {
  TPicture* picture = nullptr;
  uint32_t declaredRows = 0;
  uint32_t columns = 0;
  bool growing = false;

  // False with the failure reported.
  bool open(uint32_t rows, uint32_t cols) {
    declaredRows = rows;
    columns = cols;
    if (!TPictureSizeFits(rows, cols)) {
      rastFail(RAST_ERR_SIZE, "AllocTPicture");
      return false;
    }
    growing = tilesFor(rows, cols) > kUpFrontTiles;
    uint64_t first = rows;
    if (growing) {
      uint64_t rowsInBound = kUpFrontTiles / tilesFor(1, cols) * 32;
      first = std::min<uint64_t>(std::max<uint64_t>(rowsInBound, 32), rows);
    }
    picture = AllocTPicture(uint32_t(first), cols);
    return picture != nullptr;
  }

  // Room for picture row `row`; false with code 1 reported, the picture kept.
  bool reach(uint32_t row) {
    if (row < picture->rows) return true;
    uint64_t grown = std::max(uint64_t(picture->rows) * 2, uint64_t(row) + 1);
    TPicture* bigger = ResizeTPicture(picture, uint32_t(std::min<uint64_t>(grown, declaredRows)),
                                      columns);
    if (bigger == picture) return false;
    picture = bigger;
    return true;
  }

  // Cuts a grown picture of a short page to the rows it holds (one at least);
  // false with code 1 reported when the smaller picture cannot be had.
  bool settle(uint32_t filled) {
    if (!growing) return true;
    uint32_t keep = std::max<uint32_t>(filled, 1);
    if (keep == picture->rows) return true;
    TPicture* cut = ResizeTPicture(picture, keep, columns);
    if (cut == picture) return false;
    picture = cut;
    return true;
  }
};

// Picture size for the file's size scaled by a factor: the product truncated,
// plus one when it is not whole. Beyond 32 bits the picture allocator refuses.
uint32_t scaledSize(int32_t size, double factor) {
  double exact = double(size) * factor;
  if (!(exact >= 0)) return 0;
  if (exact >= 4294967295.0) return UINT32_MAX;
  double whole = std::floor(exact);
  return uint32_t(whole) + (exact != whole ? 1 : 0);
}

uint32_t fixedStep(double factor) {
  double step = std::floor(kOne * factor);
  if (!(step >= 0)) return 0;
  return step >= 4294967295.0 ? UINT32_MAX : uint32_t(step);
}

// Appends "Failed in <file> line <n>" to debug.out in the current folder.
void diagnose(int line, const char* extra = nullptr) {
  FILE* out = std::fopen("debug.out", "a");
  if (!out) return;
  const char* file = __FILE__;
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  std::fprintf(out, "Failed in %s line %d\n", file, line);
  if (extra) std::fputs(extra, out);
  std::fclose(out);
}

}  // namespace

TPicture* ImportTPicture(FILE* file, rioFormatId format, rastProgressFunc progress,
                         rioFormatId* readFormat, void** userData, rioReadPageFunc pageFunc) {
  if (userData) *userData = nullptr;
  ImportSession io;
  if (!io.open(file, format, pageFunc, kImport)) return nullptr;
  RCB* rcb = io.rcb;
  GrowingPicture grow;
  if (!grow.open(uint32_t(rcb->rows), uint32_t(rcb->columns))) return nullptr;
  bool failed = false;
  uint32_t row = 0;
  while (const int32_t* runs = rioReadRasterSline(rcb)) {
    if (!grow.reach(row) || !PutSlineTPicture(grow.picture, row, runs, 1)) {
      failed = true;
      break;
    }
    rioSwapRasterSlines(rcb);
    ++row;
    if (progress && progress(rcb->rows, int32_t(row)) == 0) {
      rastFail(RAST_ERR_CANCELLED, kImport);
      break;
    }
  }
  if (!failed) failed = !grow.settle(row);
  grow.picture->columnDPI = float(rcb->columnDpi);
  grow.picture->rowDPI = float(rcb->rowDpi);
  return finishImport(io, grow.picture, failed, readFormat, userData, kImport);
}

TPicture* ImportScaleTPicture(FILE* file, rioFormatId format, rastProgressFunc progress,
                              rioFormatId* readFormat, void** userData, int32_t mustBeZero,
                              double rowDpi, double columnDpi, int32_t, int32_t,
                              rioReadPageFunc pageFunc) {
  if (userData) *userData = nullptr;
  ImportSession io;
  if (!io.open(file, format, pageFunc, kImportScale)) return nullptr;
  if (mustBeZero != 0) {
    rastFail(RAST_ERR_NOT_IMPLEMENTED, kImportScale);
    return nullptr;
  }
  RCB* rcb = io.rcb;
  const int32_t fileRows = rcb->rows;
  const int32_t fileColumns = rcb->columns;
  uint32_t rows = uint32_t(fileRows), columns = uint32_t(fileColumns);
  uint32_t columnStep = 0, rowStep = 0;
  if (rcb->columnDpi != 0 && rcb->rowDpi != 0) {
    double sx = columnDpi / rcb->columnDpi;
    double sy = rowDpi / rcb->rowDpi;
    columns = scaledSize(fileColumns, sx);
    rows = scaledSize(fileRows, sy);
    columnStep = fixedStep(sx);
    rowStep = rows < uint32_t(fileRows) ? fixedStep(sy) : fixedStep(sy > 0 ? 1 / sy : 0);
  }
  GrowingPicture grow;
  if (!grow.open(rows, columns)) return nullptr;

  // Run lists for the rescaled row, sized for the file's widest row.
  bool rescale = columns != uint32_t(fileColumns);
  struct Lists {
    int32_t* scaled = nullptr;
    int32_t* merged = nullptr;
    ~Lists() {
      if (scaled) free_sline(scaled);
      if (merged) free_sline(merged);
    }
  } lists;
  bool failed = false;
  if (rescale) {
    uint32_t values = uint32_t(fileColumns) + 3;
    lists.scaled = alloc_sline(values);
    lists.merged = lists.scaled ? alloc_sline(values) : nullptr;
    failed = !lists.merged;
  }

  uint32_t target = 0;
  uint32_t filled = 0;
  uint32_t accumulator = 0;
  int32_t done = 0;
  auto put = [&](const int32_t* runs) {
    if (target >= rows) return true;
    filled = std::max(filled, target + 1);
    return grow.reach(target) && PutSlineTPicture(grow.picture, target, runs, 1) != 0;
  };
  while (!failed) {
    const int32_t* runs = rioReadRasterSline(rcb);
    if (!runs) break;
    if (rescale) {
      CopySline(runs, lists.scaled);
      ScaleSline(lists.scaled, columnStep);
      runs = lists.scaled;
      if (columns < uint32_t(fileColumns)) {
        MergeSline(lists.scaled, lists.merged);
        runs = lists.merged;
      }
    }
    if (rows < uint32_t(fileRows)) {
      // Rows that fall together are OR-ed into one.
      failed = !put(runs);
      accumulator += rowStep;
      if (accumulator > uint32_t(kOne)) {
        accumulator -= kOne;
        ++target;
      }
    } else if (rows == uint32_t(fileRows)) {
      failed = !put(runs);
      ++target;
    } else {
      while (!failed && accumulator < uint32_t(kOne) && target < rows) {
        failed = !put(runs);
        ++target;
        accumulator += rowStep;
      }
      accumulator -= std::min(accumulator, uint32_t(kOne));
    }
    if (failed) break;
    rioSwapRasterSlines(rcb);
    ++done;
    if (progress && progress(fileRows, done) == 0) {
      rastFail(RAST_ERR_CANCELLED, kImportScale);
      break;
    }
  }
  if (!failed) failed = !grow.settle(filled);
  grow.picture->columnDPI = float(columnDpi);
  grow.picture->rowDPI = float(rowDpi);
  return finishImport(io, grow.picture, failed, readFormat, userData, kImportScale);
}

TPicture* ImportRotateTPicture(FILE*, int32_t) {
  rastFail(RAST_ERR_NOT_IMPLEMENTED, "ImportRotateTPicture");
  return nullptr;
}

int32_t ExportTPicture(FILE* file, const TPicture* picture, rioFormatId format, void* userData,
                       rastProgressFunc progress, rioWritePageFunc pageFunc) {
  return ExportTPictureWindow(file, picture, format, userData, progress, pageFunc, 0, 0,
                              int32_t(picture->rows) - 1, int32_t(picture->columns) - 1, 1);
}

int32_t ExportTPictureWindow(FILE* file, const TPicture* picture, rioFormatId format,
                             void* userData, rastProgressFunc progress, rioWritePageFunc pageFunc,
                             int32_t firstRow, int32_t firstColumn, int32_t lastRow,
                             int32_t lastColumn, int32_t keepPosition) {
  rioStream* stream = rioOpenStream(file, "w");
  if (!stream) {
    diagnose(__LINE__);
    rastFail(RAST_ERR_NOMEM, kExport);
    return 0;
  }
  int32_t rows = keepPosition ? lastRow + 1 : lastRow - firstRow + 1;
  int32_t columns = keepPosition ? lastColumn + 1 : lastColumn - firstColumn + 1;
  rioStatus status = RIO_OK;
  RCB* rcb = rioOpenRasterWrite(stream, columns, rows, format, &status, pageFunc);
  if (!rcb) {
    diagnose(__LINE__);
    ReportRioStatus(status, kExport);
    rioCloseStream(stream);
    return 0;
  }
  rioSetRasterColumnDPI(rcb, picture->columnDPI);
  rioSetRasterRowDPI(rcb, picture->rowDPI);
  rioSetRasterUserData(rcb, userData);

  auto writeFailed = [&](int line, const char* extra) {
    diagnose(line, extra);
    ReportRioStatus(rioGetRasterError(rcb), kExport);
    rioCloseRaster(rcb);
    rioCloseStream(stream);
    return 0;
  };
  if (keepPosition) {
    for (int32_t i = 0; i < firstRow; ++i) {
      int32_t* runs = rioGetRasterSline(rcb);
      runs[0] = runs[1] = -1;
      if (rioWriteRasterSline(rcb) != RIO_OK)
        return writeFailed(__LINE__, nullptr);
      rioSwapRasterSlines(rcb);
    }
  }
  // A format may take fewer columns than asked for (the row buffer is sized
  // for what it took), so the rows are cut to that width.
  int32_t fileColumns = rioGetRasterColumns(rcb);
  int32_t lastTaken = keepPosition ? fileColumns - 1 : firstColumn + fileColumns - 1;
  lastTaken = std::min(lastColumn, lastTaken);
  const int32_t total = lastRow - firstRow + 1;
  for (int32_t i = firstRow; i <= lastRow; ++i) {
    int32_t* runs = rioGetRasterSline(rcb);
    runs[0] = runs[1] = -1;
    if (lastTaken >= firstColumn)
      GetSlineTPicture(picture, uint32_t(i), runs, uint32_t(firstColumn), uint32_t(lastTaken),
                       nullptr);
    if (!keepPosition && firstColumn > 0) OffsetSline(runs, -firstColumn);
    rioStatus written = rioWriteRasterSline(rcb);
    if (written != RIO_OK) {
      char text[80];
      std::snprintf(text, sizeof text, "rioWriteRasterSline status = %d expected %d\n",
                    int(written), 0);
      return writeFailed(__LINE__, text);
    }
    rioSwapRasterSlines(rcb);
    if (progress && progress(total, i - firstRow + 1) == 0) {
      rioCloseRaster(rcb);
      rioCloseStream(stream);
      diagnose(__LINE__);
      rastFail(RAST_ERR_CANCELLED, kExport);
      return 0;
    }
  }
  // The close completes the page: its failure is the export's.
  const rioStatus closed = rioCloseRaster(rcb);
  if (!rioCloseStream(stream)) {
    diagnose(__LINE__);
    rastFail(RAST_ERR_CLOSE, kExport);
    return 0;
  }
  if (closed != RIO_OK) {
    diagnose(__LINE__);
    ReportRioStatus(closed, kExport);
    return 0;
  }
  return 1;
}
