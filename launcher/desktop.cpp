// The desktop entry and the user's default applications. Files are replaced
// through a temporary file renamed over the old one; the default
// applications themselves are set and queried with xdg-mime.
#include "launcher/desktop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/replacefile.h"
#include "launcher/spawn.h"

namespace launcher {
namespace {

// The variable counts when it holds an absolute path; an unset, empty or relative value falls back
// to the folder under HOME. With HOME=/home/u and XDG_DATA_HOME=data the result is
// /home/u/.local/share.
std::string xdgFolder(const char *variable, const char *fallback) {
  const char *value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char *home = std::getenv("HOME");
  return std::string(home ? home : "") + "/" + fallback;
}

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

bool makeFolders(const std::string &path) {
  // Counting up to size() itself makes the last folder too: "/a/b" creates "/a" at 2 and "/a/b" at
  // 4. Starting at 1 steps over the root slash.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A file that cannot be opened reads as empty text, so readEntry then yields an entry with an
// empty exec and no types.
std::string readText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct DesktopEntry {
  std::string exec;
  std::vector<std::string> types;
};

// A later Exec line replaces an earlier one, while the types of several MimeType lines add up. The
// exec value stays in its escaped form, so it can be compared with OpenCommandFor's result and
// written back without escaping it twice.
DesktopEntry readEntry() {
  DesktopEntry entry;
  std::istringstream in(readText(DesktopFilePath()));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Exec=", 0) == 0) entry.exec = line.substr(5);
    if (line.rfind("MimeType=", 0) == 0) {
      std::istringstream list(line.substr(9));
      std::string type;
      while (std::getline(list, type, ';'))
        if (!type.empty()) entry.types.push_back(type);
    }
  }
  return entry;
}

// The entry is written anew from fixed lines plus exec and types, so any other key found in the
// old file is lost.
bool writeEntry(const DesktopEntry &entry) {
  if (!makeFolders(dataHome() + "/applications")) return false;
  std::string text = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=Assoclaunch\n"
                     "Comment=Open a raster drawing in korvane\n"
                     "NoDisplay=true\n"
                     "Exec=" +
                     entry.exec + "\n";
  if (!entry.types.empty()) {
    text += "MimeType=";
    for (const std::string &type : entry.types) text += type + ";";
    text += "\n";
  }
  return ReplaceFile(DesktopFilePath(), text);
}

std::string trimmed(const std::string &text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

} // namespace

const char *const kDesktopId = "korvane-assoclaunch.desktop";

std::string DesktopFilePath() { return dataHome() + "/applications/" + kDesktopId; }
std::string MimeAppsListPath() { return xdgFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list"; }

std::string OpenCommandFor(const std::string &programPath) {
  if (programPath.empty()) return {};
  // Inside the quotes '"', '`', '$' and '\' take a backslash; the value's
  // own escaping doubles every backslash; '%' is written twice.
  std::string exec = "\"";
  for (const char c : programPath) {
    // A control character such as a newline would break the one-line value, so the path is
    // refused; callers take the empty result as failure.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    // Two backslashes are the one quoting backslash after doubling: /opt/a$b becomes "/opt/a\\$b"
    // %f.
    if (c == '"' || c == '`' || c == '$') exec += "\\\\";
    // Three here and the character itself below make four: the backslash is quoted to two, then
    // each of them is doubled.
    if (c == '\\') exec += "\\\\\\";
    if (c == '%') exec += '%';
    exec += c;
  }
  return exec + "\" %f";
}

// The old entry is read first so that its types survive the rewrite. A path that cannot be escaped
// or a package that fails to install returns before the entry is touched.
bool RegisterOpenCommand(const std::string &programPath) {
  DesktopEntry entry = readEntry();
  entry.exec = OpenCommandFor(programPath);
  if (entry.exec.empty()) return false;
  const std::string packageFile = dataHome() + "/mime/packages/" + kMimePackage;
  struct stat st {};
  if (stat(packageFile.c_str(), &st) != 0 && !InstallMimePackage()) return false;
  return writeEntry(entry);
}

bool IsOpenCommandRegistered(const std::string &programPath) {
  struct stat st {};
  if (stat(DesktopFilePath().c_str(), &st) != 0) return false;
  const std::string expected = OpenCommandFor(programPath);
  // Comparing the whole escaped command means that a launcher started from another folder counts
  // as unregistered, which makes ReadAssociations write the entry again.
  return !expected.empty() && readEntry().exec == expected;
}

bool AddOpenWithList(const AssocFormat &row) {
  DesktopEntry entry = readEntry();
  // Without an Exec value there is no command to offer, so RegisterOpenCommand has to succeed
  // before a format can be added.
  if (entry.exec.empty()) return false;
  bool listed = false;
  for (const std::string &type : entry.types) listed = listed || type == row.mimeType;
  // The entry is rewritten just for a new type, but the default is set on each call, since another
  // program may have become the default meanwhile.
  if (!listed) {
    entry.types.push_back(row.mimeType);
    if (!writeEntry(entry)) return false;
  }
  return RunAndWait({"xdg-mime", "default", kDesktopId, row.mimeType}, false).exitStatus == 0;
}

bool IsFormatRegistered(const AssocFormat &row) {
  const SpawnResult r = RunAndWait({"xdg-mime", "query", "default", row.mimeType}, true);
  // The tool's answer ends in a newline, which has to go before the comparison.
  return r.exitStatus == 0 && trimmed(r.output) == kDesktopId;
}

void NotifyAssociationsChanged() {
  if (!FindOnPath("update-desktop-database").empty())
    RunAndWait({"update-desktop-database", "-q", dataHome() + "/applications"}, false);
}

// With our id x.desktop, "image/bmp=a.desktop;x.desktop;" becomes "image/bmp=a.desktop;", and
// "image/bmp=x.desktop;" disappears. Section headers, comments and lines that do not name the id
// keep their text.
std::string WithoutDesktopId(const std::string &mimeappsText, const std::string &id) {
  std::istringstream in(mimeappsText);
  std::string line, out;
  while (std::getline(in, line)) {
    const size_t equals = line.find('=');
    if (!line.empty() && line[0] != '[' && line[0] != '#' && equals != std::string::npos) {
      std::istringstream list(line.substr(equals + 1));
      std::string item, kept;
      bool ours = false;
      while (std::getline(list, item, ';')) {
        if (item == id) ours = true;
        else if (!item.empty()) kept += item + ";";
      }
      if (ours && kept.empty()) continue;
      if (ours) line = line.substr(0, equals + 1) + kept;
    }
    out += line + "\n";
  }
  return out;
}

// A step that fails does not stop the later ones; ok gathers the failures, so as much as possible
// is removed in one run.
bool UnregisterAll() {
  bool ok = true;
  const std::string list = MimeAppsListPath();
  struct stat st {};
  if (stat(list.c_str(), &st) == 0) {
    const std::string text = WithoutDesktopId(readText(list), kDesktopId);
    // A list left with nothing but section headers was ours alone.
    bool anyEntry = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) anyEntry = anyEntry || (line.find('=') != std::string::npos && line[0] != '[');
    ok = anyEntry ? ReplaceFile(list, text) : unlink(list.c_str()) == 0;
  }
  // An entry that is already gone counts as removed, so a second removal can still succeed.
  if (unlink(DesktopFilePath().c_str()) != 0 && errno != ENOENT) ok = false;
  const std::string packageFile = dataHome() + "/mime/packages/" + kMimePackage;
  // The command stands left of && so that it runs even when ok is already false.
  if (stat(packageFile.c_str(), &st) == 0)
    ok = RunAndWait({"xdg-mime", "uninstall", "--mode", "user", packageFile}, false).exitStatus == 0 && ok;
  // This comes after the unlink so that the database is rebuilt without the entry.
  NotifyAssociationsChanged();
  return ok;
}

} // namespace launcher
