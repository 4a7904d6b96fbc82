// How many pages the input holds, so that a user learns what a translation of
// the first page left behind. Only the TIFF family has pages; the file layer
// counts them when its page callback asks for a count. The count is taken in
// a read of its own after the translation, so that a damaged chain of pages
// beyond the first never stops the first page from being translated.
#include <cstdlib>

#include "korvane/rio/rcb.h"
#include "translator/translate.h"

namespace {

// The callback has no argument of its own to carry the count back.
int32_t countedPages = 0;

// Asked with 0: answer 0 to have the pages counted; then given the count.
int32_t notePageCount(int32_t count) {
  if (count == 0) return 0;
  countedPages = count;
  return 1;
}

bool hasPages(rioFormatId format) {
  switch (format) {
    case RIO_FMT_TIFF:
    case RIO_FMT_OPT:
    case RIO_FMT_AIM:
    case RIO_FMT_TIFF_UNCOMPRESSED:
    case RIO_FMT_TIFF_G3:
    case RIO_FMT_TIFF_TILED: return true;
    default: return false;
  }
}

}  // namespace

int32_t CountInputPages(FILE* input, rioFormatId format) {
  if (!input || !hasPages(format) || std::fseek(input, 0, SEEK_SET) != 0) return 0;
  rioStream* stream = rioOpenStream(input, "r");
  if (!stream) return 0;
  countedPages = 0;
  rioStatus status = RIO_OK;
  if (RCB* reader = rioOpenRasterRead(stream, format, &status, notePageCount)) {
    std::free(reader->userData);
    reader->userData = nullptr;
    rioCloseRaster(reader);
  }
  rioCloseStream(stream);
  return countedPages;
}
