// Compiles a catalogue source (one "number text" per line, see
// data/catalog/README) into the catalogue byte format: every byte
// complemented except a plain 0xE5 (kept as 0xE5, since its complement 0x1A
// would end a text-mode read), one '$' header line, then each text between
// '|' delimiters on a line of its own after its number (the numbers sit
// between records, where readers skip them). Numbers nobody uses become
// empty texts so that every text keeps its position.
//
//   catalogc SOURCE OUTPUT
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr size_t kRecordLimit = 1024;

bool fail(const std::string &where, const std::string &why) {
  std::cerr << where << ": " << why << "\n";
  return false;
}

bool validUtf8(const std::string &s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3
                                                        : (b >= 0xF0 && b <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

bool unescape(const std::string &raw, std::string *out, std::string *why) {
  out->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      *out += raw[i];
      continue;
    }
    if (++i == raw.size()) return *why = "backslash at the end of the line", false;
    switch (raw[i]) {
    case 'n': *out += '\n'; break;
    case 't': *out += '\t'; break;
    case '\\': *out += '\\'; break;
    default: return *why = std::string("unknown escape \\") + raw[i], false;
    }
  }
  return true;
}

// A text the format can carry: no '|' (it would end the record), no zero
// byte (it would end the text), no 0x1A (its stored form means 0xE5) and
// valid UTF-8 (which also rules out the bytes that store as CR LF).
bool checkText(const std::string &text, std::string *why) {
  if (text.size() > kRecordLimit) return *why = "text longer than 1024 bytes", false;
  for (char c : text) {
    if (c == '|') return *why = "'|' cannot stand in a text", false;
    if (c == '\0' || c == '\x1A') return *why = "control byte in a text", false;
  }
  if (!validUtf8(text)) return *why = "text is not UTF-8", false;
  return true;
}

void putPlain(std::string *out, unsigned char plain) {
  out->push_back(static_cast<char>(plain == 0xE5 ? 0xE5 : 255 - plain));
}

void putPlain(std::string *out, const std::string &plain) {
  for (char c : plain) putPlain(out, static_cast<unsigned char>(c));
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: catalogc SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::map<int, std::string> texts;
  std::string line;
  bool ok = true;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    const std::string where = std::string(argv[1]) + ":" + std::to_string(lineNo);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t digits = 0;
    while (digits < line.size() && digits < 6 && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == 0 || (digits < line.size() && line[digits] != ' ')) {
      ok = fail(where, "a line starts with a number and one space");
      continue;
    }
    const int number = std::stoi(line.substr(0, digits));
    std::string text, why;
    if (!unescape(digits < line.size() ? line.substr(digits + 1) : "", &text, &why) ||
        !checkText(text, &why)) {
      ok = fail(where, why);
      continue;
    }
    if (!texts.emplace(number, text).second)
      ok = fail(where, "number " + std::to_string(number) + " given twice");
  }
  if (!ok) return 1;

  std::string bytes;
  putPlain(&bytes, "$ message catalogue compiled from " +
                       std::string(std::strrchr(argv[1], '/') ? std::strrchr(argv[1], '/') + 1 : argv[1]) +
                       "\n");
  const int count = texts.empty() ? 0 : texts.rbegin()->first + 1;
  for (int n = 0; n < count; ++n) {
    const auto found = texts.find(n);
    putPlain(&bytes, std::to_string(n) + " |");
    if (found != texts.end()) putPlain(&bytes, found->second);
    putPlain(&bytes, "|\n");
  }
  const std::string temporary = std::string(argv[2]) + ".part";
  std::FILE *out = std::fopen(temporary.c_str(), "wb");
  bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out != nullptr && std::fclose(out) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": " << std::strerror(errno) << "\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
