// A temporary file from mkstemp, written whole, renamed over the target.
#include "launcher/replacefile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace launcher {

// Chains the steps through ok, so the target changes only in the final rename and a failure after
// mkstemp removes the temporary file.
bool ReplaceFile(const std::string &path, const std::string &text) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == text.size() && fchmod(fd, 0644) == 0;
  // close stands left of && so that the descriptor is released even when ok is already false.
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

} // namespace launcher
