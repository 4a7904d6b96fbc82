// Where korvane is (the launcher's key, then Assoclaunch.ini, then beside
// the launcher or on PATH), the argument vector it gets, and its start by
// posix_spawn in the launcher's folder. The program is never run through a
// shell, so no value read here can add a command.
#include "launcher/launchcad.h"

#include <cstring>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/handoff.h"
#include "launcher/spawn.h"
#include "platform/messagebox.h"
#include "platform/registry.h"

namespace launcher {
namespace {

constexpr size_t kMaxProgramPath = 778;
constexpr size_t kMaxValueCharacters = 389;
constexpr const char *kCadProgram = "korvane";
constexpr const char *kModuleName = "rasedit.so";

// stat follows symbolic links, so a link to a regular file passes while a folder does not.
bool isRegularFile(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The slash itself is dropped, so callers add one: "/opt/k/korvane" gives "/opt/k".
std::string folderOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The last "ACADEXE=path" line of the settings file, line end dropped.
std::string settingsFilePath(const std::string &file) {
  // A missing file gives no lines and so an empty path, which sends CadCommand on to its next
  // source.
  std::ifstream in(file);
  std::string line, path;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    const size_t equals = line.find('=');
    // The key is matched without regard to case, and the value starts after the first '=', so a
    // path may contain that sign itself. A line with nothing after it is skipped and leaves an
    // earlier path standing.
    if (strncasecmp(line.c_str(), "ACADEXE", 7) == 0 && equals != std::string::npos && equals + 1 < line.size())
      path = line.substr(equals + 1);
  }
  return path;
}

std::string unquoted(std::string text) {
  while (!text.empty() && text.front() == '"') text.erase(0, 1);
  while (!text.empty() && text.back() == '"') text.pop_back();
  return text;
}

} // namespace

const char *const kLauncherKey = "HKEY_CURRENT_USER\\SOFTWARE\\VYR\\BREL2019";

void ShowLauncherMessage(const CCmdData &data, const std::string &text) {
  ShowMessageBox(text.c_str(), data.exeFileName.c_str(), MB_OK | MB_ICONERROR);
}

// With an empty programFolder this names a file in the root folder, so callers test the folder
// before they read or write the file.
std::string SettingsFileName(const CCmdData &data) { return data.programFolder + "/Assoclaunch.ini"; }

std::string QueryLauncherValue(const char *name) {
  RegistryValue value;
  // A missing value and one of another type both come back empty, which CadCommand treats as not
  // set.
  if (!RegistryQueryValue(kLauncherKey, name, &value) || value.type != RegistryValueType::Text) return {};
  if (value.text.size() > kMaxValueCharacters) return {};
  return value.text;
}

// The path is filled in even when storing it fails and the result is false. Callers that just need
// the program therefore test the path, not the result.
bool FindAcadExe(const CCmdData &data, std::string *path) {
  path->clear();
  if (!data.programFolder.empty() && access((data.programFolder + "/" + kCadProgram).c_str(), X_OK) == 0)
    *path = data.programFolder + "/" + kCadProgram;
  else
    *path = FindOnPath(kCadProgram);
  if (path->empty()) return false;
  RegistryValue value;
  value.type = RegistryValueType::Text;
  value.text = *path;
  // Once stored, the path is what QueryLauncherValue finds first on the next run, ahead of the
  // settings file and this search.
  return RegistrySetValue(kLauncherKey, "ACADEXE", value);
}

// Each source is asked when the ones before it gave nothing, and the first path found is used
// without checking that the program exists. A wrong path shows up later, when LaunchCad fails to
// start it.
bool CadCommand(const CCmdData &data, std::string *program, std::vector<std::string> *argv) {
  const std::string drawingTemplate = data.imperialTemplate == 1 ? "acad" : "acadiso";
  // A path of exactly 778 bytes still passes. The test comes before any lookup, so nothing is
  // searched or stored for a path that is refused.
  if (data.programPath.size() > kMaxProgramPath) {
    ShowLauncherMessage(data, "Path too long to execute CAD application");
    return false;
  }
  std::string path = QueryLauncherValue("ACADEXE");
  const std::string profile = QueryLauncherValue("Profile");
  if (path.empty() && !data.programFolder.empty()) path = settingsFilePath(SettingsFileName(data));
  if (path.empty()) FindAcadExe(data, &path);
  if (path.empty()) {
    ShowLauncherMessage(data, "Error: ACAD location could not be found in registry or user may not have "
                              "permission.\r\n\r\n  INI file not found:  " +
                                  SettingsFileName(data));
    return false;
  }
  *program = unquoted(path);
  // The program is also its own first argument; assign drops whatever the caller's vector held.
  argv->assign(1, *program);
  // The template drawing lives beside the launcher as a DXF file; without
  // one the CAD program starts a new drawing.
  const std::string templatePath =
      (data.programFolder.empty() ? std::string(".") : data.programFolder) + "/" + drawingTemplate + ".dxf";
  // The template goes in ahead of the plug-in option, and without the file the argument is simply
  // left out.
  if (isRegularFile(templatePath)) argv->push_back(templatePath);
  // A profile chooses the module the CAD program loads; by default the
  // module beside the CAD program.
  std::string module = profile.size() >= 2 ? unquoted(profile) : folderOf(*program) + "/" + kModuleName;
  // A profile of at least two characters is passed on as it stands, without looking for the file.
  // The default is added when it exists: for /opt/k/korvane that is /opt/k/rasedit.so.
  if (profile.size() >= 2 || isRegularFile(module)) {
    argv->push_back("--plugin");
    argv->push_back(module);
  }
  return true;
}

int LaunchCad(const CCmdData &data) {
  std::string program;
  std::vector<std::string> argv;
  // CadCommand has already shown its message here, so no second one follows.
  if (!CadCommand(data, &program, &argv)) return 0;
  const SpawnResult started = StartDetached(program, argv, data.programFolder);
  if (started.started) return 1;
  // A failed start can show two boxes: the system's reason when an error number is known, then the
  // details of what was tried.
  if (started.error != 0) ShowLauncherMessage(data, std::strerror(started.error));
  std::string commandLine;
  // This joined text is for the message alone; the start itself uses the separate arguments. Index
  // 0 is skipped because the program has its own field.
  for (size_t i = 1; i < argv.size(); ++i) commandLine += " " + argv[i];
  ShowLauncherMessage(data, "Unable to start CAD application: \nEXE: |" + program + "|, \nCmdLine: |" +
                                commandLine + "|, \nStartPath:|" + data.programFolder + "| ");
  return 0;
}

int OpenInCad(const CCmdData &data) {
  // The value has to be in the registry before the CAD program starts, since the module takes it
  // when the drawing opens. A refused or unwritten file costs a message, and the program starts
  // all the same.
  switch (WriteHandoff(data.fileToOpen, data.startFolder)) {
  case HandoffStatus::Written: break;
  case HandoffStatus::Refused:
    ShowLauncherMessage(data, data.exeFileName + ": Not an image file that can be opened: " + data.fileToOpen);
    break;
  case HandoffStatus::NotWritten:
    ShowLauncherMessage(data, data.exeFileName + ": Cannot write to system registry: [CurrentUser]");
    break;
  }
  return LaunchCad(data);
}

} // namespace launcher
