// Test support for multi-page TIFF files: the page count and any page read
// through the read page callback (which takes no context, so the wanted page
// lives in a variable of this header).
#pragma once

#include <string>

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

namespace tiffpages {

// The write page callback: page `replacedPage()` of the file `replacedPath()`.
inline int32_t& replacedPage() {
  static int32_t page = 0;
  return page;
}

inline std::string& replacedPath() {
  static std::string path;
  return path;
}

inline int32_t replacePage(int32_t, char** path) {
  *path = replacedPath().data();
  return replacedPage();
}

// Our page written as `format` in place of page `page` of the file at `path`.
inline rasterfile::WriteResult writeReplacing(const testsupport::BitmapModel& m, rioFormatId format,
                                              const std::string& path, int32_t page,
                                              rasterfile::PageWrite o = {}) {
  replacedPath() = path;
  replacedPage() = page;
  o.pageFunc = replacePage;
  return rasterfile::writePage(m, format, o);
}

}  // namespace tiffpages
