// The weighted edit distance: cases worked by hand with the built-in costs,
// the row pruning against a bound, and random words against a plain
// dynamic-programming reference over the same cost table.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "textrec/dictstate.h"
#include "textrec/tests/dicthelpers.h"

using namespace dicttest;

namespace {

const std::string kLetter(1, DICT_CLASS_LETTER), kDigit(1, DICT_CLASS_DIGIT), kAny(1, DICT_CLASS_ANY);

class EditDistance : public Dictionaries {};

TEST_F(EditDistance, CasesWorkedByHand) {
  struct Case {
    std::string r, d;
    float cost;
    std::string rebuilt;
  };
  const Case cases[] = {
      {"CAT", "CAT", 0, "CAT"},
      {"CAT", "CUT", 90, "CUT"},
      {"0PEN", "OPEN", 0, "OPEN"},                   // 0 and O cost nothing
      {"1O5", kDigit + kDigit + kDigit, 0, "105"},   // O reads as its closest digit
      {"AB", "ABC", 100, "ABC"},
      {"ABC", "AB", 100, "AB"},
      {"A B", "AB", 10, "AB"},                       // a space is cheap to drop
      {"a", kLetter, 90, "a"},                       // a small letter against \a
      {"R7", "R" + kLetter, 50, "RT"},               // 7 reads as T
      {"X", kAny, 0, "X"},
      {"", "AB", 200, "AB"},
      {"", kDigit, 100, "?"},                        // an inserted class code
      {"|", "I", 0, "I"},
      {"I", "|", 90, "|"},                           // the bar pairs one way only
      {"AB", "BA", 180, "BA"},
      {"\xC3\xA9", "\xC3\xA9", 0, "\xC3\xA9"},       // bytes above 127 are characters too
      {"\xC3\xA9", "E", 190, "E"},
  };
  for (const Case& c : cases) {
    char rebuilt[DICT_WORD_BYTES];
    EXPECT_EQ(wordEditDistance(c.r.c_str(), c.d.c_str(), rebuilt, DICT_NO_MATCH), c.cost)
        << c.r << " / " << c.d;
    EXPECT_EQ(std::string(rebuilt), c.rebuilt) << c.r << " / " << c.d;
  }
}

TEST_F(EditDistance, ARowThatReachesTheBoundStops) {
  struct Case {
    const char *r, *d;
    float bound, cost;
  };
  const Case cases[] = {{"CAT", "CAT", 0, DICT_NO_MATCH},
                        {"CAT", "CAT", 1, 0},
                        {"ABCDEF", "UVWXYZ", 50, DICT_NO_MATCH},
                        {"ABCDEF", "UVWXYZ", 540, DICT_NO_MATCH},  // row i costs 90 i at least
                        {"ABCDEF", "UVWXYZ", 541, 540},
                        {"", "AB", 0, 200}};  // no row to stop at
  for (const Case& c : cases) {
    char rebuilt[DICT_WORD_BYTES] = "kept";
    EXPECT_EQ(wordEditDistance(c.r, c.d, rebuilt, c.bound), c.cost) << c.r << " " << c.bound;
    if (c.cost == DICT_NO_MATCH) {
      EXPECT_STREQ(rebuilt, "kept");
    }
  }
}

TEST_F(EditDistance, WordsAreComparedOverEightyCharactersAtMost) {
  const std::string r(120, 'A'), d(100, 'A');
  // Exactly the room the interface promises, so that a longer write is seen.
  std::vector<char> rebuilt(DICT_WORD_BYTES);
  EXPECT_EQ(wordEditDistance(r.c_str(), d.c_str(), rebuilt.data(), DICT_NO_MATCH), 0);
  EXPECT_EQ(std::string(rebuilt.data()), std::string(80, 'A'));
}

TEST_F(EditDistance, AStopAtTheEndMayBeLeftOutForATenth) {
  char rebuilt[DICT_WORD_BYTES];
  EXPECT_FLOAT_EQ(compareStoreWord("ABC.", "ABC", DICT_NO_MATCH, rebuilt), 0.1f);
  EXPECT_STREQ(rebuilt, "ABC.");
  EXPECT_FLOAT_EQ(compareStoreWord("ABC-", "ABD", DICT_NO_MATCH, rebuilt), 90.1f);
  EXPECT_STREQ(rebuilt, "ABD-");
  // "." against "-" costs 10, less than leaving it out.
  EXPECT_FLOAT_EQ(compareStoreWord("AB.", "AB-", DICT_NO_MATCH, rebuilt), 10);
  EXPECT_STREQ(rebuilt, "AB-");
}

// The reference: the whole matrix in doubles, the choice written as "the
// substitution when strictly cheapest, else the insertion unless the
// deletion is cheaper", the path followed back recursively.
struct Reference {
  double cost;
  std::string rebuilt;
};

Reference referenceDistance(std::string r, std::string d, const dictCostTables& t) {
  r = r.substr(0, 80);
  d = d.substr(0, 80);
  const size_t n = r.size(), m = d.size();
  std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, 0));
  std::vector<std::vector<char>> how(n + 1, std::vector<char>(m + 1, ' '));
  auto del = [&](size_t i) { return double(t.deleteCost[(unsigned char)r[i - 1]]); };
  auto ins = [&](size_t j) { return double(t.insertCost[(unsigned char)d[j - 1]]); };
  for (size_t i = 1; i <= n; ++i) cost[i][0] = cost[i - 1][0] + del(i), how[i][0] = 'd';
  for (size_t j = 1; j <= m; ++j) cost[0][j] = cost[0][j - 1] + ins(j), how[0][j] = 'i';
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      const double s = cost[i - 1][j - 1] + t.cost[(unsigned char)r[i - 1]][(unsigned char)d[j - 1]];
      const double dl = cost[i - 1][j] + del(i), in = cost[i][j - 1] + ins(j);
      if (s < std::min(dl, in))
        cost[i][j] = s, how[i][j] = 's';
      else if (in <= dl)
        cost[i][j] = in, how[i][j] = 'i';
      else
        cost[i][j] = dl, how[i][j] = 'd';
    }
  std::string out;
  std::function<void(size_t, size_t)> walk = [&](size_t i, size_t j) {
    if (i == 0 && j == 0) return;
    const char h = how[i][j];
    if (h == 'd') return walk(i - 1, j);
    if (h == 'i') {
      walk(i, j - 1);
      const char c = d[j - 1];
      out += (c == DICT_CLASS_LETTER || c == DICT_CLASS_DIGIT || c == DICT_CLASS_ANY) ? '?' : c;
      return;
    }
    walk(i - 1, j - 1);
    const unsigned char a = r[i - 1], b = d[j - 1];
    const bool letter = std::isalpha(a) && a < 128, digit = a >= '0' && a <= '9';
    if (a == b || b == DICT_CLASS_ANY) out += char(a);
    else if (b == DICT_CLASS_LETTER) out += letter ? char(a) : char(t.bestLetter[a]);
    else if (b == DICT_CLASS_DIGIT) out += digit ? char(a) : char(t.bestDigit[a]);
    else out += char(b);
  };
  walk(n, m);
  return {cost[n][m], out};
}

std::string randomWord(std::mt19937& rng, const std::string& alphabet, size_t longest) {
  std::string w(std::uniform_int_distribution<size_t>(0, longest)(rng), ' ');
  for (char& c : w) c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
  return w;
}

void compareWithReference(uint32_t seed) {
  std::mt19937 rng(seed);
  const std::string recognised = "AB01OISl5|.-, 8\xC3\xA9xz";
  const std::string dictionary = recognised + kLetter + kDigit + kAny;
  const dictCostTables& t = dictionaryCosts();
  for (int k = 0; k < 1500; ++k) {
    const size_t longest = k % 100 == 0 ? 90 : 10;
    const std::string r = randomWord(rng, recognised, longest), d = randomWord(rng, dictionary, longest);
    const Reference want = referenceDistance(r, d, t);
    char rebuilt[DICT_WORD_BYTES];
    const float got = wordEditDistance(r.c_str(), d.c_str(), rebuilt, DICT_NO_MATCH);
    ASSERT_EQ(double(got), want.cost) << "seed " << seed << " case " << k;
    ASSERT_EQ(std::string(rebuilt), want.rebuilt) << "seed " << seed << " case " << k;
    // A bound above the cost never stops the matrix; one at or below the
    // cost may, but then says so.
    const float bound = float(std::uniform_int_distribution<int>(0, 600)(rng));
    const float pruned = wordEditDistance(r.c_str(), d.c_str(), rebuilt, bound);
    if (want.cost < bound)
      ASSERT_EQ(double(pruned), want.cost);
    else
      ASSERT_TRUE(pruned == DICT_NO_MATCH || double(pruned) == want.cost);
  }
}

TEST_F(EditDistance, RandomWordsAgreeWithAPlainReferenceOnTheBuiltInTable) { compareWithReference(1); }

TEST_F(EditDistance, RandomWordsAgreeWithAPlainReferenceOnAFileTable) {
  loadSimilarityText("S(A,B)=70\nS(l,1)=95\nS(\\c,x)=40\nD(\\c)=45\nI(.)=80\nS(\\ ,-)=60\n");
  compareWithReference(2);
}

}  // namespace
