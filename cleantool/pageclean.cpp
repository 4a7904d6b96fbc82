// The despeckle entry point. The page is straightened in place, then cleaned
// on a copy with its own scratch heap and object memory, the caller's set
// aside; the copy's content replaces the page only when the whole cleaning
// went through, so a failure or a report leaves the page as the deskew left it.
#include "cleantool/pageclean.h"

#include "cleantool/deskew.h"
#include "cleantool/twopage.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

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

// Cleans the working copy; true when every step and erasure went through and
// the copy is back in the page's orientation. A straightened scan is looked
// at for borders and a gutter first; a two-page scan gives in *before its
// pages as they stood before cleaning.
bool cleanCopy(TPicture* work, int32_t flags, bool deskewed, OwnedPicture* before) {
  scPage* page = nullptr;
  bool cleaned = false;
  const int status = vrRunGuarded([&] {
    page = createPage(work, flags);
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
  return status == 0 && cleaned;
}

}  // namespace

TPicture* Despeckle(TPicture* picture, TPicture* selection, int32_t flags) {
  if (picture == nullptr) return nullptr;
  // Selecting the text and keeping only the text at once would leave nothing.
  if ((flags & kDespeckleTextSelect) != 0) flags &= ~kDespeckleTextOnly;
  if ((flags & kDespeckleTextSelect) == 0) {
    double angle = 0.0;
    if (Deskew(picture, &angle) == nullptr) return picture;
  }
  if (selection != nullptr && !copyPageInto(selection, picture)) return picture;

  CallerMemory memory;
  if (!memory.ready()) return picture;
  OwnedPicture work{rastCopyImage(picture)};
  OwnedPicture before{nullptr};
  const bool deskewed = (flags & kDespeckleTextSelect) == 0;
  if (work.picture == nullptr ||
      !cleanCopy(work.picture, flags, deskewed, selection != nullptr ? &before : nullptr))
    return picture;
  if (work.picture->rows == picture->rows && work.picture->columns == picture->columns &&
      replacePictureContent(picture, work.picture) != 0 && before.picture != nullptr)
    replacePictureContent(selection, before.picture);
  return picture;
}
