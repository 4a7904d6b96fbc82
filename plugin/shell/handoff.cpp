// The launcher hand-off over the platform's INI registry. The store has no
// handles, so "open" only marks the reader as in use; every read and delete
// goes to the file, which the platform locks and rewrites whole.
#include "plugin/shell/handoff.h"

#include <string>
#include <sys/stat.h>

#include "platform/registry.h"
#include "plugin/shell/paths.h"
#include "plugin/shell/utf8text.h"

namespace {
// What the launcher's value buffer holds: 780 bytes of 16-bit characters
// with the terminating zero.
constexpr size_t kMaxValueCharacters = 389;

// Length of valid UTF-8 text in 16-bit characters.
size_t utf16Length(const std::string &text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
  }
  return n;
}
} // namespace

const char *const HandoffImagesKey = "HKEY_CURRENT_USER\\Software\\VYR\\Assoclaunch\\Images";

CVyrRegistryFileViewer::~CVyrRegistryFileViewer() { CloseKey(); }

int CVyrRegistryFileViewer::OpenKey() {
  open_ = true;
  return 1;
}

int CVyrRegistryFileViewer::ReadValue(const char *name, std::string *value) {
  if (name == nullptr || value == nullptr || !OpenKey()) return 0;
  RegistryValue v;
  if (!RegistryQueryValue(HandoffImagesKey, name, &v) || v.type != RegistryValueType::Text)
    return 0;
  if (!IsValidUtf8(v.text) || utf16Length(v.text) > kMaxValueCharacters) return 0;
  *value = v.text;
  return 1;
}

int CVyrRegistryFileViewer::DeleteValue(const char *name) {
  if (name == nullptr || !OpenKey()) return 0;
  return RegistryDeleteValue(HandoffImagesKey, name) ? 1 : 0;
}

int CVyrRegistryFileViewer::TakeImage(int n, std::string *value) {
  const std::string name = "Image" + std::to_string(n);
  const int read = ReadValue(name.c_str(), value);
  DeleteValue(name.c_str());
  return read;
}

void CVyrRegistryFileViewer::CloseKey() { open_ = false; }

int IsHandoffImagePath(const std::string &path) {
  if (path.empty() || path.front() != '/' || path.size() >= PathBufferSize) return 0;
  if (!IsValidUtf8(path)) return 0;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return 0;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}
