// Path parts compared without regard to case.
#include "plugin/shell/pathparts.h"

#include <strings.h>

#include "plugin/shell/paths.h"

namespace {

// Splits both paths with SplitPath and compares the parts asked for; an empty part matches
// nothing, so two names without extension differ once extensions count.
bool samePart(const char *a, const char *b) { return a[0] != '\0' && b[0] != '\0' && strcasecmp(a, b) == 0; }

} // namespace

int SamePathParts(const char *path1, const char *path2, int folder, int name, int extension) {
  if (path1 == nullptr || path2 == nullptr) return 0;
  char folder1[PathBufferSize], name1[PathBufferSize], ext1[PathBufferSize];
  char folder2[PathBufferSize], name2[PathBufferSize], ext2[PathBufferSize];
  SplitPath(path1, nullptr, folder1, name1, ext1);
  SplitPath(path2, nullptr, folder2, name2, ext2);
  // A flag other than 1 skips its part, so three zeros match two non-null paths.
  if (folder == 1 && !samePart(folder1, folder2)) return 0;
  if (name == 1 && !samePart(name1, name2)) return 0;
  if (extension == 1 && !samePart(ext1, ext2)) return 0;
  return 1;
}
