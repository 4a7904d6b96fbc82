// TIFF page replacement: the output becomes a copy of an existing file with
// one page replaced by the page being written. The pages before it are copied
// when the file is begun, those after it when the page is complete.
//
// Pages are copied by structure, not by byte ranges: each IFD is rewritten
// with every block it refers to (larger values, strips or tiles) placed right
// after it and its offsets moved there, so any layout is copied correctly,
// also files whose data comes before their IFDs. An IFD that refers to blocks
// through tags whose layout is not known here (sub-IFDs, free lists, JPEG
// streams) or has a type outside the twelve of TIFF 6.0 is refused as bad
// header data rather than copied wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "korvane/rastheap.h"
#include "korvane/rio/tiff.h"
#include "korvane/rio/tiffread.h"
#include "korvane/rio/tiffwrite.h"

namespace {

constexpr uint32_t kMaxPages = 1u << 20;

bool unmovableTag(uint16_t tag) {
  switch (tag) {
    case 288:    // FreeOffsets
    case 289:    // FreeByteCounts
    case 330:    // SubIFDs
    case 513:    // JPEGInterchangeFormat
    case 514:    // JPEGInterchangeFormatLength
    case 34665:  // Exif IFD
    case 34853:  // GPS IFD
    case 40965:  // Interoperability IFD
      return true;
    default:
      return false;
  }
}

struct RawEntry {
  uint16_t tag, type;
  uint32_t count;
  uint8_t value[4];
  uint64_t bytes;         // of the values in the old file
  uint64_t writtenBytes;  // of the values in the copy
  int64_t newOffset;      // where the copy's values go, when they do not fit the field
};

rioStatus bad(RCB* rcb) { return rioRecordError(rcb, RIO_BAD_HEADER); }

// Copies `count` bytes of the old file from `offset` to the output.
rioStatus copyBlock(RCB* rcb, uint32_t offset, uint64_t count) {
  if (count == 0) return RIO_OK;
  if (tifSeek(rcb->input, offset) != RIO_OK) return bad(rcb);
  int32_t r = rioStreamCopy(rcb->input, rcb->output, int32_t(count));
  if (r == -1) return bad(rcb);  // the block runs past the end of the old file
  if (r != 0) return rioRecordError(rcb, RIO_IO_ERROR);
  return RIO_OK;
}

rioStatus patchLong(RCB* rcb, const tifState* st, int32_t position, uint32_t value) {
  const int32_t end = rioStreamTell(rcb->output);
  if (rioStatus s = tifSeekOutput(rcb, position); s != RIO_OK) return s;
  if (rioStatus s = tifWriteLong(rcb, st, value); s != RIO_OK) return s;
  return tifSeekOutput(rcb, end);
}

// Copies the page whose IFD is at `ifd` to the end of the output and links it
// from the field at *link; *link becomes the copy's next-IFD field.
rioStatus tifCopyIfd(RCB* rcb, tifState* st, tifState* old, uint32_t ifd, int32_t* link) {
  if (rioStreamTell(rcb->output) & 1)
    if (rioStatus s = tifWriteBytes(rcb, "", 1); s != RIO_OK) return s;
  const int64_t start = rioStreamTell(rcb->output);
  if (tifSeek(rcb->input, ifd) != RIO_OK) return bad(rcb);
  uint16_t m = 0;
  if (rioStatus s = tifReadShort(rcb, old, &m); s != RIO_OK) return s;
  std::vector<RawEntry> entries(m);
  int dataTag = 0;  // 273 strips or 324 tiles
  int offsetsAt = -1, countsAt = -1;
  for (uint16_t i = 0; i < m; ++i) {
    uint8_t raw[12];
    if (rioStreamRead(raw, 12, rcb->input) != 12) return rioRecordError(rcb, RIO_IO_ERROR);
    RawEntry& e = entries[i];
    e.tag = tifShortFrom(old, raw);
    e.type = tifShortFrom(old, raw + 2);
    e.count = tifLongFrom(old, raw + 4);
    std::memcpy(e.value, raw + 8, 4);
    const int32_t size = tifFullTypeSize(e.type);
    if (size == 0 || unmovableTag(e.tag)) return bad(rcb);
    e.bytes = uint64_t(e.count) * uint64_t(size);
    e.writtenBytes = e.bytes;
    if (e.tag == 273 || e.tag == 324) {
      if (dataTag && dataTag != e.tag) return bad(rcb);
      dataTag = e.tag;
      offsetsAt = i;
      // Offsets are written back as LONGs, whatever they were.
      e.writtenBytes = uint64_t(e.count) * 4;
    } else if (e.tag == 279 || e.tag == 325) {
      countsAt = i;
    }
  }
  // The data blocks: each strip or tile, with its byte count.
  uint32_t* offsets = nullptr;
  uint32_t* counts = nullptr;
  uint32_t blocks = 0;
  auto release = [&] {
    if (offsets) heap_free(offsets);
    if (counts) heap_free(counts);
  };
  if (offsetsAt >= 0 || countsAt >= 0) {
    if (offsetsAt < 0 || countsAt < 0) return bad(rcb);
    const RawEntry& o = entries[size_t(offsetsAt)];
    const RawEntry& c = entries[size_t(countsAt)];
    if (c.tag != (dataTag == 273 ? 279 : 325) || o.count != c.count || o.count == 0 ||
        (o.type != TIF_SHORT && o.type != TIF_LONG) || (c.type != TIF_SHORT && c.type != TIF_LONG))
      return bad(rcb);
    tifTableEntry table{o.type, o.count, 0, {}};
    std::memcpy(table.valueBytes, o.value, 4);
    if (rioStatus s = tifReadTable(rcb, old, table, o.count, &offsets); s != RIO_OK) return s;
    table = {c.type, c.count, 0, {}};
    std::memcpy(table.valueBytes, c.value, 4);
    if (rioStatus s = tifReadTable(rcb, old, table, c.count, &counts); s != RIO_OK) {
      release();
      return s;
    }
    blocks = o.count;
  }
  // The copy's layout: the IFD, the larger values (each on an even offset),
  // then the data blocks.
  int64_t at = start + 2 + 12 * int64_t(m) + 4;
  for (RawEntry& e : entries) {
    e.newOffset = -1;
    if (e.writtenBytes > 4) {
      e.newOffset = at;
      at += int64_t(e.writtenBytes) + int64_t(e.writtenBytes & 1);
    }
    if (at > INT32_MAX) break;
  }
  std::vector<uint32_t> moved(blocks);
  for (uint32_t k = 0; k < blocks && at <= INT32_MAX; ++k) {
    moved[k] = uint32_t(at);
    at += counts[k];
  }
  rioStatus s = at > INT32_MAX ? bad(rcb) : patchLong(rcb, st, *link, uint32_t(start));
  if (s == RIO_OK) s = tifWriteShort(rcb, st, m);
  for (size_t i = 0; i < entries.size() && s == RIO_OK; ++i) {
    const RawEntry& e = entries[i];
    const bool isOffsets = int(i) == offsetsAt;
    s = tifWriteShort(rcb, st, e.tag);
    if (s == RIO_OK) s = tifWriteShort(rcb, st, isOffsets ? uint16_t(TIF_LONG) : e.type);
    if (s == RIO_OK) s = tifWriteLong(rcb, st, e.count);
    if (s != RIO_OK) break;
    if (e.newOffset >= 0) s = tifWriteLong(rcb, st, uint32_t(e.newOffset));
    else if (isOffsets) s = tifWriteLong(rcb, st, moved[0]);
    else s = tifWriteBytes(rcb, e.value, 4);
  }
  const int32_t next = rioStreamTell(rcb->output);
  if (s == RIO_OK) s = tifWriteLong(rcb, st, 0);
  for (size_t i = 0; i < entries.size() && s == RIO_OK; ++i) {
    const RawEntry& e = entries[i];
    if (e.newOffset < 0) continue;
    if (int(i) == offsetsAt) {
      for (uint32_t k = 0; k < blocks && s == RIO_OK; ++k) s = tifWriteLong(rcb, st, moved[k]);
    } else {
      s = copyBlock(rcb, tifLongFrom(old, e.value), e.bytes);
    }
    if (s == RIO_OK && (e.writtenBytes & 1)) s = tifWriteBytes(rcb, "", 1);
  }
  for (uint32_t k = 0; k < blocks && s == RIO_OK; ++k) s = copyBlock(rcb, offsets[k], counts[k]);
  release();
  if (s != RIO_OK) return s;
  *link = next;
  return RIO_OK;
}

// Reads the IFD at *ifd and moves *ifd on to the next one (0 after the last).
rioStatus tifSkipIfd(RCB* rcb, const tifState* old, uint32_t* ifd) {
  if (tifSeek(rcb->input, *ifd) != RIO_OK) return bad(rcb);
  uint16_t m = 0;
  if (rioStatus s = tifReadShort(rcb, old, &m); s != RIO_OK) return s;
  if (tifSeek(rcb->input, int64_t(*ifd) + 2 + 12 * int64_t(m)) != RIO_OK) return bad(rcb);
  return tifReadLong(rcb, old, ifd);
}

// The old file's IFD offsets in chain order; a chain that loops is refused.
rioStatus readChain(RCB* rcb, tifState* st, const tifState* old, uint32_t first) {
  std::vector<uint32_t> chain;
  std::unordered_set<uint32_t> seen;
  for (uint32_t ifd = first; ifd != 0;) {
    if (ifd > INT32_MAX || !seen.insert(ifd).second || chain.size() >= kMaxPages) return bad(rcb);
    chain.push_back(ifd);
    if (rioStatus s = tifSkipIfd(rcb, old, &ifd); s != RIO_OK) return s;
  }
  st->oldIfds = static_cast<uint32_t*>(heap_alloc(std::max<uint64_t>(chain.size(), 1) * 4));
  if (!st->oldIfds) return rioRecordError(rcb, RIO_NO_MEMORY);
  std::copy(chain.begin(), chain.end(), st->oldIfds);
  st->oldIfdCount = int32_t(chain.size());
  return RIO_OK;
}

// The output must not be the old file itself: it would be read while written.
bool sameFile(const rioStream* output, const char* path) {
  if (!output->file) return false;
  int fd = fileno(output->file);
  struct stat a, b;
  return fd >= 0 && fstat(fd, &a) == 0 && stat(path, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

rioStatus openOldFile(RCB* rcb, tifState* st, const char* path) {
  if (!path || !*path || sameFile(rcb->output, path)) return rioRecordError(rcb, RIO_BAD_STREAM);
  st->oldFile = std::fopen(path, "rb");
  if (!st->oldFile) return rioRecordError(rcb, RIO_BAD_STREAM);
  st->oldStream = rioOpenStream(st->oldFile, "r");
  if (!st->oldStream) return rioRecordError(rcb, RIO_NO_MEMORY);
  rcb->input = st->oldStream;
  return RIO_OK;
}

}  // namespace

rioStatus tifStartFile(RCB* rcb, tifState* st) {
  if (rioStreamMakeSeekable(rcb->output) != RIO_SEEK_OK || rioStreamSeek(rcb->output, 0) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  char none[1] = "";
  char* path = none;
  int32_t page = rcb->writePageFunc ? rcb->writePageFunc(0, &path) : 0;
  if (page <= 0) {
    st->byteOrder = TIF_LITTLE_ENDIAN;
    if (rioStatus s = tifWriteBytes(rcb, "II", 2); s != RIO_OK) return s;
    if (rioStatus s = tifWriteShort(rcb, st, TIF_MAGIC); s != RIO_OK) return s;
    return tifWriteLong(rcb, st, 8);
  }
  st->replacedPage = page;
  rcb->reading = 1;
  if (rioStatus s = tifOpenReadSide(rcb); s != RIO_OK) return s;
  tifState* old = tifReadStateOf(rcb);
  if (rioStatus s = openOldFile(rcb, st, path); s != RIO_OK) return s;
  uint8_t order[2];
  if (rioStreamRead(order, 2, rcb->input) != 2) return rioRecordError(rcb, RIO_IO_ERROR);
  old->byteOrder = st->byteOrder = order[0] == 'M' && order[1] == 'M' ? TIF_BIG_ENDIAN : TIF_LITTLE_ENDIAN;
  uint16_t magic = 0;
  uint32_t first = 0;
  if (rioStatus s = tifReadShort(rcb, old, &magic); s != RIO_OK) return s;
  if (magic != TIF_MAGIC) return bad(rcb);
  if (rioStatus s = tifReadLong(rcb, old, &first); s != RIO_OK) return s;
  if (rioStreamMakeSeekable(rcb->input) != RIO_SEEK_OK || rioStreamSeek(rcb->input, 0) != RIO_SEEK_OK)
    return rioRecordError(rcb, RIO_IO_ERROR);
  if (rioStatus s = readChain(rcb, st, old, first); s != RIO_OK) return s;
  // A page beyond the old file's last one names nothing to replace.
  if (page > st->oldIfdCount) return rioRecordError(rcb, RIO_BAD_PARAMETER);
  if (rioStatus s = tifWriteBytes(rcb, order, 2); s != RIO_OK) return s;
  if (rioStatus s = tifWriteShort(rcb, st, TIF_MAGIC); s != RIO_OK) return s;
  if (rioStatus s = tifWriteLong(rcb, st, 0); s != RIO_OK) return s;
  int32_t link = 4;
  for (int32_t k = 0; k + 1 < page; ++k)
    if (rioStatus s = tifCopyIfd(rcb, st, old, st->oldIfds[k], &link); s != RIO_OK) return s;
  if (rioStreamTell(rcb->output) & 1)
    if (rioStatus s = tifWriteBytes(rcb, "", 1); s != RIO_OK) return s;
  return patchLong(rcb, st, link, uint32_t(rioStreamTell(rcb->output)));
}

rioStatus tifCopyTail(RCB* rcb, tifState* st) {
  if (st->replacedPage <= 0 || !st->oldStream) return RIO_OK;
  tifState* old = tifReadStateOf(rcb);
  if (!old) return rioRecordError(rcb, RIO_INTERNAL);
  rioStreamFlush(rcb->output);
  int32_t link = st->nextIfdField;
  for (int32_t k = st->replacedPage; k < st->oldIfdCount; ++k)
    if (rioStatus s = tifCopyIfd(rcb, st, old, st->oldIfds[k], &link); s != RIO_OK) return s;
  rcb->rowsRead = rcb->rows;
  return RIO_OK;
}

void tifCloseOldFile(RCB* rcb, tifState* st) {
  if (st->oldStream) {
    if (rcb->input == st->oldStream) rcb->input = nullptr;
    rioCloseStream(st->oldStream);
    st->oldStream = nullptr;
    // The RCB read only for the replacement.
    rcb->reading = 0;
  }
  if (st->oldFile) {
    std::fclose(st->oldFile);
    st->oldFile = nullptr;
  }
}

FILE* tifOpenReplacement(const char* path, char* temporaryPath, size_t size) {
  if (!path || !temporaryPath ||
      std::snprintf(temporaryPath, size, "%s.XXXXXX", path) >= int(size))
    return nullptr;
  int fd = mkstemp(temporaryPath);
  if (fd < 0) return nullptr;
  struct stat old;
  if (stat(path, &old) == 0) fchmod(fd, old.st_mode & 07777);
  FILE* f = fdopen(fd, "wb+");
  if (!f) {
    close(fd);
    std::remove(temporaryPath);
  }
  return f;
}

rioStatus tifCommitReplacement(FILE* file, const char* temporaryPath, const char* path,
                               int32_t complete) {
  const bool closed = file && std::fclose(file) == 0;
  if (complete && closed && std::rename(temporaryPath, path) == 0) return RIO_OK;
  const int error = errno;
  std::remove(temporaryPath);
  if (!complete) return RIO_OK;
  return error > 0 ? error : RIO_IO_ERROR;
}
