// The character similarity tables: built-in costs of characters that read
// alike, overridden line by line by a similarity file, then the costs of the
// class codes and the letter and digit each character is closest to.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "textrec/dictstate.h"
#include "textrec/linereader.h"

namespace {

constexpr size_t kLineBytes = 511;
constexpr int kSpaceMark = 0x100 | ' ';  // "\ ": a space that the blank removal keeps

void setDefaults(dictCostTables& t);
void deriveClassCosts(dictCostTables& t);

dictCostTables& tables() {
  static dictCostTables t = [] {
    dictCostTables built;
    setDefaults(built);
    deriveClassCosts(built);
    return built;
  }();
  return t;
}

void setPair(dictCostTables& t, unsigned char a, unsigned char b, int cost) {
  t.cost[a][b] = int8_t(cost);
  t.cost[b][a] = int8_t(cost);
}

void setDefaults(dictCostTables& t) {
  std::memset(t.cost, 90, sizeof t.cost);
  for (int c = 0; c < 256; ++c) t.cost[c][c] = 0;
  std::memset(t.deleteCost, 100, sizeof t.deleteCost);
  std::memset(t.insertCost, 100, sizeof t.insertCost);
  constexpr unsigned char space = ' ', bar = '|';
  t.deleteCost[space] = 10;
  t.insertCost[space] = 10;
  static const struct {
    char a, b;
    int cost;
  } pairs[] = {{'4', 'A', 50}, {'8', 'B', 20}, {'6', 'C', 50}, {'0', 'D', 30}, {'5', 'F', 80},
               {'6', 'G', 60}, {'1', 'I', 10}, {'5', 'K', 80}, {'0', 'O', 0},  {'9', 'P', 60},
               {'5', 'S', 20}, {'6', 'S', 70}, {'7', 'T', 50}, {'4', 'X', 80}, {'7', 'Y', 80},
               {'2', 'Z', 20}, {'Y', 'V', 80}, {'.', '-', 10}};
  for (const auto& p : pairs) setPair(t, p.a, p.b, p.cost);
  t.cost[bar][(unsigned char)'1'] = 0;
  t.cost[bar][(unsigned char)'I'] = 0;
}

// A line after the escapes and blank removal, in the order the similarity
// format reads them: its characters' bytes into out (kLineBytes), their count.
size_t lineCharacters(const std::string& raw, int* out) {
  int named[kLineBytes];
  size_t n = 0;
  for (size_t i = 0; i < raw.size() && n < kLineBytes; ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ' ') {
      named[n++] = kSpaceMark;
      ++i;
    } else if (raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r') {
      named[n++] = (unsigned char)raw[i];
    }
  }
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    const int code = named[i] == '\\' && i + 1 < n ? dictEscapeCode(named[i + 1]) : 0;
    if (code) ++i;
    out[count++] = code ? code : named[i] == kSpaceMark ? ' ' : named[i];
  }
  return count;
}

// The similarity from position at: a decimal integer held to 0..100; -1 when
// there is none.
int similarityAt(const int* c, size_t count, size_t at) {
  char digits[kLineBytes + 1];
  size_t n = 0;
  for (size_t i = at; i < count; ++i) digits[n++] = char(c[i]);
  digits[n] = '\0';
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(digits, &end, 10);
  if (end == digits) return -1;
  if (errno == ERANGE) return v < 0 ? 0 : 100;
  return v < 0 ? 0 : v > 100 ? 100 : int(v);
}

void applyLine(dictCostTables& t, const int* c, size_t count) {
  if (count == 0) return;
  const int kind = c[0];
  if (kind != 'S' && kind != 'D' && kind != 'I') return;
  const bool pair = kind == 'S';
  const size_t numberAt = pair ? 7 : 5;
  if (count <= numberAt || c[2] >= 128 || (pair && c[4] >= 128)) return;
  const int n = similarityAt(c, count, numberAt);
  if (n < 0) return;
  const int8_t cost = int8_t(100 - n);
  const int x = c[2];
  if (pair) {
    const int y = c[4];
    if (x == DICT_CLASS_ANY && y == DICT_CLASS_ANY) {
      std::memset(t.cost, cost, sizeof t.cost);
      for (int i = 0; i < 256; ++i) t.cost[i][i] = 0;
    } else if (x == DICT_CLASS_ANY || y == DICT_CLASS_ANY) {
      const int other = x == DICT_CLASS_ANY ? y : x;
      for (int i = 0; i < 256; ++i)
        if (i != other) setPair(t, (unsigned char)other, (unsigned char)i, cost);
    } else {
      setPair(t, (unsigned char)x, (unsigned char)y, cost);
    }
    return;
  }
  int8_t* row = kind == 'D' ? t.deleteCost : t.insertCost;
  if (x == DICT_CLASS_ANY)
    std::memset(row, cost, 256);
  else
    row[x] = cost;
}

// The costs of the class codes and the closest letter and digit.
void deriveClassCosts(dictCostTables& t) {
  for (int c = 'A'; c <= 'Z'; ++c) t.cost[c][(unsigned char)DICT_CLASS_LETTER] = 0;
  for (int c = '0'; c <= '9'; ++c) t.cost[c][(unsigned char)DICT_CLASS_DIGIT] = 0;
  for (int c = 0; c < 256; ++c) t.cost[c][(unsigned char)DICT_CLASS_ANY] = 0;
  for (int c = 0; c < 256; ++c) t.cost[c][c] = 0;
  for (int c = 0; c < 256; ++c) {
    int digit = '0', letter = 'A';
    for (int d = '1'; d <= '9'; ++d)
      if (t.cost[c][d] < t.cost[c][digit]) digit = d;
    for (int l = 'B'; l <= 'Z'; ++l)
      if (t.cost[c][l] < t.cost[c][letter]) letter = l;
    t.bestDigit[c] = uint8_t(digit);
    t.bestLetter[c] = uint8_t(letter);
    t.cost[c][(unsigned char)DICT_CLASS_DIGIT] = t.cost[c][digit];
    t.cost[c][(unsigned char)DICT_CLASS_LETTER] = t.cost[c][letter];
  }
}

}  // namespace

const dictCostTables& dictionaryCosts() { return tables(); }

void loadSimilarity(FILE* file) {
  dictCostTables& t = tables();
  setDefaults(t);
  // One line's room is taken before reading, so that reading allocates no more;
  // without it the file is left unread.
  std::string raw;
  bool room = true;
  try {
    raw.reserve(kLineBytes + 1);
  } catch (const std::bad_alloc&) {
    room = false;
  }
  int chars[kLineBytes];
  bool longer = false;
  // A line longer than the format allows is ignored whole.
  while (file && room && readTextLine(file, raw, kLineBytes + 1, &longer))
    if (!longer && raw.size() <= kLineBytes) applyLine(t, chars, lineCharacters(raw, chars));
  deriveClassCosts(t);
}
