// Whether a recognition file or dictionary named by the user holds anything.
#pragma once

#include <string>

namespace ocrsetup {

// true when path is a regular file with at least one byte. Anything else
// (missing, unreadable, a folder, a pipe or device, which are never read
// from) counts as empty.
bool fileHasContent(const std::string &path);

} // namespace ocrsetup
