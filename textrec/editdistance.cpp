// The weighted edit distance between a recognised word and a dictionary word,
// with the costs of the similarity tables, pruned row by row against the best
// cost found so far, and the dictionary word rebuilt from the recognised
// characters that its class codes admit.
#include <cstring>

#include "textrec/dictstate.h"

namespace {

constexpr int kCells = DICT_MAX_COMPARE + 1;
enum Step : unsigned char { kStart, kSubstitute, kDelete, kInsert };

}  // namespace

float wordEditDistance(const char* recognised, const char* dictionary, char* rebuilt,
                       float bound) {
  const dictCostTables& t = dictionaryCosts();
  const auto* r = reinterpret_cast<const unsigned char*>(recognised);
  const auto* d = reinterpret_cast<const unsigned char*>(dictionary);
  const int n = int(strnlen(recognised, DICT_MAX_COMPARE));
  const int m = int(strnlen(dictionary, DICT_MAX_COMPARE));
  float cell[kCells][kCells];
  Step step[kCells][kCells];
  cell[0][0] = 0;
  step[0][0] = kStart;
  for (int i = 1; i <= n; ++i) {
    cell[i][0] = cell[i - 1][0] + float(t.deleteCost[r[i - 1]]);
    step[i][0] = kDelete;
  }
  for (int j = 1; j <= m; ++j) {
    cell[0][j] = cell[0][j - 1] + float(t.insertCost[d[j - 1]]);
    step[0][j] = kInsert;
  }
  for (int i = 1; i <= n; ++i) {
    const unsigned char ri = r[i - 1];
    bool under = cell[i][0] < bound;
    for (int j = 1; j <= m; ++j) {
      const unsigned char dj = d[j - 1];
      const float sub = cell[i - 1][j - 1] + float(t.cost[ri][dj]);
      const float del = cell[i - 1][j] + float(t.deleteCost[ri]);
      const float ins = cell[i][j - 1] + float(t.insertCost[dj]);
      // Substitution only when strictly cheapest; insertion wins a tie with deletion.
      if (ins > del) {
        cell[i][j] = del > sub ? sub : del;
        step[i][j] = del > sub ? kSubstitute : kDelete;
      } else {
        cell[i][j] = ins > sub ? sub : ins;
        step[i][j] = ins > sub ? kSubstitute : kInsert;
      }
      under = under || cell[i][j] < bound;
    }
    if (!under) return DICT_NO_MATCH;
  }
  // The path from the end back to the start, then the word from the front.
  Step path[2 * kCells];
  int length = 0;
  for (int i = n, j = m; i > 0 || j > 0;) {
    const Step s = step[i][j];
    path[length++] = s;
    if (s != kInsert) --i;
    if (s != kDelete) --j;
  }
  int i = 0, j = 0, out = 0;
  for (int k = length - 1; k >= 0; --k) {
    const Step s = path[k];
    if (s == kSubstitute) {
      const unsigned char ri = r[i], dj = d[j];
      unsigned char c = dj;
      if (ri == dj || dj == (unsigned char)DICT_CLASS_ANY)
        c = ri;
      else if (dj == (unsigned char)DICT_CLASS_LETTER)
        c = dictIsLetter(ri) ? ri : t.bestLetter[ri];
      else if (dj == (unsigned char)DICT_CLASS_DIGIT)
        c = dictIsDigit(ri) ? ri : t.bestDigit[ri];
      rebuilt[out++] = char(c);
    } else if (s == kInsert) {
      rebuilt[out++] = dictIsClass(char(d[j])) ? '?' : char(d[j]);
    }
    if (s != kInsert) ++i;
    if (s != kDelete) ++j;
  }
  rebuilt[out] = '\0';
  return cell[n][m];
}

float compareStoreWord(const char* r, const char* word, float bound, char* rebuilt) {
  const float whole = wordEditDistance(r, word, rebuilt, bound);
  const size_t n = strnlen(r, DICT_MAX_COMPARE);
  if (!dictEndsWithStop(r, n)) return whole;
  char shorter[DICT_WORD_BYTES];
  std::memcpy(shorter, r, n - 1);
  shorter[n - 1] = '\0';
  char trimmed[DICT_WORD_BYTES + 1];
  const float cut = wordEditDistance(shorter, word, trimmed, bound) + 0.1f;
  if (!(cut < whole)) return whole;
  const size_t length = std::strlen(trimmed);
  if (length + 1 >= size_t(DICT_WORD_BYTES)) return whole;
  std::memcpy(rebuilt, trimmed, length);
  rebuilt[length] = r[n - 1];
  rebuilt[length + 1] = '\0';
  return cut;
}
