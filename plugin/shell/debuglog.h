// The plug-in's debug log: one line per call, appended to debugVyrARX.txt in
// the user's state folder ($XDG_STATE_HOME/korvane, else
// ~/.local/state/korvane). Failures to write are silent.
#pragma once

#include <string>

void DebugLog(const char *text1, const char *text2);
// The log file's path (the folder is created on the first write).
std::string DebugLogPath();
