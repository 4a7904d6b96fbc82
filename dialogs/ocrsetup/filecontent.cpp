// The content probe: opened without waiting and checked to be a regular file
// before a byte is read, so a pipe or device named in the settings cannot
// hold the sheet up.
#include "dialogs/ocrsetup/filecontent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ocrsetup {

bool fileHasContent(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  char byte = 0;
  const bool content = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read(fd, &byte, 1) == 1;
  close(fd);
  return content;
}

} // namespace ocrsetup
