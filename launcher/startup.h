// One run of the launcher: the rights test, the command line and the mode.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "launcher/cmddata.h"

namespace launcher {

extern const char *const kLauncherUsage;

// Writes the start time as TimestampLM under
// HKEY_LOCAL_MACHINE\SOFTWARE\VYR\Assoclaunch and as Timestamp under the
// user's key; true when the first write worked.
bool RightsTest();

// Runs argv (argv[0]: the program): the formats dialog reads its answers
// from in and shows itself on out. Returns the exit status: 0 when the mode
// did its work, 1 when it could not.
int LauncherMain(const std::vector<std::string> &argv, std::istream &in, std::ostream &out);

} // namespace launcher
