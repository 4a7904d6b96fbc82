// Writing the warp report through the toolkit's replace-by-rename output.
#include "dialogs/warp/warpreport.h"

#include <cerrno>
#include <cstdio>

#include "korvane/rio/outputfile.h"

namespace warpdlg {

// Writes the text to an output file and commits it, clearing errno first so that no stale value is
// returned; EIO replaces an errno of 0, which would read as success.
int WriteWarpReport(const std::string &path, const std::string &text) {
  if (path.empty()) return ENOENT;
  OutputFile out;
  errno = 0;
  if (!OpenOutputFile(path.c_str(), &out)) return errno ? errno : EIO;
  if (std::fwrite(text.data(), 1, text.size(), out.file) != text.size()) {
    // Saved before the discard, which may change errno.
    const int error = errno ? errno : EIO;
    DiscardOutputFile(&out);
    return error;
  }
  errno = 0;
  if (!CommitOutputFile(&out)) return errno ? errno : EIO;
  return 0;
}

} // namespace warpdlg
