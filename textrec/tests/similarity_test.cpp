// The similarity tables: the built-in costs, each kind of similarity file
// line and what it sets, lines that are ignored, and the class costs and
// closest letters and digits derived from the rest.
#include <cstring>
#include <string>

#include "textrec/tests/dicthelpers.h"

using namespace dicttest;

namespace {

// Checks the cost tables that loadSimilarityText builds and dictionaryCosts hands out, first as
// built in and then after loading small similarity texts. Costs run from 0 for a free match to
// 100, and an unlisted pair of different characters costs 90. The class columns and the closest
// letter and digit follow from the character costs. All tests read the same shared tables, and a
// load rebuilds them from the built-in state, so one text's lines do not carry over into the next.
constexpr unsigned char L = DICT_CLASS_LETTER, D = DICT_CLASS_DIGIT, A = DICT_CLASS_ANY;

class Similarity : public Dictionaries {};

// The order of the arguments matters, because a pair may be cheap in one direction only: '|'
// against '1' costs 0, while '1' against '|' costs 90.
int cost(unsigned char r, unsigned char d) { return dictionaryCosts().cost[r][d]; }

TEST_F(Similarity, TheBuiltInTable) {
  const struct {
    char a, b;
    int cost;
  } pairs[] = {{'4', 'A', 50}, {'8', 'B', 20}, {'6', 'C', 50}, {'0', 'D', 30}, {'5', 'F', 80},
               {'6', 'G', 60}, {'1', 'I', 10}, {'5', 'K', 80}, {'0', 'O', 0},  {'9', 'P', 60},
               {'5', 'S', 20}, {'6', 'S', 70}, {'7', 'T', 50}, {'4', 'X', 80}, {'7', 'Y', 80},
               {'2', 'Z', 20}, {'Y', 'V', 80}, {'.', '-', 10}};
  // The listed pairs hold in both directions, so each one is looked up both ways round.
  for (const auto& p : pairs) {
    EXPECT_EQ(cost(p.a, p.b), p.cost) << p.a << p.b;
    EXPECT_EQ(cost(p.b, p.a), p.cost) << p.b << p.a;
  }
  EXPECT_EQ(cost('|', '1'), 0);
  EXPECT_EQ(cost('|', 'I'), 0);
  EXPECT_EQ(cost('1', '|'), 90);
  EXPECT_EQ(cost('A', 'B'), 90);
  EXPECT_EQ(cost('Q', 'Q'), 0);
  EXPECT_EQ(cost(0xC3, 0xA9), 90);
  const dictCostTables& t = dictionaryCosts();
  // Dropping or adding a space costs 10, where the other characters checked here cost the full
  // 100.
  EXPECT_EQ(t.deleteCost[' '], 10);
  EXPECT_EQ(t.insertCost[' '], 10);
  EXPECT_EQ(t.deleteCost['A'], 100);
  EXPECT_EQ(t.insertCost[0xE9], 100);
}

TEST_F(Similarity, ClassCostsAndClosestCharacters) {
  const dictCostTables& t = dictionaryCosts();
  // The class cost is that of the nearest member: '7' has T at 50 and Y at 80, so its letter cost
  // is 50 and its closest letter T. On a tie the first member wins, so 'a', at 90 from every
  // capital, gets 'A', and 'Q' gets '0'.
  const struct {
    unsigned char c;
    int letterCost, digitCost;
    char letter, digit;
  } cases[] = {
      {'Q', 0, 90, 'Q', '0'},  {'a', 90, 90, 'A', '0'},  // a small letter is far from \a
      {'O', 0, 0, 'O', '0'},   {'8', 20, 0, 'B', '8'},   {'S', 0, 20, 'S', '5'},
      {'7', 50, 0, 'T', '7'},  {'|', 0, 0, 'I', '1'},    {0xC3, 90, 90, 'A', '0'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cost(c.c, L), c.letterCost) << c.c;
    EXPECT_EQ(cost(c.c, D), c.digitCost) << c.c;
    EXPECT_EQ(cost(c.c, A), 0) << c.c;
    EXPECT_EQ(t.bestLetter[c.c], c.letter) << c.c;
    EXPECT_EQ(t.bestDigit[c.c], c.digit) << c.c;
  }
}

TEST_F(Similarity, FileLines) {
  enum Table { Cost, Delete, Insert };
  // A file gives likeness and the table holds cost, which is 100 less the number: 70 becomes 30
  // and 57 becomes 43. A line that is ignored shows up as the built-in value, 90 for a pair and
  // 100 for an insertion.
  const struct {
    std::string text;
    Table table;
    unsigned char x, y;
    int expected;
  } cases[] = {
      {"S(a,b)=70\n", Cost, 'a', 'b', 30},
      {"S(a,b)=70\n", Cost, 'b', 'a', 30},
      {"  S ( a ,\tb ) = 7 0 \n", Cost, 'a', 'b', 30},  // blanks and tabs anywhere
      {"S(a,b)=60\r\n", Cost, 'a', 'b', 40},
      {"S(a,b)=57", Cost, 'a', 'b', 43},                // the last line keeps its last character
      {"S(a,b)=150\n", Cost, 'a', 'b', 0},              // held to 0..100
      {"S(a,b)=-5\n", Cost, 'a', 'b', 100},
      {"S(a,b)=x\n", Cost, 'a', 'b', 90},               // no number: ignored
      {"S(a,b)\n", Cost, 'a', 'b', 90},
      {"s(a,b)=50\n", Cost, 'a', 'b', 90},              // not a kind
      {"S(\xC3,b)=50\n", Cost, 0xC3, 'b', 90},          // a character above 127
      {"S(a,\xC3)=50\n", Cost, 'a', 0xC3, 90},
      {"S(\\c,\\c)=20\n", Cost, 'x', 'y', 80},
      {"S(\\c,\\c)=20\n", Cost, 0xC3, 'y', 80},
      {"S(\\c,\\c)=20\n", Cost, 'y', 'y', 0},
      {"S(q,\\c)=60\n", Cost, 'q', 'z', 40},
      {"S(\\c,q)=60\n", Cost, 'z', 'q', 40},
      {"S(q,\\c)=60\n", Cost, 'q', 'q', 0},
      {"S(q,\\c)=60\n", Cost, 'z', 'y', 90},
      {"S(\\ ,_)=75\n", Cost, ' ', '_', 25},            // "\ " names the space
      {"D(x)=95\n", Delete, 'x', 0, 5},
      {"D(\\ )=95\n", Delete, ' ', 0, 5},
      {"D(\\c)=30\n", Delete, 'x', 0, 70},
      {"D(\\c)=30\n", Delete, 0xE9, 0, 70},
      {"I(x)=95\n", Insert, 'x', 0, 5},
      {"I(\\c)=30\n", Insert, ' ', 0, 70},
      {"I(\xE9)=30\n", Insert, 0xE9, 0, 100},
      {"S(A,\\a)=10\n", Cost, 'A', L, 0},               // class costs stand whatever the file says
      {"S(a,A)=100\n", Cost, 'a', L, 0},
      {"S(\\d,x)=0\n", Cost, 'x', D, 90},
      // A line longer than the format allows is ignored whole, not read on
      // as a further line.
      {std::string(600, ' ') + "S(a,b)=50\nS(c,d)=50\n", Cost, 'a', 'b', 90},
      {std::string(600, ' ') + "S(a,b)=50\nS(c,d)=50\n", Cost, 'c', 'd', 50},
      {std::string(503, ' ') + "S(a,b)=50\n", Cost, 'a', 'b', 90},  // 512 characters
      {std::string(502, ' ') + "S(a,b)=50\n", Cost, 'a', 'b', 50},  // 511
  };
  for (const auto& c : cases) {
    loadSimilarityText(c.text);
    const dictCostTables& t = dictionaryCosts();
    // Deletion and insertion tables have a single index, so y is unused for them.
    const int got = c.table == Cost ? t.cost[c.x][c.y] : c.table == Delete ? t.deleteCost[c.x] : t.insertCost[c.x];
    // The message shows only the last 40 characters, which skips the long runs of blanks in front
    // of the length cases.
    EXPECT_EQ(got, c.expected) << c.text.substr(c.text.size() > 40 ? c.text.size() - 40 : 0);
  }
}

TEST_F(Similarity, AnEmptyFileGivesTheBuiltInTableAndANewLoadStartsFromIt) {
  static dictCostTables builtIn;
  // A byte copy keeps any padding as well, so the memcmp calls below compare like with like.
  std::memcpy(&builtIn, &dictionaryCosts(), sizeof builtIn);
  loadSimilarityText("S(a,b)=70\nD(\\c)=0\n");
  // Proves that the load changed something; otherwise the comparison after the empty text would
  // pass even if loading did nothing.
  EXPECT_NE(std::memcmp(&builtIn, &dictionaryCosts(), sizeof builtIn), 0);
  loadSimilarityText("");
  EXPECT_EQ(std::memcmp(&builtIn, &dictionaryCosts(), sizeof builtIn), 0);
  loadSimilarityText("S(a,b)=70\n");
  loadSimilarityText("S(c,d)=70\n");
  // The second text does not name this pair, so it must be back at 90 rather than at the 30 of the
  // first text.
  EXPECT_EQ(cost('a', 'b'), 90);
  EXPECT_EQ(cost('c', 'd'), 30);
}

}  // namespace
