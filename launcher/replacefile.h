// Replacing a file whole: the text goes to a temporary file beside it, which
// is renamed over the old one, so a failure leaves the old file as it was.
#pragma once

#include <string>

namespace launcher {

bool ReplaceFile(const std::string &path, const std::string &text);

} // namespace launcher
