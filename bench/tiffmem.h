// What the TIFF benchmarks share: libtiff over an in-memory file
// (TIFFClientOpen), our streams over memory (fmemopen, seekable both ways),
// and the run list to packed bits conversion that puts our rows in libtiff's
// form.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tiffmem {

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

// Sets the runs of a row (ended by -1) into packed bits, most significant bit
// first.
inline void packRuns(const int32_t* runs, uint8_t* bits, size_t stride) {
  std::memset(bits, 0, stride);
  for (; runs[0] != -1; runs += 2) {
    uint32_t x0 = uint32_t(runs[0]), x1 = uint32_t(runs[1]);
    uint32_t b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    uint8_t head = uint8_t(0xFF >> (x0 & 7)), tail = uint8_t(0xFF << (7 - ((x1 - 1) & 7)));
    if (b0 == b1) {
      bits[b0] |= head & tail;
    } else {
      bits[b0] |= head;
      std::memset(bits + b0 + 1, 0xFF, b1 - b0 - 1);
      bits[b1] |= tail;
    }
  }
}

}  // namespace tiffmem
