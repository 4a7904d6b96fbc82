// The command-line rules: no argument shows the formats dialog, a single
// two-character argument ending in a lower-case i installs (one ending in u
// removes what install made), anything else is a file to open.
#include "launcher/cmddata.h"

#include <climits>
#include <unistd.h>

namespace launcher {
namespace {

std::string currentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : std::string();
}

// The folder part of a path: up to its last backslash, else its last slash,
// when that separator is not the first character.
std::string folderOf(const std::string &path) {
  for (const char separator : {'\\', '/'}) {
    const size_t at = path.find_last_of(separator);
    if (at != std::string::npos && at != 0) return path.substr(0, at);
  }
  return {};
}

} // namespace

int32_t ModeOfArguments(const std::vector<std::string> &args) {
  if (args.empty()) return ModeFormatsDialog;
  if (args.size() == 1 && args[0].size() == 2 && args[0][1] == 'i') return ModeInstall;
  if (args.size() == 1 && args[0].size() == 2 && args[0][1] == 'u') return ModeUninstall;
  if (args.size() == 1 && args[0] == "--help") return ModeHelp;
  return ModeOpen;
}

int FormatLogText(const std::vector<std::string> &argv, CCmdData *data) {
  data->fileToOpen.clear();
  for (size_t i = 1; i < argv.size(); ++i) {
    if (i > 1) data->fileToOpen += ' ';
    data->fileToOpen += argv[i];
  }
  return 1;
}

int ParseCommandLine(const std::vector<std::string> &argv, CCmdData *data) {
  const std::string first = argv.empty() ? std::string() : argv[0];
  data->startFolder = currentFolder();
  const size_t slash = first.find_last_of('/');
  data->exeFileName = slash == std::string::npos ? first : first.substr(slash + 1);
  data->programPath = first;
  // A relative start path would mean nothing once the process has moved.
  if (first.find('/') != std::string::npos && first.front() != '/' && !data->startFolder.empty())
    data->programPath = data->startFolder + "/" + first;
  data->programFolder = folderOf(data->programPath);
  if (!data->programFolder.empty()) {
    // Files are found by full paths from here on; a folder that cannot be
    // entered only leaves the current folder as it was.
    const int moved = chdir(data->programFolder.c_str());
    (void)moved;
  }
  const std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  data->mode = ModeOfArguments(args);
  if (data->mode == ModeOpen) FormatLogText(argv, data);
  return 1;
}

} // namespace launcher
