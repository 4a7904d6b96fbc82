// The module state of the dictionaries, shared by the files that keep the
// word store, the user dictionaries and the similarity tables, with the
// character classes and escapes their words use.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "textrec/dictionary.h"

// One length's words: count words of length + 1 bytes each, NUL-terminated,
// packed and sorted in byte order.
struct dictBucket {
  std::vector<char> bytes;
  int32_t count = 0;
};

struct dictUserWord {
  std::string text;       // class codes as bytes
  bool hasClass = false;  // the text holds a class code
};

struct dictUserDictionary {
  std::string name;
  std::vector<dictUserWord> words;  // in the order read or added
};

struct dictModuleState {
  dictBucket store[DICT_MAX_WORD + 1];      // by word length
  std::list<dictUserDictionary> users;      // newest first
};

dictModuleState& dictState();

inline bool dictIsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool dictIsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool dictIsClass(char c) {
  return c == DICT_CLASS_LETTER || c == DICT_CLASS_DIGIT || c == DICT_CLASS_ANY;
}
// Whether the character c is admitted by the word character w: the same, or
// w a class code of c's class.
inline bool dictAdmits(char w, char c) {
  return w == c || w == DICT_CLASS_ANY || (w == DICT_CLASS_LETTER && dictIsLetter(c)) ||
         (w == DICT_CLASS_DIGIT && dictIsDigit(c));
}
// Whether the word ends with a '.', ',' or '-' that a match may leave out.
inline bool dictEndsWithStop(const char* word, size_t length) {
  return length > 0 && (word[length - 1] == '.' || word[length - 1] == ',' || word[length - 1] == '-');
}

// The class code of the escape "\e", or 0 when e names none.
inline char dictEscapeCode(int e) {
  return e == 'a' ? DICT_CLASS_LETTER : e == 'd' ? DICT_CLASS_DIGIT : e == 'c' ? DICT_CLASS_ANY : 0;
}
// Turns "\a", "\d" and "\c" into class codes in place; whether any was there
// (or a class code byte stood in the text already).
bool dictDecodeEscapes(std::string& word);
// The word with class codes written as escapes. Throws std::bad_alloc.
std::string dictEncodeEscapes(const std::string& word);

// The edit distance of r against a store or user word, also against r
// without a trailing '.', ',' or '-' (0.1 more, the stop put back on the
// rebuilt word). rebuilt: DICT_WORD_BYTES.
float compareStoreWord(const char* r, const char* word, float bound, char* rebuilt);

// The user dictionary of that name, or null.
dictUserDictionary* findUserDictionary(const char* name);
