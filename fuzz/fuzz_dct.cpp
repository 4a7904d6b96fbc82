// Fuzz target for the dictionary reader: any bytes as a .dct file, loaded into
// the word store; every stored word must be found again exactly, and the
// closest word of a few recognised words must stay within the buffer and the
// similarity within 0..100.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textrec/dictionary.h"

namespace {

// Recognised words cut from the input itself, so that near hits happen.
void checkBestWords(const uint8_t* data, size_t size) {
  for (size_t at = 0, k = 0; at < size && k < 4; at += 1 + size / 4, ++k) {
    std::string word(reinterpret_cast<const char*>(data) + at, std::min<size_t>(size - at, 12));
    word = word.c_str();
    char corrected[DICT_WORD_BYTES + 8];
    std::memset(corrected, 0x55, sizeof corrected);
    const int32_t s = bestDictionaryWord(word.c_str(), corrected);
    if (s < 0 || s > 100 || std::strlen(corrected) >= size_t(DICT_WORD_BYTES)) std::abort();
    if (lookupStoreWord(word.c_str()) == 0 && s != 100) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::tmpfile();
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::rewind(f);
  if (loadDictionary(f, nullptr) != 0) std::abort();
  std::fclose(f);
  // Each line's first token, escapes decoded, is in the store when short enough.
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line = line.c_str();
    start = end + 1;
    const size_t from = line.find_first_not_of(" \t");
    if (from == std::string::npos) continue;
    std::string word = line.substr(from, line.find_first_of(" \t\r", from) - from);
    std::string decoded;
    for (size_t i = 0; i < word.size(); ++i) {
      const char e = word[i] == '\\' && i + 1 < word.size() ? word[i + 1] : 0;
      const char code = e == 'a' ? DICT_CLASS_LETTER : e == 'd' ? DICT_CLASS_DIGIT : e == 'c' ? DICT_CLASS_ANY : 0;
      decoded.push_back(code ? code : word[i]);
      if (code) ++i;
    }
    if (decoded.empty() || decoded.size() > size_t(DICT_MAX_WORD)) continue;
    // A class code in the looked-up word admits more, so look up the word
    // only when it holds none.
    if (decoded.find_first_of(std::string("\1\3\4", 3)) == std::string::npos &&
        lookupStoreWord(decoded.c_str()) != 0)
      std::abort();
  }
  checkBestWords(data, size);
  freeDictionaries(nullptr);
  return 0;
}
