// Support path search and the user's documents folder.
#include "host/app/support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace host {

namespace {

// Answers where files are by probing the file system afresh on each call, with no state kept in
// between. supportPath builds the list of folders and findSupportFile walks it, so the first
// folder that holds the name wins. documentsFolder tries its sources in order and falls through
// when one is unset or is not a folder. The error_code forms turn a failed probe into false
// instead of an exception.
bool isDir(const fs::path &p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool isFile(const fs::path &p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::string home() {
  const char *h = std::getenv("HOME");
  // An unset HOME becomes an empty string, since building a std::string from a null pointer is
  // undefined.
  return h != nullptr ? h : "";
}

// The value of XDG_DOCUMENTS_DIR in the user-dirs file, with $HOME expanded;
// the same file xdg-user-dir reads, so no program needs running.
std::string userDirsDocuments() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  const fs::path file = (config != nullptr && *config != '\0' ? fs::path(config) : fs::path(home()) / ".config") /
                        "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The quotes are gone by now, so $HOME stands at the front: with HOME=/home/u, $HOME/Docs
    // keeps /Docs from position 5 and gives /home/u/Docs.
    if (value.rfind("$HOME", 0) == 0) value = home() + value.substr(5);
    return value;
  }
  return {};
}

} // namespace

std::string programFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

std::vector<std::string> supportPath(const std::string &programDir) {
  std::vector<std::string> out;
  auto add = [&](const fs::path &p) {
    if (p.empty() || !isDir(p)) return;
    // Normalising first lets /x/./data and /x/data count as one folder; the earlier place in the
    // order is kept.
    const std::string s = p.lexically_normal().string();
    for (const auto &have : out)
      if (have == s) return;
    out.push_back(s);
  };
  if (!programDir.empty()) add(fs::path(programDir) / "data");
  add(fs::path(KORVANE_DATA_DIR));
  if (const char *env = std::getenv("KORVANE_SUPPORT_PATH")) {
    std::string list = env;
    size_t at = 0;
    // For /a:/b the size is 5: the parts start at 0 and 3, then at becomes 6 and the loop ends.
    while (at <= list.size()) {
      size_t colon = list.find(':', at);
      if (colon == std::string::npos) colon = list.size();
      const std::string part = list.substr(at, colon - at);
      // Relative entries would depend on where the program was started.
      if (!part.empty() && fs::path(part).is_absolute()) add(part);
      at = colon + 1;
    }
  }
  return out;
}

std::string findSupportFile(const std::string &name, const std::string &programDir) {
  if (name.empty()) return {};
  const fs::path p(name);
  if (p.has_parent_path()) return isFile(p) ? name : std::string();
  if (name == "." || name == "..") return {};
  for (const auto &dir : supportPath(programDir)) {
    const fs::path candidate = fs::path(dir) / p;
    if (isFile(candidate)) return candidate.string();
  }
  return {};
}

std::string documentsFolder() {
  if (const char *env = std::getenv("XDG_DOCUMENTS_DIR"); env != nullptr && *env != '\0' && isDir(env))
    return env;
  if (std::string d = userDirsDocuments(); !d.empty() && isDir(d)) return d;
  const fs::path docs = fs::path(home()) / "Documents";
  // Without a home, docs would be the relative path Documents and could match a folder where the
  // program was started.
  if (!home().empty() && isDir(docs)) return docs.string();
  return home();
}

} // namespace host
