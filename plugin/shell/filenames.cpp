// The shared state of the file-name questions and their small helpers:
// path parts, the save dialogs' hook, copying a file for a backup, and the
// checks an answer passes before it is taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "plugin/images/imageformats.h"
#include "plugin/shell/fileprompts.h"

// Holds the state that the file-name questions share and the helpers that work on it.
// SplitFileName and JoinFileName are inverses, so a question can change one part and rebuild the
// path. SetSaveFilterTable has to run before SaveDialogHook can add an extension, and the table
// stays set until the next call. CanReadFile and CanReplaceFile both go through opens(), which
// tries a real open and closes it again.
char RememberedFolder[PathBufferSize] = "";
char FilePromptBuffer[PathBufferSize] = "";
const ImageFormatTable *SaveFilterTable = nullptr;
// Any value but 0 makes AskSaveFileName skip the backup copy.
int NewRasterFlag = 0;

namespace {

bool isSeparator(char c) { return c == '/'; }

// Index just after the last '/': "a/b.tif" gives 2, a bare name gives 0, and "a/" gives its full
// length, so the last component is empty.
size_t lastComponent(const std::string &path) {
  for (size_t i = path.size(); i > 0; --i)
    if (isSeparator(path[i - 1])) return i;
  return 0;
}

// An existing regular file opened without changing it; -1 otherwise.
int openExisting(const std::string &path, int flags) {
  // The type is checked before opening, so a pipe or device is not opened. flags carry neither
  // O_CREAT nor O_TRUNC, which keeps the contents intact even for a write test.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return ::open(path.c_str(), flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

int opens(const std::string &path, int flags) {
  const int fd = openExisting(path, flags);
  if (fd < 0) return 0;
  ::close(fd);
  return 1;
}

} // namespace

// "a.b/plan.v2.tif" splits into "a.b/", "plan.v2" and ".tif"; dots in the folder do not count. A
// name such as ".tif" is all extension with an empty name.
FileNameParts SplitFileName(const std::string &path) {
  FileNameParts parts;
  const size_t rest = lastComponent(path);
  parts.folder = path.substr(0, rest);
  const std::string tail = path.substr(rest);
  const size_t dot = tail.find_last_of('.');
  parts.name = tail.substr(0, dot);
  if (dot != std::string::npos) parts.extension = tail.substr(dot);
  return parts;
}

// No separator is added, so folder must end with its own '/': "img" and "plan" would join as
// "imgplan".
std::string JoinFileName(const FileNameParts &parts) {
  return parts.drive + parts.folder + parts.name + parts.extension;
}

void RememberFolder(const std::string &folder) {
  // A folder that does not fit is dropped whole, because a cut path would name a different folder.
  if (folder.size() >= sizeof RememberedFolder) RememberedFolder[0] = '\0';
  else std::memcpy(RememberedFolder, folder.c_str(), folder.size() + 1);
}

void SetSaveFilterTable(const ImageFormatTable *table) { SaveFilterTable = table; }

void AppendFilterExtension(int filterIndex, std::string *name) {
  if (SaveFilterTable == nullptr || name == nullptr) return;
  if (const char *extension = SaveFilterTable->ExtByIndex(filterIndex)) *name += std::string(".") + extension;
}

int SaveDialogHook(int notification, int filterIndex, std::string *name) {
  if (name == nullptr || name->empty()) return 1;
  const size_t rest = lastComponent(*name);
  const size_t dot = name->find_last_of('.');
  // A dot inside a folder name is no extension: in "v1.2/scan" the dot lies before the last
  // component.
  const bool hasExtension = dot != std::string::npos && dot >= rest;
  if (notification == FILE_TYPE_CHANGE) {
    if (hasExtension) name->erase(dot);
    AppendFilterExtension(filterIndex, name);
  } else if (notification == FILE_NAME_OK && !hasExtension) {
    AppendFilterExtension(filterIndex, name);
  }
  return 1;
}

// The error_code form is used so that a failed copy returns 0 instead of throwing.
int CopyFileOverwriting(const char *from, const char *to) {
  if (from == nullptr || to == nullptr) return 0;
  std::error_code ec;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec ? 1 : 0;
}

int StringListIndex(const char *string, const char *const *list) {
  if (string == nullptr || list == nullptr) return -1;
  for (int i = 0; list[i] != nullptr; ++i)
    if (std::strcmp(list[i], string) == 0) return i;
  return -1;
}

void ToBackslashes(char *path) {
  for (; path != nullptr && *path != '\0'; ++path)
    if (*path == '/') *path = '\\';
}

int IsFolderPath(const std::string &path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec) ? 1 : 0;
}

int CanReadFile(const std::string &path) { return opens(path, O_RDONLY); }

int CanReplaceFile(const std::string &path) { return opens(path, O_WRONLY); }
