// The despeckle entry point. The page is straightened and cleaned on a copy
// with its own scratch heap and object memory, the caller's set aside; the
// copy's content replaces the page only when the whole cleaning went through,
// so a failure or a report leaves the page as it was and says so in the
// last-error word.
#include "cleantool/pageclean.h"

#include <utility>

#include "cleantool/deskew.h"
#include "cleantool/twopage.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "korvane/boolean.h"
#include "korvane/rasterror.h"

namespace {

// The caller's scratch heap, object memory and error handler, set aside for
// the call and brought back on every way out.
class CallerMemory {
 public:
  CallerMemory() : scratch_(rastHeap), handler_(vrSetErrorHandler(nullptr)) {
    rastHeap = AllocNamedHeap(0, "Despeckle");
    pushed_ = ogmmPushMemory() != 0;
  }
  ~CallerMemory() {
    if (pushed_) freePage(nullptr);
    freePickPool();
    FreeNamedHeap(rastHeap);
    rastHeap = scratch_;
    if (pushed_) ogmmPopMemory();
    vrSetErrorHandler(handler_);
  }
  CallerMemory(const CallerMemory&) = delete;
  CallerMemory& operator=(const CallerMemory&) = delete;
  bool ready() { return rastHeap != nullptr && pushed_ && VYR_initOGMMPool() != 0; }

 private:
  HeapHandle scratch_;
  vrErrorHandler handler_;
  bool pushed_ = false;
};

struct OwnedLevels {
  scLevel* levels = nullptr;
  ~OwnedLevels() { freeLevelChain(levels); }
  scLevel* release() { return std::exchange(levels, nullptr); }
};

struct OwnedPicture {
  TPicture* picture;
  ~OwnedPicture() {
    if (picture != nullptr) rastFreeImage(picture);
  }
};

bool copyPageInto(TPicture* selection, TPicture* picture) {
  if (rastClearImage(selection) == 0) return false;
  if (selection->rows == picture->rows && selection->columns == picture->columns &&
      rastOrImage(selection, picture, 0) != 0)
    return true;
  rastClearImage(selection);
  return false;
}

// Cleans the working copy; 0 when every step and erasure went through and
// the copy is back in the page's orientation, else the failure's code. A
// straightened scan is looked at for borders and a gutter first; a two-page
// scan gives in *before its pages as they stood before cleaning. The page's
// objects, when the deskew kept them, are taken over.
rastErrorCode cleanCopy(TPicture* work, int32_t flags, bool deskewed, OwnedLevels* grabbed,
                        OwnedPicture* before) {
  // A page of one row or column has no half-resolution level for the
  // analysis to read: nothing in it can be told apart, so it stays as it is.
  if (work->rows < 2 || work->columns < 2) return RAST_OK;
  scPage* page = nullptr;
  bool cleaned = false;
  const int status = vrRunGuarded([&] {
    page = createPage(work, flags, grabbed->release());
    // A blank page has no objects and nothing to clean.
    if (page == nullptr) cleaned = TPictureIsAllWhite(work) != 0;
    if (page == nullptr) return;
    if (deskewed && twoPageCandidate(page))
      cleaned = cleanBookScan(&page, work, flags, before != nullptr ? &before->picture : nullptr) != 0;
    else
      cleaned = analyzePage(page, work, 1) != 0;
    scPage* done = page;
    page = nullptr;
    if (done != nullptr) freePage(done);
  });
  if (page != nullptr) freePage(page);
  if (status != 0 && status != VR_ERR_NOMEM) return RAST_ERR_FAILED;
  return status == 0 && cleaned ? RAST_OK : RAST_ERR_NOMEM;
}

// The whole clean-up on a copy of the page; the page and the selection take
// their new content only at the end, so a failure leaves the page as it was.
rastErrorCode despeckle(TPicture* picture, TPicture* selection, int32_t flags) {
  CallerMemory memory;
  if (!memory.ready()) return RAST_ERR_NOMEM;
  OwnedPicture work{rastCopyImage(picture)};
  if (work.picture == nullptr) return RAST_ERR_NOMEM;
  const bool deskewed = (flags & kDespeckleTextSelect) == 0;
  // A page the deskew leaves as it was keeps the objects its measure grabbed,
  // so the page model does not grab the same page again.
  OwnedLevels grabbed;
  if (deskewed) {
    double angle = 0.0;
    rastLastError = RAST_OK;
    DeskewKeepingObjects(work.picture, &angle, &grabbed.levels);
    if (rastLastError != RAST_OK) return rastLastError;
  }
  if (selection != nullptr && !copyPageInto(selection, work.picture)) return RAST_ERR_NOMEM;
  OwnedPicture before{nullptr};
  const rastErrorCode cleaned =
      cleanCopy(work.picture, flags, deskewed, &grabbed, selection != nullptr ? &before : nullptr);
  if (cleaned != RAST_OK) return cleaned;
  if (work.picture->rows != picture->rows || work.picture->columns != picture->columns)
    return RAST_ERR_NOMEM;
  if (before.picture != nullptr && replacePictureContent(selection, before.picture) == 0)
    return RAST_ERR_NOMEM;
  return replacePictureContent(picture, work.picture) != 0 ? RAST_OK : RAST_ERR_NOMEM;
}

}  // namespace

TPicture* Despeckle(TPicture* picture, TPicture* selection, int32_t flags) {
  if (picture == nullptr) return nullptr;
  // Selecting the text and keeping only the text at once would leave nothing.
  if ((flags & kDespeckleTextSelect) != 0) flags &= ~kDespeckleTextOnly;
  const rastErrorCode entry = rastLastError;
  const rastErrorCode failure = despeckle(picture, selection, flags);
  if (failure == RAST_OK) {
    rastLastError = entry;
    return picture;
  }
  if (selection != nullptr) rastClearImage(selection);
  rastFail(failure, "Despeckle");
  return picture;
}
