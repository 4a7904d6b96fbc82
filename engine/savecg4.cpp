// A picture written as a CALS G4 file, for the clean-up library's dumps and
// results. The file is written beside its target and renamed over it only
// when complete, so a failure leaves neither a partial file nor a damaged old one.
#include <sys/stat.h>

#include "engine/filereplace.h"
#include "engine/handoffs.h"
#include "korvane/rastheap.h"
#include "korvane/rio/rioformat.h"

namespace {

// The writer's states come from the toolkit heap; a caller outside an engine
// call has none, so the call makes its own for the time of the write.
struct ScratchHeapIfNone {
  bool own = rastHeap == nullptr;
  ScratchHeapIfNone() {
    if (own) rastHeap = AllocNamedHeap(0, "saveImageAsCG4");
  }
  ~ScratchHeapIfNone() {
    if (!own) return;
    FreeNamedHeap(rastHeap);
    rastHeap = nullptr;
  }
  ScratchHeapIfNone(const ScratchHeapIfNone&) = delete;
  ScratchHeapIfNone& operator=(const ScratchHeapIfNone&) = delete;
};

}  // namespace

int32_t saveImageAsCG4(rastImage picture, const char* path) {
  if (!picture || !path || !*path) return 0;
  // A folder of that name would keep the finished file beside it.
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  ScratchHeapIfNone heap;
  if (!rastHeap) return 0;
  ReplacingFile file;
  if (!file.open(path, nullptr)) return 0;
  if (!rastExportImage(file.stream(), picture, RIO_FMT_CALS, nullptr, nullptr, nullptr)) return 0;
  return file.commit() ? 1 : 0;
}
