// Dictionaries and character similarity: the shared word store filled from
// ".dct" files, the user dictionaries that learn confirmed words, the cost
// tables of how alike two characters read (built in, or from a ".sim" file),
// and the weighted edit distance that finds a recognised word's closest
// dictionary word. Module state of the engine; flat functions, nothing throws.
// Words are byte strings: a byte of 128 or above is a character of its own
// that the tables know only by their defaults.
#pragma once

#include <cstdint>
#include <cstdio>

// Bytes that stand for classes of characters inside dictionary words, written
// "\a", "\d" and "\c" in the files.
constexpr char DICT_CLASS_LETTER = 1;  // A-Z or a-z
constexpr char DICT_CLASS_ANY = 3;     // any character
constexpr char DICT_CLASS_DIGIT = 4;   // 0-9

constexpr int32_t DICT_MAX_WORD = 79;     // longest word the store and matching know
constexpr int32_t DICT_MAX_COMPARE = 80;  // longest recognised word compared
constexpr int32_t DICT_WORD_BYTES = 81;   // room for a corrected or rebuilt word
constexpr float DICT_NO_MATCH = 32767.0f;

// The cost tables, 0 (same) to 100, indexed by the unsigned byte. Bytes of
// 128 and above keep the defaults and the "every character" settings.
struct dictCostTables {
  int8_t cost[256][256];  // [recognised][dictionary]
  int8_t deleteCost[256];
  int8_t insertCost[256];
  uint8_t bestLetter[256];  // capital letter of lowest cost
  uint8_t bestDigit[256];   // digit of lowest cost
};
const dictCostTables& dictionaryCosts();

// Rebuilds the tables from their defaults and the similarity file (none: the
// built-in table). Lines that do not fit their kind are ignored.
void loadSimilarity(FILE* file);

// Appends the file's words to the user dictionary of that name (created when
// missing; with no file an empty one is made), or with no name to the word
// store. 0 done; 1 neither a file nor a name; 2 out of memory (the words read
// so far stay).
int32_t loadDictionary(FILE* file, const char* name);

// No name or "*": empties the word store; "*" also drops every user
// dictionary; another name drops that user dictionary only.
void freeDictionaries(const char* name);

// The similarity 0-100 of the recognised word's closest word in the store or
// the user dictionaries; corrected (at least DICT_WORD_BYTES) receives that
// word, or the recognised word when nothing matched (similarity 0). A word of
// more than DICT_MAX_COMPARE bytes matches nothing and comes back cut to that
// length.
int32_t bestDictionaryWord(const char* word, char* corrected);

// Learns the word in the named user dictionary (created when missing): one
// trailing '.', ',' or '-' is removed from the caller's buffer first, escapes
// become class codes. 1 done (also when already known or empty), 0 failed: no
// name, no memory, or longer than DICT_MAX_WORD.
int32_t addUserWord(char* word, const char* name);

// Writes the named user dictionary's words, one a line, class codes as
// escapes. 1 written (also with no file or no such dictionary; *numOfWords
// then 0), 0 when any write failed; *numOfWords counts the lines written.
int32_t saveUserDictionary(FILE* file, const char* name, int32_t* numOfWords);

// The weighted edit distance from the recognised word to the dictionary word
// (each cut to DICT_MAX_COMPARE bytes); rebuilt (at least DICT_WORD_BYTES)
// receives the dictionary word spelt with the recognised characters where the
// classes admit them. DICT_NO_MATCH when a whole row of the matrix reaches
// the bound (rebuilt then untouched).
float wordEditDistance(const char* recognised, const char* dictionary, char* rebuilt,
                       float bound);

// 0 when the store holds the word (class codes in it admit their classes),
// else DICT_NO_MATCH.
float lookupStoreWord(const char* word);

// The lowest cost of the word against the user dictionaries (all, or the
// named one) with its word in out (at least DICT_WORD_BYTES); mode 1 exact
// (class codes and one trailing '.', ',' or '-' admitted), 0 edit distance.
// DICT_NO_MATCH when nothing matched, -1 when the named one is not loaded.
float searchUserDictionaries(const char* word, const char* name, char* out, int32_t mode);

// The number of words of a length in the store, and of the user dictionary of
// that name (-1 when not loaded).
int32_t storeWordCount(int32_t length);
int32_t userWordCount(const char* name);
