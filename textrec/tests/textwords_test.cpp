// Word and touching-character data through the engine's codes: dictionaries
// created when missing, the user dictionary's words written back beside the
// file and renamed over it, a dictionary that cannot be written reported and
// kept whole, and the touching data switched on and off.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/tests/engine_support.h"
#include "textrec/dictionary.h"
#include "textrec/textengine.h"
#include "textrec/touching.h"

using namespace enginetest;

namespace {

class TextWords : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    textrecInstallEngineHooks();
  }
  void TearDown() override {
    reditTextWordInit none{};
    RasterEdit(REDIT_TEXT_WORD_INIT, &none);
    EngineTest::TearDown();
  }
  int32_t init(std::vector<std::string> names, int32_t trainIndex, std::vector<int32_t>* flags) {
    std::vector<char*> list;
    for (std::string& n : names) list.push_back(n.data());
    flags->assign(names.size(), -1);
    reditTextWordInit r{int32_t(names.size()), list.data(), flags->data(), trainIndex, nullptr};
    return RasterEdit(REDIT_TEXT_WORD_INIT, &r);
  }
};

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST_F(TextWords, MissingDictionariesAreCreatedEmpty) {
  std::vector<int32_t> flags;
  EXPECT_EQ(init({path("a.dct"), path("b.dct")}, 1, &flags), 0);
  EXPECT_EQ(flags, (std::vector<int32_t>{0, 0}));
  EXPECT_TRUE(std::filesystem::exists(path("a.dct")));
  EXPECT_EQ(fileBytes(path("b.dct")), "");
  // A name that cannot be opened is flagged and reported; the others load.
  EXPECT_EQ(init({path("a.dct"), path("no/such/c.dct")}, 0, &flags), 19);
  EXPECT_EQ(flags, (std::vector<int32_t>{0, 1}));
}

TEST_F(TextWords, UserWordsAreWrittenBackOverTheFile) {
  // A NUL ends a line's text as it ends a C string.
  write(path("user.dct"), std::string("  WIDTH rest of line\n\n\tR\\d\\d\nM6\nAB\0CD\n\0EF\n", 42));
  std::vector<int32_t> flags;
  ASSERT_EQ(init({path("other.dct"), path("user.dct")}, 1, &flags), 0);
  reditTextWordSave save{};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_SAVE, &save), 0);
  EXPECT_EQ(save.numOfWords, 4);
  EXPECT_EQ(fileBytes(path("user.dct")), "WIDTH\nR\\d\\d\nM6\nAB\n");
  // No scratch file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

TEST_F(TextWords, WithoutAUserDictionaryNothingIsWritten) {
  std::vector<int32_t> flags;
  ASSERT_EQ(init({path("a.dct")}, -1, &flags), 0);
  reditTextWordSave save{};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_SAVE, &save), 0);
  EXPECT_EQ(save.numOfWords, 0);
}

// A dictionary that cannot be written for lack of room: the save says so and
// the file keeps every word it had. The room is cut by the file-size limit.
TEST_F(TextWords, AnUnwritableDictionaryIsReportedAndKept) {
  write(path("user.dct"), "ALPHA\nBETA\nGAMMA\n");
  std::vector<int32_t> flags;
  ASSERT_EQ(init({path("user.dct")}, 0, &flags), 0);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  reditTextWordSave save{};
  const int32_t status = RasterEdit(REDIT_TEXT_WORD_SAVE, &save);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(fileBytes(path("user.dct")), "ALPHA\nBETA\nGAMMA\n");
  // A folder that is gone is a failure too.
  std::filesystem::create_directories(path("sub"));
  write(path("sub/user.dct"), "DELTA\n");
  ASSERT_EQ(init({path("sub/user.dct")}, 0, &flags), 0);
  std::filesystem::remove_all(path("sub"));
  EXPECT_EQ(RasterEdit(REDIT_TEXT_WORD_SAVE, &save), 6);
}

// The similarity of the word's closest dictionary word.
int32_t best(const char* word, std::string* corrected = nullptr) {
  char out[DICT_WORD_BYTES];
  const int32_t similarity = bestDictionaryWord(word, out);
  if (corrected) *corrected = out;
  return similarity;
}

TEST_F(TextWords, TheListedDictionariesAreSearchedAndOnlyThey) {
  write(path("a.dct"), "ALPHA\n");
  write(path("b.dct"), "BRAVO\n");
  write(path("u.dct"), "UNIFORM\n");
  std::vector<int32_t> flags;
  ASSERT_EQ(init({path("a.dct"), path("b.dct"), path("u.dct")}, 2, &flags), 0);
  EXPECT_EQ(best("ALPHA"), 100);
  EXPECT_EQ(best("BRAVO"), 100);
  EXPECT_EQ(best("UNIFORM"), 100);
  ASSERT_NE(textUserDictionaryName(), nullptr);
  EXPECT_EQ(std::string(textUserDictionaryName()), path("u.dct"));
  char learnt[] = "ZULU";
  ASSERT_EQ(addUserWord(learnt, textUserDictionaryName()), 1);
  // Loading the same list again keeps what the user dictionary learnt.
  ASSERT_EQ(init({path("a.dct"), path("b.dct"), path("u.dct")}, 2, &flags), 0);
  EXPECT_EQ(best("ZULU"), 100);
  ASSERT_EQ(init({path("a.dct"), path("b.dct"), path("u.dct")}, -1, &flags), 0);
  EXPECT_EQ(textUserDictionaryName(), nullptr);
  ASSERT_EQ(init({path("a.dct"), path("b.dct"), path("u.dct")}, 2, &flags), 0);
  EXPECT_EQ(best("ZULU"), 0);  // learnt, never saved
  ASSERT_EQ(addUserWord(learnt, textUserDictionaryName()), 1);
  // A dictionary taken off the list is no longer searched.
  ASSERT_EQ(init({path("a.dct"), path("u.dct")}, 1, &flags), 0);
  EXPECT_EQ(lookupStoreWord("BRAVO"), DICT_NO_MATCH);
  EXPECT_EQ(best("BRAVO"), 10);  // ALPHA, 450 over five
  EXPECT_EQ(best("ALPHA"), 100);
  // The user dictionary becomes an ordinary one, and another learns.
  ASSERT_EQ(init({path("a.dct"), path("u.dct")}, 0, &flags), 0);
  EXPECT_EQ(best("UNIFORM"), 100);
  EXPECT_EQ(userWordCount(path("u.dct").c_str()), -1);
  EXPECT_EQ(userWordCount(path("a.dct").c_str()), 1);
  EXPECT_EQ(lookupStoreWord("ALPHA"), DICT_NO_MATCH);
  EXPECT_EQ(lookupStoreWord("UNIFORM"), 0);
}

TEST_F(TextWords, TheSimilarityFileIsReadWithTheDictionaries) {
  write(path("a.dct"), "CAT\n");
  write(path("near.sim"), "S(C,K)=100\n");
  std::vector<std::string> names{path("a.dct")};
  std::vector<char*> list{names[0].data()};
  int32_t flag = -1;
  std::string sim = path("near.sim");
  reditTextWordInit r{1, list.data(), &flag, -1, sim.data()};
  ASSERT_EQ(RasterEdit(REDIT_TEXT_WORD_INIT, &r), 0);
  EXPECT_EQ(best("KAT"), 100);
  // A similarity file that cannot be read gives the built-in table.
  std::string missing = path("missing.sim");
  r.simFileName = missing.data();
  ASSERT_EQ(RasterEdit(REDIT_TEXT_WORD_INIT, &r), 0);
  EXPECT_EQ(best("KAT"), 70);
}

TEST_F(TextWords, TouchingDataSwitchesSplittingOnAndOff) {
  write(path("ref.srf"), "-\n'I'\n:1\n|*\n|*\n\n");
  reditTextTouchInit none{nullptr, nullptr};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_TOUCH_INIT, &none), 19);
  EXPECT_EQ(touchSplittingEnabled(), 0);
  std::string ref = path("ref.srf"), missing = path("missing.srf");
  reditTextTouchInit absent{nullptr, missing.data()};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_TOUCH_INIT, &absent), 19);
  EXPECT_EQ(touchSplittingEnabled(), 0);
  reditTextTouchInit present{nullptr, ref.data()};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_TOUCH_INIT, &present), 0);
  EXPECT_EQ(touchSplittingEnabled(), 1);
  std::string empty;
  reditTextTouchInit off{nullptr, empty.data()};
  EXPECT_EQ(RasterEdit(REDIT_TEXT_TOUCH_INIT, &off), 19);
  EXPECT_EQ(touchSplittingEnabled(), 0);
}

}  // namespace
