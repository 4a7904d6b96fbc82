// The writing side of the hand-off to the plug-in: the path of the file to
// open as the text value "Image1" under
// HKEY_CURRENT_USER\Software\VYR\Assoclaunch\Images of the user's registry,
// which the module takes (reads and deletes) when the drawing starts.
#pragma once

#include <string>

namespace launcher {

extern const char *const kHandoffKey;
extern const char *const kHandoffValue;

enum class HandoffStatus { Written, Refused, NotWritten };

// The value to hand over for the command-line text: surrounding double
// quotes dropped, made absolute against startFolder. Empty when the result is
// not an attachable file: a regular file, valid UTF-8 without control
// characters, at most what the reader takes (389 characters, under 1024 bytes).
std::string HandoffValueFor(const std::string &fileToOpen, const std::string &startFolder);

// Checks the file and writes Image1 (replacing one still waiting). The
// registry is rewritten whole through a temporary file, so a value that
// cannot be written leaves the registry as it was.
HandoffStatus WriteHandoff(const std::string &fileToOpen, const std::string &startFolder);

} // namespace launcher
