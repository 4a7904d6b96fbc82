// The word store: every dictionary's words but the user dictionary's, kept
// by length in packed arrays sorted in byte order, so that an exact hit is a
// binary search; with the loading of dictionary files into the store or a
// user dictionary, and their release.
#include <cstdlib>
#include <cstring>
#include <new>

#include "textrec/dictstate.h"
#include "textrec/linereader.h"

namespace {

// Bytes of a token worth keeping: the longest word written with escapes.
constexpr size_t kTokenBytes = 2 * DICT_MAX_WORD + 2;

int compareRecords(const void* a, const void* b, void* bytes) {
  return std::memcmp(a, b, *static_cast<size_t*>(bytes));
}

// Sorted in place: the records are of one length, and sorting allocates nothing.
void sortBucket(dictBucket& b, size_t length) {
  size_t bytes = length + 1;
  if (b.count > 1) qsort_r(b.bytes.data(), size_t(b.count), bytes, compareRecords, &bytes);
}

// Stored word against recognised word: class codes in the recognised word
// admit their classes; at the first difference the stored word is smaller
// when its byte is smaller.
int compareStored(const char* stored, const char* word, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (dictAdmits(word[i], stored[i])) continue;
    return (unsigned char)stored[i] < (unsigned char)word[i] ? -1 : 1;
  }
  return 0;
}

// Reads the file's words into the store; the buckets that grew are sorted
// also when memory runs out partway. Throws std::bad_alloc after sorting.
void loadStore(FILE* file) {
  dictModuleState& s = dictState();
  bool grown[DICT_MAX_WORD + 1] = {};
  std::string token;
  bool longer = false;
  try {
    while (readDictionaryToken(file, token, kTokenBytes, &longer)) {
      dictDecodeEscapes(token);
      // The store has no room for longer words: they are left out.
      if (longer || token.size() > size_t(DICT_MAX_WORD)) continue;
      dictBucket& b = s.store[token.size()];
      b.bytes.insert(b.bytes.end(), token.c_str(), token.c_str() + token.size() + 1);
      ++b.count;
      grown[token.size()] = true;
    }
  } catch (const std::bad_alloc&) {
    for (size_t n = 0; n <= size_t(DICT_MAX_WORD); ++n)
      if (grown[n]) sortBucket(s.store[n], n);
    throw;
  }
  for (size_t n = 0; n <= size_t(DICT_MAX_WORD); ++n)
    if (grown[n]) sortBucket(s.store[n], n);
}

void loadUser(FILE* file, const char* name) {
  dictModuleState& s = dictState();
  dictUserDictionary* d = findUserDictionary(name);
  if (!d) {
    s.users.emplace_front();
    d = &s.users.front();
    try {
      d->name = name;
    } catch (const std::bad_alloc&) {
      s.users.pop_front();
      throw;
    }
  }
  if (!file) return;
  dictUserWord word;
  bool longer = false;
  // A user dictionary is written back whole, so a word too long to be
  // matched is kept all the same.
  while (readDictionaryToken(file, word.text, size_t(-1), &longer)) {
    word.hasClass = dictDecodeEscapes(word.text);
    d->words.push_back(word);
  }
}

}  // namespace

dictModuleState& dictState() {
  static dictModuleState state;
  return state;
}

bool dictDecodeEscapes(std::string& word) {
  size_t out = 0;
  bool any = false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c == '\\' && i + 1 < word.size()) {
      const char code = dictEscapeCode(word[i + 1]);
      if (code) {
        c = code;
        ++i;
      }
    }
    any = any || dictIsClass(c);
    word[out++] = c;
  }
  word.resize(out);
  return any;
}

std::string dictEncodeEscapes(const std::string& word) {
  std::string out;
  for (char c : word) {
    if (dictIsClass(c)) {
      out.push_back('\\');
      out.push_back(c == DICT_CLASS_LETTER ? 'a' : c == DICT_CLASS_DIGIT ? 'd' : 'c');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int32_t loadDictionary(FILE* file, const char* name) {
  if (!file && !name) return 1;
  try {
    if (name)
      loadUser(file, name);
    else
      loadStore(file);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 0;
}

void freeDictionaries(const char* name) {
  dictModuleState& s = dictState();
  const bool all = name && std::strcmp(name, "*") == 0;
  if (!name || all) {
    for (dictBucket& b : s.store) {
      std::vector<char>().swap(b.bytes);
      b.count = 0;
    }
  }
  if (all) s.users.clear();
  if (name && !all) s.users.remove_if([&](const dictUserDictionary& d) { return d.name == name; });
}

float lookupStoreWord(const char* word) {
  const size_t length = std::strlen(word);
  if (length > size_t(DICT_MAX_WORD)) return DICT_NO_MATCH;
  const dictBucket& b = dictState().store[length];
  // An empty bucket holds nothing to compare with.
  if (b.count == 0) return DICT_NO_MATCH;
  const char* words = b.bytes.data();
  int32_t lo = 0, hi = b.count - 1;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (compareStored(words + size_t(mid) * (length + 1), word, length) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return compareStored(words + size_t(hi) * (length + 1), word, length) == 0 ? 0.0f
                                                                             : DICT_NO_MATCH;
}

int32_t storeWordCount(int32_t length) {
  return length < 0 || length > DICT_MAX_WORD ? 0 : dictState().store[length].count;
}
