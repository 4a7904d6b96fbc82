// The ".icr" font file: a 20-byte header of big-endian words and 416-byte
// glyph records to the end of the file. Reading checks every field before it
// is used; writing goes to a file beside the target that is renamed over it,
// so a failed save never costs the old font.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "korvane/rasterror.h"
#include "textrec/icrstate.h"
#include "textrec/tryalloc.h"

namespace {

constexpr int16_t ICR_MAGIC = 0x4000;
constexpr int16_t ICR_VERSION = 2;
constexpr int16_t ICR_FONT_KIND = 1;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

int16_t wordAt(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

void putWord(uint8_t* p, int16_t v) {
  p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  p[1] = static_cast<uint8_t>(v & 0xff);
}

bool headerValid(const uint8_t* h) {
  return wordAt(h) == ICR_MAGIC && wordAt(h + 2) == ICR_VERSION && wordAt(h + 4) == 0 &&
         wordAt(h + 8) == ICR_CELLS && wordAt(h + 10) == ICR_CELLS;
}

void decodeRecord(const uint8_t* r, icrGlyph* g) {
  std::memcpy(g->id, r, ICR_LABEL);
  g->orient = wordAt(r + 8);
  g->size = wordAt(r + 10);
  g->gorient = wordAt(r + 12);
  g->gsize = wordAt(r + 14);
  std::memcpy(g->cells, r + 16, sizeof g->cells);
}

void encodeRecord(const icrGlyph* g, uint8_t* r) {
  std::memcpy(r, g->id, ICR_LABEL);
  putWord(r + 8, g->orient);
  putWord(r + 10, g->size);
  putWord(r + 12, g->gorient);
  putWord(r + 14, g->gsize);
  std::memcpy(r + 16, g->cells, sizeof g->cells);
}

// The folder a file beside the target is made in.
std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int32_t readIcrFile(const char* path, icrFont* font, int32_t* count) {
  if (count) *count = 0;
  if (!path) return ICR_READ_CANNOT_OPEN;
  // Only a regular file is read: a pipe or device could block or never end.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ICR_READ_CANNOT_OPEN;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return ICR_READ_CANNOT_OPEN;
  }
  File f(fdopen(fd, "rb"));
  if (!f) {
    close(fd);
    return ICR_READ_CANNOT_OPEN;
  }
  int first = std::fgetc(f.get());
  if (first == EOF) return std::ferror(f.get()) ? ICR_READ_CANNOT_OPEN : ICR_READ_OK;
  uint8_t header[ICR_HEADER_BYTES];
  header[0] = static_cast<uint8_t>(first);
  if (std::fread(header + 1, 1, sizeof header - 1, f.get()) != sizeof header - 1 ||
      !headerValid(header))
    return ICR_READ_BAD_HEADER;
  uint8_t record[ICR_RECORD_BYTES];
  for (;;) {
    size_t got = std::fread(record, 1, sizeof record, f.get());
    if (got == 0 && std::feof(f.get())) break;
    if (got != sizeof record) return ICR_READ_BAD_RECORD;
    auto* g = tryNew<icrGlyph>();
    if (!g) {
      rastFail(RAST_ERR_NOMEM, "ERROR: Out of memory");
      return ICR_READ_NO_MEMORY;
    }
    decodeRecord(record, g);
    icrComputeSumSquares(g);
    pushGlyph(font, g);
    if (count) ++*count;
  }
  return ICR_READ_OK;
}

int32_t writeIcrFile(const char* path, int32_t* count, const icrGlyph* first) {
  if (count) *count = 0;
  if (!path || access(path, R_OK | W_OK) != 0) return ICR_ST_FILE;
  struct stat target;
  if (stat(path, &target) != 0 || !S_ISREG(target.st_mode)) return ICR_ST_FILE;
  std::string temp;
  try {
    temp = folderOf(path) + "/.icrXXXXXX";
  } catch (const std::bad_alloc&) {
    return ICR_ST_FILE;
  }
  int fd = mkstemp(temp.data());
  if (fd < 0) return ICR_ST_FILE;
  // The new file takes the old one's permissions, as it takes its place.
  fchmod(fd, target.st_mode & 07777);
  File f(fdopen(fd, "wb"));
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return ICR_ST_FILE;
  }
  uint8_t header[ICR_HEADER_BYTES];
  const int16_t words[6] = {ICR_MAGIC, ICR_VERSION, 0, ICR_FONT_KIND, ICR_CELLS, ICR_CELLS};
  for (int i = 0; i < 6; ++i) putWord(header + 2 * i, words[i]);
  for (int i = 0; i < 4; ++i) putWord(header + 12 + 2 * i, static_cast<int16_t>(std::rand() % 40));
  bool ok = std::fwrite(header, 1, sizeof header, f.get()) == sizeof header;
  int32_t written = 0;
  uint8_t record[ICR_RECORD_BYTES];
  for (const icrGlyph* g = first; ok && g; g = g->next) {
    encodeRecord(g, record);
    ok = std::fwrite(record, 1, sizeof record, f.get()) == sizeof record;
    if (ok) ++written;
  }
  if (count) *count = written;
  ok = std::fflush(f.get()) == 0 && fsync(fileno(f.get())) == 0 && ok;
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    unlink(temp.c_str());
    return ICR_ST_WRITE_FAILED;
  }
  // rename replaces the target in one step; when it fails the target is as it
  // was and the new font stays in the file beside it.
  if (std::rename(temp.c_str(), path) != 0) return ICR_ST_WRITE_FAILED;
  return ICR_ST_OK;
}
