// Output through a temporary file beside the target and a rename.
#include "korvane/rio/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

namespace {

// Permission bits a new file gets from fopen: 0666 less the umask.
mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The path a rename must replace: a symbolic link's final target, so the link
// stays and its file gets the output.
std::string renameTarget(const char* path) {
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path, nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

// A large buffer for the temporary file's stream; without one the C library
// writes a few kilobytes at a time. Lacking the memory, the stream keeps its
// own. Devices and pipes keep theirs, so what is written reaches them soon.
void widenBuffer(OutputFile* out) {
  out->buffer.reset(new (std::nothrow) char[OUTPUT_FILE_BUFFER_BYTES]);
  if (out->buffer) setvbuf(out->file, out->buffer.get(), _IOFBF, OUTPUT_FILE_BUFFER_BYTES);
}

int32_t openOutputFile(const char* path, OutputFile* out) {
  out->target = renameTarget(path);
  struct stat st;
  mode_t mode = 0;
  if (stat(out->target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return 0;
    }
    if (access(out->target.c_str(), W_OK) != 0) return 0;
    if (!S_ISREG(st.st_mode)) {
      out->file = std::fopen(out->target.c_str(), "wb");
      return out->file ? 1 : 0;
    }
    mode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode = newFileMode();
  } else {
    return 0;
  }
  size_t slash = out->target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : out->target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? out->target : out->target.substr(slash + 1);
  // Hidden, and short enough to be a valid name whatever the target's length.
  out->temporary = folder + "." + name.substr(0, 200) + ".XXXXXX";
  int fd = mkstemp(out->temporary.data());
  if (fd < 0) {
    out->temporary.clear();
    return 0;
  }
  fchmod(fd, mode);
  out->file = fdopen(fd, "wb");
  if (!out->file) {
    int saved = errno;
    close(fd);
    unlink(out->temporary.c_str());
    out->temporary.clear();
    errno = saved;
    return 0;
  }
  widenBuffer(out);
  return 1;
}

}  // namespace

int32_t OpenOutputFile(const char* path, OutputFile* out) {
  *out = OutputFile{};
  // The names are built before any file is made, so memory running short
  // leaves nothing behind.
  try {
    return openOutputFile(path, out);
  } catch (const std::bad_alloc&) {
    *out = OutputFile{};
    errno = ENOMEM;
    return 0;
  }
}

int32_t CommitOutputFile(OutputFile* out) {
  if (!out->file) return 0;
  bool ok = std::fclose(out->file) == 0;
  out->file = nullptr;
  out->buffer.reset();
  if (out->temporary.empty()) return ok ? 1 : 0;
  if (ok) ok = std::rename(out->temporary.c_str(), out->target.c_str()) == 0;
  if (!ok) unlink(out->temporary.c_str());
  out->temporary.clear();
  return ok ? 1 : 0;
}

void DiscardOutputFile(OutputFile* out) {
  if (out->file) std::fclose(out->file);
  out->file = nullptr;
  out->buffer.reset();
  if (!out->temporary.empty()) unlink(out->temporary.c_str());
  out->temporary.clear();
}

int32_t SameFile(FILE* file, const char* path) {
  struct stat a, b;
  if (!file || fstat(fileno(file), &a) != 0 || stat(path, &b) != 0) return 0;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? 1 : 0;
}

int32_t SamePath(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino
             ? 1
             : 0;
}
