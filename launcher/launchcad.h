// Opening a file: the hand-off, then the start of the CAD program korvane
// with the template drawing and the module, found through the launcher's
// registry key, its settings file Assoclaunch.ini and the raster settings
// file VyrRast.cfg in its own folder.
#pragma once

#include <string>
#include <vector>

#include "launcher/cmddata.h"

namespace launcher {

extern const char *const kLauncherKey; // HKEY_CURRENT_USER\SOFTWARE\VYR\BREL2019

// Reads VyrRast.cfg in the program folder: 1 when read, 0 when missing.
// Sets imperialTemplate and plusProfile.
int ReadRastConfig(CCmdData *data);

// The full name of the settings file Assoclaunch.ini.
std::string SettingsFileName(const CCmdData &data);

// The CAD program's path: "korvane" in the program folder, else on PATH.
// Stores a path found as ACADEXE; true only when that store worked.
bool FindAcadExe(const CCmdData &data, std::string *path);

// A text value of the launcher's key (empty when missing or longer than the
// 389 characters a value may hold).
std::string QueryLauncherValue(const char *name);

// The program and argument vector that LaunchCad starts: [program,
// template drawing when present, --plugin module when known]. False, with
// the message shown, when no program can be named.
bool CadCommand(const CCmdData &data, std::string *program, std::vector<std::string> *argv);

// Starts the CAD program without waiting: 1 when started, 0 after a message.
int LaunchCad(const CCmdData &data);

// Hand-off, then LaunchCad (also after a hand-off that failed); returns
// LaunchCad's result.
int OpenInCad(const CCmdData &data);

// Shows a message box captioned with the program's name.
void ShowLauncherMessage(const CCmdData &data, const std::string &text);

} // namespace launcher
