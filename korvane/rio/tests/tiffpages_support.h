// Test support for multi-page TIFF files: the page count and any page read
// through the read page callback (which takes no context, so the wanted page
// lives in a variable of this header).
#pragma once

#include "korvane/rio/tests/rasterfile_support.h"

namespace tiffpages {

using rasterfile::Bytes;
using rasterfile::ReadResult;

inline int32_t& wantedPage() {
  static int32_t page = 1;
  return page;
}

inline int32_t& countSeen() {
  static int32_t count = 0;
  return count;
}

inline int32_t pickPage(int32_t) { return wantedPage(); }

// Asks for a count, then answers page 1.
inline int32_t countPages(int32_t count) {
  if (count == 0) return 0;
  countSeen() = count;
  return 1;
}

inline int32_t pageCount(const Bytes& file) {
  countSeen() = -1;
  rasterfile::readPage(file, RIO_FORMAT_DETECT, countPages);
  return countSeen();
}

inline ReadResult readPageNumber(const Bytes& file, int32_t page) {
  wantedPage() = page;
  return rasterfile::readPage(file, RIO_FORMAT_DETECT, pickPage);
}

}  // namespace tiffpages
