// What the TIFF benchmarks share: libtiff over an in-memory file
// (TIFFClientOpen), our streams over memory (fmemopen, seekable both ways),
// and the conversions between run lists and packed bits that put our rows in
// libtiff's form and back.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/pages.h"
#include "korvane/bitstring.h"

namespace tiffmem {

// The fields every G4 page of the benchmarks sets: its size, one bit a
// pixel, fax coding, 0 white.
inline void setG4Page(TIFF* t, const benchpages::Page& page) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, page.columns);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, page.rows);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
}

// A page as a G4 TIFF file in one strip at dpi dots an inch.
inline bool writeG4Tiff(const std::string& path, const benchpages::Page& page, double dpi) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  setG4Page(t, page);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, page.rows);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  bool ok = true;
  std::vector<uint8_t> row(page.stride());
  for (uint32_t y = 0; y < page.rows && ok; ++y) {
    std::copy_n(page.packed.data() + page.stride() * y, page.stride(), row.data());
    ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
  }
  TIFFClose(t);
  return ok;
}


struct MemFile {
  std::vector<uint8_t> data;
  toff_t at = 0;
};

inline tsize_t memRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  tsize_t k = std::min<tsize_t>(n, tsize_t(m->data.size()) - tsize_t(m->at));
  if (k <= 0) return 0;
  std::memcpy(buf, m->data.data() + m->at, size_t(k));
  m->at += toff_t(k);
  return k;
}
inline tsize_t memWrite(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<MemFile*>(h);
  if (m->at + toff_t(n) > m->data.size()) m->data.resize(size_t(m->at) + size_t(n));
  std::memcpy(m->data.data() + m->at, buf, size_t(n));
  m->at += toff_t(n);
  return n;
}
inline toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->data.size();
  m->at = base + off;
  return m->at;
}
inline int memClose(thandle_t) { return 0; }
inline toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
inline int memMap(thandle_t, tdata_t*, toff_t*) { return 0; }
inline void memUnmap(thandle_t, tdata_t, toff_t) {}

inline TIFF* memOpen(MemFile& m, const char* mode) {
  m.at = 0;
  return TIFFClientOpen("mem", mode, &m, memRead, memWrite, memSeek, memClose, memSize, memMap,
                        memUnmap);
}

// Room for our writer's output: a C stream over a buffer kept between runs.
struct MemStream {
  std::vector<uint8_t> buffer;
  explicit MemStream(size_t room) : buffer(room) {}
  FILE* open() { return fmemopen(buffer.data(), buffer.size(), "w+b"); }
};

// A row's words in the toolkit lie in memory as packed bytes in pixel order,
// most significant bit first: libtiff's form. So both conversions below are
// the toolkit's own, through a word buffer of the row.
inline std::vector<uint32_t>& rowWords(size_t stride) {
  thread_local std::vector<uint32_t> words;
  const size_t n = (stride + 3) / 4;
  if (words.size() < n) words.resize(n);
  return words;
}

// Sets the runs of a row (ended by -1) into packed bits: straight into them
// when the row is whole aligned words, as libtiff's rows of A0 pages are.
inline void packRuns(const int32_t* runs, uint8_t* bits, size_t stride) {
  const int32_t n = int32_t((stride + 3) / 4);
  if (stride % 4 == 0 && reinterpret_cast<uintptr_t>(bits) % alignof(uint32_t) == 0) {
    SlineToRowBitmapString(reinterpret_cast<uint32_t*>(bits), n, runs);
    return;
  }
  std::vector<uint32_t>& words = rowWords(stride);
  SlineToRowBitmapString(words.data(), n, runs);
  std::memcpy(bits, words.data(), stride);
}

// The runs of a packed row, ended by (-1, -1); returns the end pair.
inline int32_t* runsOfPacked(const uint8_t* bits, uint32_t columns, int32_t* runs) {
  const size_t stride = (columns + 7) / 8;
  std::vector<uint32_t>& words = rowWords(stride);
  words[(stride + 3) / 4 - 1] = 0;
  std::memcpy(words.data(), bits, stride);
  BitmapStringToSline(words.data(), runs, 0, columns - 1);
  int32_t* end = runs;
  while (end[0] != -1) end += 2;
  return end;
}

}  // namespace tiffmem
