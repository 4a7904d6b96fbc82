// The user dictionaries: the words the user confirmed, matched exactly (class
// codes and a trailing stop admitted) or by edit distance, learnt one by one
// and written back one a line.
#include <cstring>
#include <new>

#include "textrec/dictstate.h"

namespace {

// Whether r matches the word character by character over length bytes.
bool sameUpTo(const char* r, const dictUserWord& w, size_t length) {
  if (!w.hasClass) return std::memcmp(r, w.text.data(), length) == 0;
  for (size_t i = 0; i < length; ++i)
    if (!dictAdmits(w.text[i], r[i])) return false;
  return true;
}

// The cost of r against one word; out receives the word matched.
float compareUserWord(const char* r, const dictUserWord& w, int32_t mode, float bound, char* out) {
  const size_t n = std::strlen(r), m = w.text.size();
  // Longer words are kept to be written back, never matched.
  if (m > size_t(DICT_MAX_WORD) || n > size_t(DICT_MAX_COMPARE)) return DICT_NO_MATCH;
  if (mode == 1) {
    float cost = DICT_NO_MATCH;
    if (n == m && sameUpTo(r, w, m))
      cost = 0.0f;
    else if (n == m + 1 && dictEndsWithStop(r, n) && sameUpTo(r, w, m))
      cost = 0.1f;
    if (cost < DICT_NO_MATCH) std::memcpy(out, r, n + 1);
    return cost;
  }
  const size_t apart = n > m ? n - m : m - n;
  if (bound < DICT_NO_MATCH && apart > 3) return DICT_NO_MATCH;
  return compareStoreWord(r, w.text.c_str(), bound, out);
}

}  // namespace

dictUserDictionary* findUserDictionary(const char* name) {
  for (dictUserDictionary& d : dictState().users)
    if (d.name == name) return &d;
  return nullptr;
}

float searchUserDictionaries(const char* word, const char* name, char* out, int32_t mode) {
  if (name && !findUserDictionary(name)) return -1.0f;
  float best = DICT_NO_MATCH;
  char candidate[DICT_WORD_BYTES + 1];
  for (const dictUserDictionary& d : dictState().users) {
    if (name && d.name != name) continue;
    for (const dictUserWord& w : d.words) {
      const float cost = compareUserWord(word, w, mode, best, candidate);
      if (cost < best) {
        best = cost;
        std::strcpy(out, candidate);
      }
      if (best < 0.001f) return best;
    }
  }
  return best;
}

int32_t addUserWord(char* word, const char* name) {
  if (!name || !name[0]) return 0;
  dictUserDictionary* d = findUserDictionary(name);
  if (!d) {
    if (loadDictionary(nullptr, name) != 0) return 0;
    d = findUserDictionary(name);
  }
  size_t n = std::strlen(word);
  if (dictEndsWithStop(word, n)) word[--n] = '\0';
  if (n == 0) return 1;
  try {
    // Searched as it will be stored, so that a word given with escapes is
    // found again.
    dictUserWord w{word, false};
    w.hasClass = dictDecodeEscapes(w.text);
    if (w.text.size() > size_t(DICT_MAX_WORD)) return 0;
    char found[DICT_WORD_BYTES + 1];
    if (searchUserDictionaries(w.text.c_str(), name, found, 1) < DICT_NO_MATCH) return 1;
    d->words.push_back(std::move(w));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int32_t saveUserDictionary(FILE* file, const char* name, int32_t* numOfWords) {
  *numOfWords = 0;
  const dictUserDictionary* d = file && name ? findUserDictionary(name) : nullptr;
  if (!d) return 1;
  try {
    for (const dictUserWord& w : d->words) {
      const std::string line = dictEncodeEscapes(w.text) + '\n';
      // The error flag too: a stream may retry a failed write and report it whole.
      if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::ferror(file))
        return 0;
      ++*numOfWords;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Buffered lines fail only when they reach the file.
  return std::fflush(file) == 0 ? 1 : 0;
}

int32_t userWordCount(const char* name) {
  const dictUserDictionary* d = findUserDictionary(name);
  return d ? int32_t(d->words.size()) : -1;
}
