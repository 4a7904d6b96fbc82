// Test support for catalogue files: an encoder written from the byte format
// (every plain byte stored as its complement, except that a plain 0xE5 is
// stored as 0xE5; '$' header lines; records between '|'), and files written
// into a private scratch folder; a host session whose program folder is
// chosen, so that its data/ is searched first on the support path.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "host/app/session.h"
#include "host/script/script.h"

namespace catalogtest {

// The stored form of plain bytes.
inline std::string stored(const std::string &plain) {
  std::string out;
  for (unsigned char c : plain) out += static_cast<char>(c == 0xE5 ? 0xE5 : 0xFF - c);
  return out;
}

// A header line and the texts as records, one per line after its number.
inline std::string catalogue(const std::initializer_list<std::string> &texts,
                             const std::string &header = "$ test catalogue\n") {
  std::string plain = header;
  int n = 0;
  for (const std::string &t : texts) plain += std::to_string(n++) + " |" + t + "|\n";
  return stored(plain);
}

inline std::filesystem::path scratch(const std::string &name) {
  const std::filesystem::path dir =
      std::filesystem::path(KORVANE_TEST_TMP) / ("pluginshell-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void writeBytes(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The folder of the built program, with the compiled catalogues in its data/.
inline std::filesystem::path programDir() {
  return std::filesystem::path(KORVANE_TEST_TMP).parent_path() / "host" / "program";
}

struct Session {
  explicit Session(const std::filesystem::path &program)
      : script("", "t.scr"), session(script, [this](std::string_view t) { out.append(t); },
                                     options(program)) {}
  static host::SessionOptions options(const std::filesystem::path &program) {
    host::SessionOptions o;
    o.programDir = program.string();
    return o;
  }
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

} // namespace catalogtest
