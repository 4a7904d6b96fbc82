// The word store and the user dictionaries: .dct files read and written,
// exact lookups, the closest dictionary word worked by hand, words learnt
// and saved, and the faults of long lines, long words, empty buckets and
// writes that fail part way.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "textrec/tests/dicthelpers.h"
#include "textrec/tests/failing_guard.h"

using namespace dicttest;

namespace {

const std::string kDigit(1, DICT_CLASS_DIGIT);

class WordLists : public Dictionaries {};

// The text written by saving the named user dictionary.
std::string saved(const char* name, int32_t* words = nullptr) {
  FILE* f = std::tmpfile();
  int32_t n = -1;
  EXPECT_EQ(saveUserDictionary(f, name, &n), 1);
  if (words) *words = n;
  std::string text(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
  std::fclose(f);
  return text;
}

TEST_F(WordLists, DictionaryFileLines) {
  using namespace std::string_literals;
  loadUser("  WIDTH rest of line\n\n \t \nR\\d\\d\n\tM6\r\nA\\cB\\x\nAB\0CD\n\0EF\nLAST"s, "user");
  EXPECT_EQ(saved("user"), "WIDTH\nR\\d\\d\nM6\nA\\cB\\x\nAB\nLAST\n");
  char out[DICT_WORD_BYTES];
  // The escapes became class codes.
  EXPECT_EQ(searchUserDictionaries("R42", "user", out, 1), 0);
  EXPECT_EQ(searchUserDictionaries("A+B\\x", "user", out, 1), 0);
}

TEST_F(WordLists, TheStoreKeepsWordsByLengthSortedWithDuplicates) {
  loadStore("DOG\nCAT\nAPE\nCAT\nHORSE\n\\d\\d\n");
  loadStore("BEE\n");
  EXPECT_EQ(storeWordCount(3), 5);
  EXPECT_EQ(storeWordCount(5), 1);
  EXPECT_EQ(storeWordCount(2), 1);
  for (const char* w : {"APE", "BEE", "CAT", "DOG", "HORSE"}) EXPECT_EQ(lookupStoreWord(w), 0) << w;
  for (const char* w : {"COW", "CA", "CATS", "12", ""}) EXPECT_EQ(lookupStoreWord(w), DICT_NO_MATCH) << w;
  // A class code in the recognised word admits its class.
  EXPECT_EQ(lookupStoreWord(("C" + std::string(1, DICT_CLASS_LETTER) + "T").c_str()), 0);
  freeDictionaries(nullptr);
  EXPECT_EQ(storeWordCount(3), 0);
}

TEST_F(WordLists, AnEmptyBucketHoldsNothing) {
  EXPECT_EQ(lookupStoreWord("ABC"), DICT_NO_MATCH);
  loadStore("ABCD\n");
  EXPECT_EQ(lookupStoreWord("ABC"), DICT_NO_MATCH);
  char corrected[DICT_WORD_BYTES];
  EXPECT_EQ(bestDictionaryWord("ABC", corrected), 67);  // one insertion over three
  EXPECT_STREQ(corrected, "ABCD");
}

TEST_F(WordLists, WordsTooLongForTheStoreAreLeftOutAndLongLinesStayOneLine) {
  const std::string w79(79, 'W'), w80(80, 'X'), huge(5000, 'Y');
  loadStore(w79 + "\n" + w80 + "\n" + huge + "\nAFTER " + std::string(3000, 'Z') + "\nNEXT\n");
  EXPECT_EQ(storeWordCount(79), 1);
  EXPECT_EQ(lookupStoreWord(w79.c_str()), 0);
  EXPECT_EQ(lookupStoreWord(w80.c_str()), DICT_NO_MATCH);
  // Nothing of the long lines came back as words of their own.
  EXPECT_EQ(storeWordCount(5), 1);
  EXPECT_EQ(storeWordCount(4), 1);
  for (int n = 6; n < 79; ++n) EXPECT_EQ(storeWordCount(n), 0) << n;
  // A recognised word of any length is looked up safely.
  char corrected[DICT_WORD_BYTES];
  EXPECT_EQ(bestDictionaryWord(huge.c_str(), corrected), 0);
  EXPECT_EQ(std::string(corrected), std::string(80, 'Y'));
  EXPECT_EQ(bestDictionaryWord(w79.c_str(), corrected), 100);
  const std::string w78 = w79.substr(1);
  EXPECT_EQ(bestDictionaryWord(w78.c_str(), corrected), 99);  // one insertion over 78
  EXPECT_EQ(std::string(corrected), w79);
}

TEST_F(WordLists, UserWordsTooLongToMatchAreWrittenBackWhole) {
  const std::string longWord(120, 'L');
  loadUser(longWord + "\nSHORT\n", "user");
  EXPECT_EQ(userWordCount("user"), 2);
  char out[DICT_WORD_BYTES];
  EXPECT_EQ(searchUserDictionaries(longWord.c_str(), "user", out, 1), DICT_NO_MATCH);
  EXPECT_EQ(searchUserDictionaries(longWord.c_str(), "user", out, 0), DICT_NO_MATCH);
  EXPECT_EQ(saved("user"), longWord + "\nSHORT\n");
  std::string word(80, 'N');
  EXPECT_EQ(addUserWord(word.data(), "user"), 0);
  EXPECT_EQ(userWordCount("user"), 2);
}

TEST_F(WordLists, BestDictionaryWordWorkedByHand) {
  loadStore("OPEN\nCAT\nCART\n\\d\\d\\d\nWIDE\n");
  loadUser("ABC\nR\\d\\d\nWIDTH\n", "user");
  const struct {
    const char* word;
    int similarity;
    const char* corrected;
  } cases[] = {
      {"OPEN", 100, "OPEN"},   // found in the store
      {"0PEN", 100, "OPEN"},   // 0 reads as O at no cost
      {"1O5", 100, "105"},     // O against a digit code costs as O against 0
      {"CAX", 70, "CAT"},      // 90 over three characters
      {"CATS", 55, "CART"},    // CAT is one shorter: never looked at in the store
      {"ABC.", 100, "ABC."},   // the user word without the stop, 0.1
      {"R12", 100, "R12"},     // an exact user word with digit codes
      {"W1DTH", 98, "WIDTH"},  // 1 against I costs 10 over five characters
  };
  for (const auto& c : cases) {
    char corrected[DICT_WORD_BYTES];
    EXPECT_EQ(bestDictionaryWord(c.word, corrected), c.similarity) << c.word;
    EXPECT_STREQ(corrected, c.corrected) << c.word;
  }
}

TEST_F(WordLists, WithNothingCloseTheWordStaysAndScoresNothing) {
  loadStore("ABC\n");
  char corrected[DICT_WORD_BYTES];
  // Only lengths 4 to 7 are looked at for a word of four.
  EXPECT_EQ(bestDictionaryWord("ABC.", corrected), 0);
  EXPECT_STREQ(corrected, "ABC.");
  freeDictionaries(nullptr);
  EXPECT_EQ(bestDictionaryWord("HELLO", corrected), 0);
  EXPECT_STREQ(corrected, "HELLO");
}

TEST_F(WordLists, UserDictionariesAreSearchedByNameOrAll) {
  loadUser("ALPHA\n", "one");
  loadUser("BETA\n", "two");
  char out[DICT_WORD_BYTES] = "";
  EXPECT_EQ(searchUserDictionaries("BETA", "one", out, 1), DICT_NO_MATCH);
  EXPECT_EQ(searchUserDictionaries("BETA", "three", out, 1), -1);
  EXPECT_EQ(searchUserDictionaries("BETA", nullptr, out, 1), 0);
  EXPECT_FLOAT_EQ(searchUserDictionaries("BETA,", "two", out, 1), 0.1f);
  EXPECT_STREQ(out, "BETA,");
  EXPECT_EQ(searchUserDictionaries("BETAS", "two", out, 1), DICT_NO_MATCH);
  EXPECT_EQ(searchUserDictionaries("8ETA", nullptr, out, 0), 20);
  EXPECT_STREQ(out, "BETA");
  freeDictionaries("one");
  EXPECT_EQ(userWordCount("one"), -1);
  EXPECT_EQ(userWordCount("two"), 1);
  // The store's release keeps the user dictionaries.
  freeDictionaries(nullptr);
  EXPECT_EQ(userWordCount("two"), 1);
  freeDictionaries("*");
  EXPECT_EQ(userWordCount("two"), -1);
}

TEST_F(WordLists, LearningAWord) {
  char stop[] = "ABC.";
  EXPECT_EQ(addUserWord(stop, "user"), 1);
  EXPECT_STREQ(stop, "ABC");  // the stop is taken off the caller's word
  char again[] = "ABC";
  EXPECT_EQ(addUserWord(again, "user"), 1);
  char coded[] = "R\\d\\d";
  EXPECT_EQ(addUserWord(coded, "user"), 1);
  char codedAgain[] = "R\\d\\d";
  EXPECT_EQ(addUserWord(codedAgain, "user"), 1);
  char dash[] = "-";
  EXPECT_EQ(addUserWord(dash, "user"), 1);
  char none[] = "X";
  EXPECT_EQ(addUserWord(none, ""), 0);
  EXPECT_EQ(addUserWord(none, nullptr), 0);
  EXPECT_EQ(userWordCount("user"), 2);
  char corrected[DICT_WORD_BYTES];
  EXPECT_EQ(bestDictionaryWord("R77", corrected), 100);
  int32_t words = -1;
  EXPECT_EQ(saved("user", &words), "ABC\nR\\d\\d\n");
  EXPECT_EQ(words, 2);
}

TEST_F(WordLists, SavingFiveWordsCountsFive) {
  loadUser("ONE\nTWO\nTHREE\n", "user");
  for (const char* w : {"FOUR", "FIVE"}) {
    std::string word = w;
    ASSERT_EQ(addUserWord(word.data(), "user"), 1);
  }
  int32_t words = -1;
  EXPECT_EQ(saved("user", &words), "ONE\nTWO\nTHREE\nFOUR\nFIVE\n");
  EXPECT_EQ(words, 5);
  // No file, or no such dictionary: nothing written, not a failure.
  EXPECT_EQ(saveUserDictionary(nullptr, "user", &words), 1);
  EXPECT_EQ(words, 0);
  EXPECT_EQ(saved("other", &words), "");
  EXPECT_EQ(words, 0);
}

// A file whose writes fail from the nth on, or only the nth.
struct FailingFile {
  int call = 0, failAt = 0;
  bool onlyThatOne = false;
  static ssize_t write(void* self, const char*, size_t size) {
    auto* f = static_cast<FailingFile*>(self);
    const int n = f->call++;
    return (f->onlyThatOne ? n == f->failAt : n >= f->failAt) ? -1 : ssize_t(size);
  }
  FILE* open() {
    FILE* file = fopencookie(this, "w", cookie_io_functions_t{nullptr, write, nullptr, nullptr});
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
  }
};

TEST_F(WordLists, ASaveThatFailsBeforeItsLastLineSaysSo) {
  loadUser("ONE\nTWO\nTHREE\nFOUR\nFIVE\n", "user");
  for (bool only : {true, false}) {
    FailingFile fails{0, 1, only};
    FILE* f = fails.open();
    int32_t words = -1;
    EXPECT_EQ(saveUserDictionary(f, "user", &words), 0) << only;
    EXPECT_EQ(words, 1) << only;
    std::fclose(f);
  }
  // A buffered file fails when its lines reach the device.
  FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  int32_t words = -1;
  EXPECT_EQ(saveUserDictionary(full, "user", &words), 0);
  std::fclose(full);
}

TEST_F(WordLists, EveryFailedAllocationWhileLoadingKeepsTheWordsReadSoFar) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "W" + std::to_string(i * 7919 % 1000) + "\n";
  for (long n = 0;; ++n) {
    freeDictionaries("*");
    TextFile store(text), user(text);
    icrtest::failAllocation(n);
    const int32_t a = loadDictionary(store.f, nullptr);
    const int32_t b = a == 0 ? loadDictionary(user.f, "user") : 2;
    const bool failed = icrtest::allocationFailed();
    icrtest::failAllocation(-1);
    if (!failed) {
      ASSERT_EQ(a, 0);
      ASSERT_EQ(b, 0);
      EXPECT_EQ(userWordCount("user"), 60);
      break;
    }
    EXPECT_TRUE(a == 2 || b == 2) << n;
    // What was read is sorted and found.
    int32_t stored = 0;
    for (int len = 0; len <= DICT_MAX_WORD; ++len) stored += storeWordCount(len);
    EXPECT_LE(stored, 60);
    if (a == 0) {
      EXPECT_EQ(stored, 60);
      EXPECT_EQ(lookupStoreWord("W0"), 0);
    }
    char word[] = "NEW";
    icrtest::failAllocation(0);
    EXPECT_EQ(addUserWord(word, "fresh"), 0);
    icrtest::failAllocation(-1);
    ASSERT_LT(n, 2000);
  }
}

}  // namespace
