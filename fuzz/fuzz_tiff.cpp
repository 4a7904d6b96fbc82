// Fuzz target: arbitrary bytes as a TIFF file, read through the TIFF driver
// with the page callback choosing a page (or counting first), and used as the
// old file of a page replacement, which copies its other pages by structure.
// The first input byte chooses the page; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rio/rcb.h"

namespace {

int32_t gPage = 1;
std::string gPath;

int32_t readPage(int32_t count) {
  if (gPage > 0) return gPage;
  return count == 0 ? 0 : 1 + (count - 1) / 2;
}

int32_t replacePage(int32_t, char** path) {
  *path = gPath.data();
  return gPage > 0 ? gPage : 1;
}

// The old file of the replacement lives in one temporary file per process,
// removed when the process ends.
struct OldFile {
  std::string path;
  OldFile() {
    char name[] = "/tmp/fuzz_tiff_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~OldFile() { std::remove(path.c_str()); }
};

const std::string& oldFilePath() {
  static OldFile file;
  return file.path;
}

void readAll(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return;
  rioStream* s = rioOpenStream(f, "r");
  rioStatus status = RIO_OK;
  if (RCB* rcb = s ? rioOpenRasterRead(s, RIO_FMT_TIFF, &status, readPage) : nullptr) {
    while (const int32_t* row = rioReadRasterSline(rcb)) {
      int32_t previous = -1;
      for (size_t i = 0; row[i] != -1; ++i) {
        if (row[i] <= previous || row[i] > rcb->columns) std::abort();
        previous = row[i];
      }
      rioSwapRasterSlines(rcb);
    }
    std::free(rioGetRasterUserData(rcb));
    rioCloseRaster(rcb);
  }
  if (s) rioCloseStream(s);
  std::fclose(f);
}

void replaceInto(const uint8_t* data, size_t size) {
  gPath = oldFilePath();
  FILE* old = std::fopen(gPath.c_str(), "wb");
  if (!old) return;
  std::fwrite(data, 1, size, old);
  std::fclose(old);
  static std::vector<uint8_t> room(1 << 20);
  FILE* out = fmemopen(room.data(), room.size(), "w+b");
  if (!out) return;
  rioStream* s = rioOpenStream(out, "w");
  rioStatus status = RIO_OK;
  if (RCB* rcb = s ? rioOpenRasterWrite(s, 20, 3, RIO_FMT_TIFF, &status, replacePage) : nullptr) {
    for (int y = 0; y < 3; ++y) {
      int32_t* row = rioGetRasterSline(rcb);
      row[0] = y;
      row[1] = 10 + y;
      row[2] = row[3] = -1;
      if (rioWriteRasterSline(rcb) != RIO_OK) break;
      rioSwapRasterSlines(rcb);
    }
    rioCloseRaster(rcb);
  }
  if (s) rioCloseStream(s);
  std::fclose(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  gPage = data[0] % 5;  // 0: count first
  rastHeap = AllocNamedHeap(0, "fuzz");
  readAll(data + 1, size - 1);
  replaceInto(data + 1, size - 1);
  FreeNamedHeap(rastHeap);
  rastHeap = nullptr;
  return 0;
}
