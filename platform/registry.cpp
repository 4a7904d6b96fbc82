// The registry stand-in: the INI file's reading and writing, its lock, and the
// key and value operations over the parsed file.
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// A file bigger than this is not a registry of ours; it is neither read nor replaced.
constexpr long kMaxFileBytes = 16L << 20;

// Keeps no parsed state between calls: a query loads and parses the file anew, and a change goes
// through modify, which takes the lock, loads, applies the caller's function and stores the
// result. In memory the registry is a vector of keys, each with a vector of values, so file order
// survives a rewrite and lookups are linear. load reports a missing file as an empty registry but
// an unreadable one as none, which stops a change before it writes. RegistryProfile only builds
// section keys and checks value types on top of these calls.
struct NamedValue {
  std::string name;
  RegistryValue value;
};

struct Key {
  std::string path;
  std::vector<NamedValue> values;
};

using Registry = std::vector<Key>;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// key is the given key itself or one of its subkeys.
bool withinKey(const std::string& path, const std::string& key) {
  if (path.size() < key.size() || !sameName(path.substr(0, key.size()), key)) return false;
  // The character after the prefix must be a backslash, so that deleting "Software\A" takes
  // "Software\A\B" but leaves "Software\AB". The size check above makes this index valid.
  return path.size() == key.size() || path[key.size()] == '\\';
}

std::string configFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config";
}

std::string registryFolder() { return configFolder() + "/korvane"; }

// Creates the folder and its missing parents (private to the user).
bool makeFolders(const std::string& path) {
  // Cuts the path at each slash and at its end: "/a/b" makes "/a", then "/a/b". Starting at 1
  // steps over the leading slash.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // EEXIST was accepted above and can also mean a plain file, so the result is checked to be a
  // folder.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "..." with \\, \", \n, \r and \t escapes; the position after it, or npos.
size_t readQuoted(const std::string& line, size_t at, std::string* out) {
  if (at >= line.size() || line[at] != '"') return std::string::npos;
  out->clear();
  for (size_t i = at + 1; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') return i + 1;
    if (c == '\\' && i + 1 < line.size()) {
      char e = line[++i];
      // Any other escaped character stands for itself, which covers the backslash and the quote
      // that quoted() writes.
      c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    out->push_back(c);
  }
  return std::string::npos;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

std::optional<NamedValue> parseValueLine(const std::string& line) {
  NamedValue v;
  size_t at = readQuoted(line, 0, &v.name);
  if (at == std::string::npos || at >= line.size() || line[at] != '=') return std::nullopt;
  std::string rest = line.substr(at + 1);
  if (rest.rfind("dword:", 0) == 0) {
    std::string digits = rest.substr(6);
    // Eight hex digits are the most that fit 32 bits.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    char* end = nullptr;
    unsigned long n = std::strtoul(digits.c_str(), &end, 16);
    if (*end != '\0') return std::nullopt;
    v.value.type = RegistryValueType::Int;
    // Going through uint32_t brings negative numbers back: store writes -1 as ffffffff, and that
    // reads as -1 here.
    v.value.number = int32_t(uint32_t(n));
    return v;
  }
  std::string text;
  size_t end = readQuoted(rest, 0, &text);
  // The closing quote must end the line; text after it makes the whole line invalid.
  if (end == std::string::npos || end != rest.size()) return std::nullopt;
  v.value.type = RegistryValueType::Text;
  v.value.text = text;
  return v;
}

// The parsed file: empty when it does not exist, none when it cannot be read.
std::optional<Registry> load() {
  Registry reg;
  FILE* f = std::fopen(RegistryFilePath().c_str(), "rb");
  if (!f) {
    // A missing file is the normal state before the first write. Other errors must not look like
    // an empty registry, or the next change would replace the file with only its own value.
    if (errno == ENOENT) return reg;
    return std::nullopt;
  }
  std::string data;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    data.append(buffer, n);
    if (long(data.size()) > kMaxFileBytes) {
      std::fclose(f);
      return std::nullopt;
    }
  }
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    std::string line = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? data.size() : nl + 1;
    // Accepts files saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      reg.push_back({line.substr(1, line.size() - 2), {}});
    } else if (!reg.empty() && !line.empty() && line[0] == '"') {
      // A line that does not parse is skipped, and like comments and values ahead of the first
      // header it is not carried into the next store.
      if (auto v = parseValueLine(line)) reg.back().values.push_back(*v);
    }
  }
  return reg;
}

bool store(const Registry& reg) {
  std::string text = "; korvane user registry\n";
  for (const Key& k : reg) {
    text += "\n[" + k.path + "]\n";
    for (const NamedValue& v : k.values) {
      text += quoted(v.name) + "=";
      if (v.value.type == RegistryValueType::Int) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", uint32_t(v.value.number));
        text += hex;
      } else {
        text += quoted(v.value.text);
      }
      text += "\n";
    }
  }
  std::string path = RegistryFilePath();
  std::string temporary = path + ".XXXXXX";
  // mkstemp fills in the X's and creates the file beside the registry, on the same file system,
  // which the rename below needs in order to replace the old file in one step.
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write has written nothing and is retried; a short write continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // The data is forced to disk before the rename, so the name does not come to point at contents
  // still unwritten.
  bool ok = done == text.size() && fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is closed even after a failure.
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

// Holds the registry's lock file exclusively for a read-modify-write.
class Lock {
 public:
  Lock() {
    // The lock file lives in the registry's folder, so the folder has to exist first. If any step
    // fails, fd_ stays -1 and held() tells the caller.
    if (!makeFolders(registryFolder())) return;
    // A separate file carries the lock because store replaces registry.ini by a rename: a lock on
    // that file would stay with the old one, and the next program would lock the new one at the
    // same time.
    fd_ = open((RegistryFilePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Lock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The pointer goes into the vector and is good only until keys are added or removed.
Key* findKey(Registry& reg, const std::string& key) {
  for (Key& k : reg)
    if (sameName(k.path, key)) return &k;
  return nullptr;
}

NamedValue* findValue(Key& k, const std::string& name) {
  for (NamedValue& v : k.values)
    if (sameName(v.name, name)) return &v;
  return nullptr;
}

// A key path is a non-empty line of text that cannot end its section header early.
bool validKey(const std::string& key) {
  return !key.empty() && key.find_first_of("\n\r]") == std::string::npos;
}

// Runs change on the locked, freshly read registry and stores it when change says so.
template <typename Change>
bool modify(Change change) {
  // Taken before the load and held until the function returns, after the store, so that no other
  // writer's change falls between reading and writing.
  Lock lock;
  if (!lock.held()) return false;
  std::optional<Registry> reg = load();
  if (!reg) return false;
  // A change that found nothing to do returns false, and the file is left untouched.
  if (!change(*reg)) return false;
  return store(*reg);
}

}  // namespace

std::string RegistryFilePath() { return registryFolder() + "/registry.ini"; }

bool RegistryQueryValue(const std::string& key, const std::string& name, RegistryValue* value) {
  // Reading needs no lock: the rename shows either the whole old file or the whole new one.
  std::optional<Registry> reg = load();
  if (!reg) return false;
  Key* k = findKey(*reg, key);
  NamedValue* v = k ? findValue(*k, name) : nullptr;
  if (!v) return false;
  *value = v->value;
  return true;
}

bool RegistrySetValue(const std::string& key, const std::string& name, const RegistryValue& value) {
  if (!validKey(key)) return false;
  return modify([&](Registry& reg) {
    Key* k = findKey(reg, key);
    if (!k) {
      reg.push_back({key, {}});
      // Taken after the push_back, which may move the keys to new storage.
      k = &reg.back();
    }
    if (NamedValue* v = findValue(*k, name)) v->value = value;
    else k->values.push_back({name, value});
    return true;
  });
}

bool RegistryDeleteValue(const std::string& key, const std::string& name) {
  return modify([&](Registry& reg) {
    Key* k = findKey(reg, key);
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it)
      if (sameName(it->name, name)) {
        // erase invalidates the iterator, so the loop must be left at once.
        k->values.erase(it);
        return true;
      }
    return false;
  });
}

bool RegistryDeleteKey(const std::string& key) {
  if (key.empty()) return false;
  return modify([&](Registry& reg) {
    size_t before = reg.size();
    std::erase_if(reg, [&](const Key& k) { return withinKey(k.path, key); });
    // A smaller count is the sign that something matched; otherwise modify skips the store and
    // reports false.
    return reg.size() != before;
  });
}

std::vector<std::string> RegistryValueNames(const std::string& key) {
  std::vector<std::string> names;
  std::optional<Registry> reg = load();
  if (!reg) return names;
  if (Key* k = findKey(*reg, key))
    for (const NamedValue& v : k->values) names.push_back(v.name);
  return names;
}

RegistryProfile::RegistryProfile(const std::string& company, const std::string& application)
    : base_("HKEY_CURRENT_USER\\Software\\" + company + "\\" + application) {}

std::string RegistryProfile::SectionKey(const std::string& section) const {
  return base_ + "\\" + section;
}

int32_t RegistryProfile::GetProfileInt(const std::string& section, const std::string& entry,
                                       int32_t defaultValue) const {
  RegistryValue v;
  // A stored text is not converted to a number: an entry holding "200" as text yields the default.
  if (!RegistryQueryValue(SectionKey(section), entry, &v) || v.type != RegistryValueType::Int)
    return defaultValue;
  return v.number;
}

std::string RegistryProfile::GetProfileString(const std::string& section, const std::string& entry,
                                              const std::string& defaultValue) const {
  RegistryValue v;
  if (!RegistryQueryValue(SectionKey(section), entry, &v) || v.type != RegistryValueType::Text)
    return defaultValue;
  return v.text;
}

bool RegistryProfile::WriteProfileInt(const std::string& section, const std::string& entry,
                                      int32_t value) const {
  RegistryValue v;
  v.type = RegistryValueType::Int;
  v.number = value;
  return RegistrySetValue(SectionKey(section), entry, v);
}

bool RegistryProfile::WriteProfileString(const std::string& section, const std::string& entry,
                                         const std::string& value) const {
  RegistryValue v;
  v.type = RegistryValueType::Text;
  v.text = value;
  return RegistrySetValue(SectionKey(section), entry, v);
}
