// Files and paths of the plug-in. Folders are split on '/' (a '\\' is also
// taken where a path may have been written on another system); free names
// are looked for in the last path component only, so a new file never lands
// in another folder.
#include "plugin/shell/paths.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "host/app/facade.h"
#include "host/app/help.h"
#include "host/app/session.h"
#include "host/app/support.h"
#include "plugin/commands/errorreport.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace fs = std::filesystem;

namespace {

// Builds path text in std::string and hands it to the caller's fixed buffer mostly through store,
// which refuses what does not fit. Free names come from counting upwards until nothing exists
// under the candidate or, for the temporary TIFF, until an exclusive create succeeds. The support
// path search, opening a file for the user and the documents folder go through the host; the other
// tests and changes act on the file system directly.
constexpr int kLastCandidate = 9998;

// Anything at the path counts, a folder too; a link whose target is gone does not, because access
// follows links.
bool exists(const std::string &path) { return ::access(path.c_str(), F_OK) == 0; }

// Copies text into out (PathBufferSize bytes) when it fits.
bool store(char *out, const std::string &text) {
  // The end byte needs room too, so 1023 bytes is the longest text that fits; a longer one leaves
  // out untouched.
  if (text.size() >= PathBufferSize) return false;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The first free "<prefix><n>.<extension>" for n = 1..9998, or empty.
std::string firstFree(const std::string &prefix, const char *extension) {
  for (int n = 1; n <= kLastCandidate; ++n) {
    std::string candidate = prefix + std::to_string(n) + "." + extension;
    // Candidates never get shorter as n grows, so once one is too long the later ones would be as
    // well.
    if (candidate.size() >= PathBufferSize) return {};
    if (!exists(candidate)) return candidate;
  }
  return {};
}

std::string temporaryFolder() {
  // An unset, empty or relative TMPDIR gives /tmp. An absolute one that is no writable folder
  // gives an empty answer, not /tmp, and MakeTempImageName then turns to its fallback prefix.
  const char *env = std::getenv("TMPDIR");
  std::string folder = env != nullptr && env[0] == '/' ? env : "/tmp";
  std::error_code ec;
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0 ? folder : std::string();
}

// A catalogue text used as one path component: no separators, not . or ..
bool isPlainComponent(const char *text) {
  // Empty text passes here; a caller that needs a real name tests for that itself.
  return text != nullptr && std::strpbrk(text, "/\\") == nullptr && std::strcmp(text, ".") != 0 &&
         std::strcmp(text, "..") != 0;
}

} // namespace

int FindFileWide(const char *name, char *result, size_t size) {
  if (name == nullptr || result == nullptr) return host::RTERROR;
  return acedFindFile(name, result, size);
}

int vyr_FindFile(const char *name, char *result) {
  char wide[PathBufferSize];
  if (AnsiToWideBuf(name, wide, sizeof wide) == nullptr) return host::RTERROR;
  char found[PathBufferSize + 1];
  const int r = acedFindFile(wide, found, sizeof found);
  if (r != host::RTNORM) return r;
  // A file that was found still counts as RTERROR when its path cannot be converted back into
  // result.
  if (WideToAnsiBuf(found, result, PathBufferSize) == nullptr) {
    ReportLastOsError();
    PrintText(PromptText(1125), found);
    return host::RTERROR;
  }
  return r;
}

int FileExists(const char *path) { return path != nullptr && exists(path) ? 1 : 0; }

int IsReadWritable(const char *path) {
  return path != nullptr && ::access(path, R_OK | W_OK) == 0 ? 1 : 0;
}

int RemoveFileIfExists(const char *path) {
  if (path == nullptr) return 0;
  // Nothing at the path is already the wanted outcome, so a second call also answers 1.
  if (!exists(path)) return 1;
  return std::remove(path) == 0 ? 1 : 0;
}

int OpenWithShell(const char *path) {
  host::Session *session = host::facadeSession();
  if (session == nullptr || path == nullptr) return 0;
  return session->help().open(path) == host::RTNORM ? 1 : 0;
}

int MakeTempImageName(char *out, const char *extension, const char *fallbackPrefix) {
  if (out == nullptr || extension == nullptr) return 0;
  const std::string folder = temporaryFolder();
  const std::string prefix = !folder.empty() ? folder + "/image"
                             : fallbackPrefix != nullptr ? fallbackPrefix
                                                         : "";
  // With folder /tmp and extension png the first candidate is /tmp/imagei1.png. Nothing is
  // created, so a second call before the file is written gives the same name.
  const std::string name = firstFree(prefix + "i", extension);
  return !name.empty() && store(out, name) ? 1 : 0;
}

int MakeTempTifName(char *buffer) {
  if (buffer == nullptr) return 0;
  // Claimed by an exclusive create, so no other writer can take the same
  // name between the choice and the write.
  const std::string prefix = std::string(buffer) + "vyr";
  for (int n = 1; n <= kLastCandidate; ++n) {
    const std::string candidate = prefix + std::to_string(n) + ".tif";
    if (candidate.size() >= PathBufferSize) return 0;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return store(buffer, candidate) ? 1 : 0;
    }
    // Only a name already taken leads to the next number; a missing folder or denied access would
    // fail for each n, so the search ends at once.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

int MakeUniqueFileName(char *path, const char *extension) {
  if (path == nullptr || extension == nullptr) return 0;
  // A free path stays as it is, even when its extension differs from the one passed in.
  if (!exists(path)) return 1;
  const std::string whole(path);
  const size_t slash = whole.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = whole.find_last_of('.');
  // A dot that starts the name (".scan") marks a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) dot = whole.size();
  // "/a/plan.png" with "tif" gives "/a/plan1.tif". In "/a.b/scan" the only dot lies in the folder,
  // so the whole path is the base and the result is "/a.b/scan1.tif".
  const std::string base = whole.substr(0, dot);
  for (int n = 1; n <= kLastCandidate; ++n) {
    const std::string candidate = base + std::to_string(n) + "." + extension;
    if (!store(path, candidate)) return 0;
    if (!exists(candidate)) return 1;
  }
  return 0;
}

int IsPlainFileName(const char *name) {
  if (!isPlainComponent(name) || *name == '\0') return 0;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be taken
  // for control characters.
  for (const char *c = name; *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) return 0;
  return 1;
}

void StripFileName(char *path) {
  if (path == nullptr) return;
  char *cut = std::strrchr(path, '/');
  if (cut == nullptr) cut = std::strrchr(path, '\\');
  if (cut != nullptr) cut[1] = '\0';
}

int JoinPath4(char *out, const char *part1, const char *part2, const char *part3,
              const char *part4) {
  if (out == nullptr) return 0;
  std::string joined;
  for (const char *part : {part1, part2, part3, part4})
    if (part != nullptr) joined += part;
  // The parts are joined before out is written, so out may itself be one of them. A text that is
  // too long leaves out empty, not shortened.
  if (store(out, joined)) return 1;
  store(out, "");
  return 0;
}

void SplitPath(const char *path, char *drive, char *folder, char *name, char *extension) {
  const std::string whole = path != nullptr ? path : "";
  size_t rest = 0;
  for (size_t i = 0; i < whole.size(); ++i)
    if (isSeparator(whole[i])) rest = i + 1;
  const std::string tail = whole.substr(rest);
  // "/a/plan.tar.gz" gives "/a/", "plan.tar" and ".gz"; ".scan" gives an empty name and the
  // extension ".scan". Without a dot, npos makes substr take the whole tail as name.
  const size_t dot = tail.find_last_of('.');
  if (drive != nullptr) drive[0] = '\0';
  if (folder != nullptr) store(folder, whole.substr(0, rest));
  if (name != nullptr) store(name, tail.substr(0, dot));
  if (extension != nullptr) store(extension, dot == std::string::npos ? "" : tail.substr(dot, 10));
}

int PathExists(const char *folder, const char *name) {
  std::string joined = std::string(folder != nullptr ? folder : "") + (name != nullptr ? name : "");
  if (joined.size() >= PathBufferSize) return 0;
  // "/" becomes empty here and "c:\" becomes "c:"; both then answer 1 without a look at the disk.
  if (!joined.empty() && isSeparator(joined.back())) joined.pop_back();
  if (joined.empty() || joined.back() == ':') return 1;
  return exists(joined) ? 1 : 0;
}

int ParseRealPair(double *first, double *second, const char *text, const char *separators) {
  if (text == nullptr || separators == nullptr) return 0;
  const char *separator = std::strpbrk(text, separators);
  if (separator == nullptr) return 0;
  // strtod gives 0 where it finds no number, so with ";" as separator "12;7" reads as 12 and 7,
  // and ";7" as 0 and 7.
  const double a = std::strtod(text, nullptr);
  const double b = std::strtod(separator + 1, nullptr);
  if (std::isnan(a) || std::isnan(b)) return 0;
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return 1;
}

int GetDocumentsFolder(char *out) {
  if (out == nullptr) return 0;
  const std::string folder = host::documentsFolder();
  return !folder.empty() && store(out, folder) ? 1 : 0;
}

int CreateFolder(const char *path) {
  if (path == nullptr || *path == '\0') return 0;
  std::error_code ec;
  fs::create_directories(path, ec);
  // create_directories answers false for a folder that was already there, so the test afterwards
  // decides.
  return fs::is_directory(path, ec) ? 1 : 0;
}

int MakeUserDataFolder(char *out) {
  char documents[PathBufferSize];
  if (out == nullptr || !GetDocumentsFolder(documents)) return 0;
  const char *product = PromptText(568);
  const char *data = PromptText(1200);
  // Neither text may add or climb a folder level. The product text may be empty, which leaves
  // plain "BREL"; the data text may not.
  if (!isPlainComponent(product) || !isPlainComponent(data) || *data == '\0') return 0;
  const std::string folder = std::string(documents) + "/VYR/BREL" + product + "/" + data;
  if (!store(out, folder)) return 0;
  return CreateFolder(out);
}

void *MemCalloc(size_t count, size_t size) { return std::calloc(count, size); }

void MemFree(void *block) { std::free(block); }

// The strings and the array itself must come from the malloc family, as MemCalloc's blocks do;
// null strings are fine, and count must not exceed the array's slots.
void FreeStringArray(char **array, int count) {
  if (array == nullptr) return;
  for (int i = 0; i < count; ++i) std::free(array[i]);
  std::free(array);
}
