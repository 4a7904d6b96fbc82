// The hand-off value is outside input (a command line) that the module will
// attach, so it is checked here as the module's reader checks it: a value the
// reader would refuse is never written.
#include "launcher/handoff.h"

#include <cstdint>
#include <sys/stat.h>

#include "platform/registry.h"

namespace launcher {
namespace {

// The reader's limits: a value of 780 bytes of 16-bit characters with its
// terminator, and a path buffer of 1024 bytes.
constexpr size_t kMaxValueCharacters = 389;
constexpr size_t kPathBufferSize = 1024;

// Length in 16-bit characters of valid UTF-8 text without control
// characters; 0 when the text is not such.
size_t checkedUtf16Length(const std::string &text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t code = c;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return 0;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) return 0;
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return 0;
      code = code << 6 | (t & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    units += code >= 0x10000 ? 2 : 1;
    i += extra + 1;
  }
  return units;
}

} // namespace

const char *const kHandoffKey = "HKEY_CURRENT_USER\\Software\\VYR\\Assoclaunch\\Images";
const char *const kHandoffValue = "Image1";

std::string HandoffValueFor(const std::string &fileToOpen, const std::string &startFolder) {
  std::string path = fileToOpen;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (path.empty()) return {};
  if (path.front() != '/') {
    if (startFolder.empty() || startFolder.front() != '/') return {};
    path = startFolder + (startFolder.back() == '/' ? "" : "/") + path;
  }
  const size_t units = checkedUtf16Length(path);
  if (units == 0 || units > kMaxValueCharacters || path.size() >= kPathBufferSize) return {};
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

HandoffStatus WriteHandoff(const std::string &fileToOpen, const std::string &startFolder) {
  const std::string path = HandoffValueFor(fileToOpen, startFolder);
  if (path.empty()) return HandoffStatus::Refused;
  RegistryValue value;
  value.type = RegistryValueType::Text;
  value.text = path;
  return RegistrySetValue(kHandoffKey, kHandoffValue, value) ? HandoffStatus::Written : HandoffStatus::NotWritten;
}

} // namespace launcher
