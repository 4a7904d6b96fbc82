// The closest dictionary word to a recognised word: an exact hit in the
// store, else the cheapest store word of the same length or up to three
// more, set against the user dictionaries' exact and nearest words.
#include <cmath>
#include <cstring>

#include "textrec/dictstate.h"

namespace {

// 100 less the cost per character, at least 0.
int32_t similarity(float cost, size_t length) {
  const double perCharacter = std::trunc(double(cost) / double(length > 0 ? length : 1));
  return perCharacter >= 100.0 ? 0 : int32_t(100.0 - perCharacter);
}

}  // namespace

int32_t bestDictionaryWord(const char* word, char* corrected) {
  const size_t length = std::strlen(word);
  // Nothing is longer than the matching knows; the word comes back cut.
  if (length > size_t(DICT_MAX_COMPARE)) {
    std::memcpy(corrected, word, DICT_MAX_COMPARE);
    corrected[DICT_MAX_COMPARE] = '\0';
    return 0;
  }
  std::memcpy(corrected, word, length + 1);
  if (lookupStoreWord(word) == 0.0f) return 100;
  const dictModuleState& s = dictState();
  float best = DICT_NO_MATCH;
  char rebuilt[DICT_WORD_BYTES];
  for (size_t n = length; n <= length + 3 && n <= size_t(DICT_MAX_WORD) && best >= 0.001f; ++n) {
    const dictBucket& b = s.store[n];
    for (int32_t k = 0; k < b.count && best >= 0.001f; ++k) {
      const float cost = compareStoreWord(word, b.bytes.data() + size_t(k) * (n + 1), best, rebuilt);
      if (cost < best) {
        best = cost;
        std::strcpy(corrected, rebuilt);
      }
    }
  }
  if (best < 0.001f) return similarity(best, length);
  char user[DICT_WORD_BYTES + 1];
  const float exact = searchUserDictionaries(word, nullptr, user, 1);
  if (exact < 0.001f) {
    std::strcpy(corrected, user);
    return similarity(exact, length);
  }
  const float nearest = searchUserDictionaries(word, nullptr, user, 0);
  if (nearest < best) {
    std::strcpy(corrected, user);
    return similarity(nearest, length);
  }
  return similarity(best, length);
}
