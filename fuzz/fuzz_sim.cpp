// Fuzz target for the similarity reader: any bytes as a .sim file; every cost
// must stay within 0..100 with the diagonal and the "any character" code at
// 0, and the edit distance over the table must stay within its bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textrec/dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::tmpfile();
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::rewind(f);
  loadSimilarity(f);
  std::fclose(f);
  const dictCostTables& t = dictionaryCosts();
  for (int r = 0; r < 256; ++r) {
    for (int d = 0; d < 256; ++d)
      if (t.cost[r][d] < 0 || t.cost[r][d] > 100) std::abort();
    if (t.cost[r][r] != 0 && r != DICT_CLASS_LETTER && r != DICT_CLASS_DIGIT) std::abort();
    if (t.cost[r][(unsigned char)DICT_CLASS_ANY] != 0) std::abort();
    if (t.deleteCost[r] < 0 || t.deleteCost[r] > 100 || t.insertCost[r] < 0 || t.insertCost[r] > 100)
      std::abort();
    if (t.bestLetter[r] < 'A' || t.bestLetter[r] > 'Z' || t.bestDigit[r] < '0' || t.bestDigit[r] > '9')
      std::abort();
  }
  // The input's own bytes as words: the distance is at most deleting one
  // and inserting the other, and the rebuilt word has the second's length.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string a = text.substr(0, std::min<size_t>(size, 30)).c_str();
  const std::string b = text.substr(std::min<size_t>(size, 30), 30).c_str();
  char rebuilt[DICT_WORD_BYTES];
  const float cost = wordEditDistance(a.c_str(), b.c_str(), rebuilt, DICT_NO_MATCH);
  if (cost < 0 || cost > 100.0f * float(a.size() + b.size()) || std::strlen(rebuilt) != b.size())
    std::abort();
  return 0;
}
