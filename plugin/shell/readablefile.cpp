// Readable regular files.
#include "plugin/shell/readablefile.h"

#include <sys/stat.h>
#include <unistd.h>

// Tests a path with stat, which follows links, then access; null answers 0.
int IsReadableFile(const char *path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0 ? 1 : 0;
}
