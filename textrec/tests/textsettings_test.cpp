// The settings bridge and the plug-in's text-recognition lists, with a sheet
// stand-in that behaves as the settings sheet does: it releases what it is
// given and hands back new arrays and strings.
#include <cstdlib>
#include <functional>

#include "textrec/tests/icrhelpers.h"
#include "textrec/textsettings.h"

using namespace icrtest;
namespace fs = std::filesystem;

namespace {

// What the sheet saw, and what it hands back.
struct SheetView {
  // A shallow copy, made before fakeSheet releases the arrays. Its pointers are stale once the
  // sheet returns, so tests read only its plain values and orientations here, and the lists
  // through the vectors below.
  TextConfigParams in{};
  std::vector<std::string> icrFiles, ambiguous, dictFiles;
  std::vector<double> textSizes;
  std::string simFile;
};

// Replaced at each call of fakeSheet, so after several runs it describes the latest one.
SheetView seen;
// Some edits capture locals of a test by reference. SetUp clears this so that no edit outlives its
// test into another run.
std::function<void(TextConfigParams&, textConfigAllocFunc)> sheetEdits;

// The extra byte holds the terminator. The string belongs to whoever receives the record.
char* dup(textConfigAllocFunc alloc, const std::string& s) {
  auto* p = static_cast<char*>(alloc(s.size() + 1, 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

char** dupAll(textConfigAllocFunc alloc, const std::vector<std::string>& v) {
  // One slot more than needed, so that an empty list still asks for a non-zero size. The length
  // travels separately in the record's count.
  auto** a = static_cast<char**>(alloc(v.size() + 1, sizeof(char*)));
  for (size_t i = 0; i < v.size(); ++i) a[i] = dup(alloc, v[i]);
  return a;
}

// Copies the strings out, then releases each of them and finally the array. The caller's pointer
// is stale afterwards and has to be replaced. A null array gives an empty vector.
std::vector<std::string> take(char** a, int32_t n, textConfigFreeFunc release) {
  std::vector<std::string> v;
  for (int32_t i = 0; a && i < n; ++i) {
    v.emplace_back(a[i]);
    release(a[i]);
  }
  if (a) release(a);
  return v;
}

int fakeSheet(TextConfigParams* p, promptTextFunc, textConfigAllocFunc alloc, textConfigFreeFunc release) {
  seen = SheetView{};
  // This has to come before the edits below, so that seen.in holds what the caller offered and not
  // what the test changed.
  seen.in = *p;
  seen.icrFiles = take(p->icrFiles, p->icrCount, release);
  seen.ambiguous = take(p->ambiguous, p->ambiguousCount, release);
  seen.dictFiles = take(p->dictFiles, p->dictCount, release);
  seen.textSizes.assign(p->textSizes, p->textSizes + p->textSizeCount);
  release(p->textSizes);
  seen.simFile = p->simFile;
  release(p->simFile);
  // Handed back unchanged unless the test edits.
  p->icrFiles = dupAll(alloc, seen.icrFiles);
  p->ambiguous = dupAll(alloc, seen.ambiguous);
  p->dictFiles = dupAll(alloc, seen.dictFiles);
  // The counts in the record stay as they came and match these copies. An edit that changes the
  // length of a list must set its count too.
  p->textSizes = static_cast<double*>(alloc(seen.textSizes.size() + 1, sizeof(double)));
  std::copy(seen.textSizes.begin(), seen.textSizes.end(), p->textSizes);
  p->simFile = dup(alloc, seen.simFile);
  // Edits run last, on the arrays about to be handed back, so an edit that replaces one must free
  // it first.
  if (sheetEdits) sheetEdits(*p, alloc);
  return 1;
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lists are shared by the whole program, so they are emptied before each test as well as
    // after it; only the layer belongs to the fixture.
    textFreeLists();
    textDefaultLayerSettings(&layer);
    sheetEdits = nullptr;
    dir = scratch("settings");
  }
  void TearDown() override { textFreeLists(); }
  int run() {
    // Starts at -1, which is neither answer, so a test can tell that the call wrote the flag.
    int32_t dictSave = -1;
    int r = editTextSettings(&layer, textLists(), fakeSheet, nullptr, &dictSave);
    lastDictSave = dictSave;
    return r;
  }
  std::vector<std::string> fontPaths() {
    std::vector<std::string> v;
    for (IcrFontNode* n = textLists()->fontList; n; n = n->next) v.push_back(n->path);
    return v;
  }
  TextLayerSettings layer;
  fs::path dir;
  int32_t lastDictSave = 0;
};

// With units 2 the stored sizes are multiplied by 25.4 for the sheet and divided again on return:
// 0.04 shows as 1.016, 0.5 as 12.7, and 2.54 is stored as 0.1. Empty slots are not offered, so the
// size in slot 2 arrives as entry 0. What comes back fills the slots from the start and clears the
// rest, hence slot 2 ends at 0.
TEST_F(Settings, MillimetreLayersShowSizesInMillimetres) {
  layer.units = 2;
  layer.textSizes[2] = 0.5;
  sheetEdits = [](TextConfigParams& p, textConfigAllocFunc) {
    p.minCharSize = 2.54;
    p.textSizes[0] = 0;  // stored, but not offered again
  };
  EXPECT_EQ(run(), 1);
  EXPECT_DOUBLE_EQ(seen.in.minCharSize, 1.016);
  EXPECT_DOUBLE_EQ(seen.in.maxCharSize, 10.16);
  ASSERT_EQ(seen.textSizes.size(), 1u);
  EXPECT_DOUBLE_EQ(seen.textSizes[0], 12.7);
  EXPECT_DOUBLE_EQ(layer.textMinCharSize, 0.1);
  EXPECT_EQ(layer.textSizes[0], 0);
  EXPECT_EQ(layer.textSizes[2], 0);
  EXPECT_EQ(seen.in.autoConvertThreshold, 100);
  EXPECT_EQ(seen.in.convertMethod, 1);
  EXPECT_EQ(seen.in.saveRaster, 1);
}

TEST_F(Settings, MoreSizesAndStringsThanTheRecordHoldsKeepTheFirstThatFit) {
  sheetEdits = [](TextConfigParams& p, textConfigAllocFunc alloc) {
    std::free(p.textSizes);
    p.textSizeCount = 12;
    p.textSizes = static_cast<double*>(alloc(12, sizeof(double)));
    for (int i = 0; i < 12; ++i) p.textSizes[i] = i + 1;
    // The old strings are freed while ambiguousCount still holds their number; setting it to 25
    // first would run past the array.
    for (int i = 0; i < p.ambiguousCount; ++i) std::free(p.ambiguous[i]);
    std::free(p.ambiguous);
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("s" + std::to_string(i));
    many[0] = "ABCDEFGHIJKLMNOP";           // longer than eight characters
    many[1] = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // nine é
    p.ambiguous = dupAll(alloc, many);
    p.ambiguousCount = 25;
    std::free(p.simFile);
    p.simFile = dup(alloc, std::string(2000, 'x'));
  };
  std::strcpy(layer.textSimFile, "old.sim");
  EXPECT_EQ(run(), 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(layer.textSizes[i], i + 1);
  // A row of 33 bytes holds eight characters of up to four bytes and the terminator. The limit
  // counts characters, not bytes: nine two-byte letters are cut to eight, which is 16 bytes.
  char(*table)[33] = textLists()->ambiguousTable;
  EXPECT_STREQ(table[0], "ABCDEFGH");
  EXPECT_STREQ(table[1], "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_STREQ(table[19], "s19");
  // A file name too long for the record is not cut; the earlier name stays.
  EXPECT_STREQ(layer.textSimFile, "old.sim");
}

TEST_F(Settings, AmbiguousStringsGoRoundAndEightCharactersReachRecognition) {
  ASSERT_EQ(addAmbiguousChar("0O"), 0);
  ASSERT_EQ(addAmbiguousChar("ABCDEFGHIJ"), 0);
  // Adding a string again succeeds but leaves a single entry, as the list seen by the sheet shows.
  ASSERT_EQ(addAmbiguousChar("0O"), 0);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(seen.ambiguous, (std::vector<std::string>{"0O", "ABCDEFGH"}));
  char** narrow = buildNarrowAmbiguous(textLists());
  ASSERT_NE(narrow, nullptr);
  EXPECT_STREQ(narrow[0], "0O");
  EXPECT_STREQ(narrow[1], "ABCDEFGH");
  // An empty string ends the narrow list.
  EXPECT_STREQ(narrow[2], "");
  freeNarrowAmbiguous(narrow);
}

TEST_F(Settings, FontListMergesWhatTheSheetKeepsAddsAndRemoves) {
  // Empty files are enough here, but they must exist: adding none.icr, which is not there, returns
  // 1.
  for (const char* n : {"a.icr", "b.icr"}) writeBytes(dir / n, {});
  ASSERT_EQ(addIcrFontFile((dir / "a.icr").c_str()), 0);
  ASSERT_EQ(addIcrFontFile((dir / "b.icr").c_str()), 0);
  ASSERT_EQ(addIcrFontFile((dir / "a.icr").c_str()), 0);
  EXPECT_EQ(addIcrFontFile((dir / "none.icr").c_str()), 1);
  std::string added = (dir / "new.icr").string();
  sheetEdits = [&](TextConfigParams& p, textConfigAllocFunc alloc) {
    // Drop b, keep a, add new.icr as the training font and ask to save it.
    std::free(p.icrFiles[1]);
    p.icrFiles[1] = dup(alloc, added);
    // The index refers to the list as handed back, where new.icr has taken the place of b.
    p.icrTrainIndex = 1;
    p.icrSave = 1;
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(seen.icrFiles.size(), 2u);
  EXPECT_EQ(seen.in.icrTrainIndex, -1);
  EXPECT_EQ(textLists()->configuredFontList, nullptr);
  auto paths = fontPaths();
  ASSERT_EQ(paths.size(), 3u);
  IcrFontNode* a = textLists()->fontList;
  IcrFontNode* b = a->next;
  IcrFontNode* n = b->next;
  EXPECT_EQ(a->flags, ICRF_OPEN);
  // A font the sheet drops is only marked for closing; its node stays in the list until
  // pruneFontList runs.
  EXPECT_EQ(b->flags, ICRF_OPEN | ICRF_CLOSE);
  // No ICRF_SAVE yet, although the sheet asked to save: new.icr only became the training font in
  // this same run. Its file is created empty.
  EXPECT_EQ(n->flags, ICRF_OPEN | ICRF_TRAIN);
  EXPECT_TRUE(fs::exists(added));
  EXPECT_EQ(fs::file_size(added), 0u);
  // The training font is saved when the sheet asks next time.
  sheetEdits = [](TextConfigParams& p, textConfigAllocFunc) { p.icrSave = 1; };
  EXPECT_EQ(run(), 1);
  // The node of b still counts although it is marked for closing, so the training font is at 2 and
  // not at 1.
  EXPECT_EQ(seen.in.icrTrainIndex, 2);
  EXPECT_TRUE(n->flags & ICRF_SAVE);
  std::vector<std::string> reported;
  // The callback captures nothing, so it reaches the local vector through this static pointer.
  static std::vector<std::string>* sink;
  sink = &reported;
  b->flags |= ICRF_BAD_HEADER;
  pruneFontList(&textLists()->fontList, [](const IcrFontNode* node) { sink->push_back(node->path); });
  EXPECT_EQ(reported, std::vector<std::string>{(dir / "b.icr").string()});
  EXPECT_EQ(fontPaths().size(), 2u);
}

TEST_F(Settings, OverlongFontPathIsLeftOutRatherThanCut) {
  std::string longPath = (dir / std::string(300, 'f')).string();
  sheetEdits = [&](TextConfigParams& p, textConfigAllocFunc alloc) {
    // The list was empty, so there is only the array to free and no strings.
    std::free(p.icrFiles);
    p.icrFiles = dupAll(alloc, {longPath});
    p.icrCount = 1;
  };
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(fontPaths().empty());
}

TEST_F(Settings, OrientationsGoRoundAndAnEmptyListOffersZero) {
  // The array is indexed by degrees. 270 is set before 90, yet the built array comes out in rising
  // order.
  sheetEdits = [](TextConfigParams& p, textConfigAllocFunc) {
    p.orientations[0] = 0;
    p.orientations[270] = 1;
    p.orientations[90] = 1;
  };
  EXPECT_EQ(run(), 1);
  // The value offered before the edit cleared it: with no orientations listed, 0 degrees is
  // switched on.
  EXPECT_EQ(seen.in.orientations[0], 1);
  EXPECT_EQ(seen.in.firstOrientation, 0);
  int16_t* array = nullptr;
  int32_t count = 0;
  ASSERT_EQ(buildOrientationArray(textLists()->orientationList, &array, &count), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(array[0], 90);
  EXPECT_EQ(array[1], 270);
  std::free(array);
  sheetEdits = [](TextConfigParams& p, textConfigAllocFunc) { std::memset(p.orientations, 0, 360); };
  EXPECT_EQ(run(), 1);
  // The first orientation now comes from the list the previous run stored, 90 and 270.
  EXPECT_EQ(seen.in.firstOrientation, 90);
  EXPECT_EQ(textLists()->orientationList, nullptr);
  sheetEdits = nullptr;
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(seen.in.orientations[0], 1);
}

// The sheet releases the strings it is given and the list takes over the ones handed back, so a
// pointer into the dictionary list must not be kept across a run.
TEST_F(Settings, DictionariesChangeOwnerAtEachRun) {
  ASSERT_EQ(addDictionaryFile("one.dct"), 0);
  ASSERT_EQ(addDictionaryFile("two.dct"), 0);
  sheetEdits = [](TextConfigParams& p, textConfigAllocFunc) {
    p.dictSave = 1;
    p.dictTrainIndex = 1;
    p.saveRaster = 0;
  };
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(seen.dictFiles, (std::vector<std::string>{"one.dct", "two.dct"}));
  EXPECT_EQ(lastDictSave, 1);
  EXPECT_EQ(textLists()->dictTrainIndex, 1);
  EXPECT_EQ(textLists()->dictionaryCount, 2);
  // The list stores the opposite of the sheet's choice: saveRaster 0 becomes a delete flag of 1.
  EXPECT_EQ(textLists()->deleteRasterFlag, 1);
}

// The settings sheet out of memory: it releases what it was given and hands
// back nothing. The layer and every list stay as they were.
int sheetOutOfMemory(TextConfigParams* p, promptTextFunc, textConfigAllocFunc, textConfigFreeFunc release) {
  // Called only for the release; the copied strings are thrown away.
  take(p->icrFiles, p->icrCount, release);
  take(p->ambiguous, p->ambiguousCount, release);
  take(p->dictFiles, p->dictCount, release);
  release(p->textSizes);
  release(p->simFile);
  p->icrFiles = p->ambiguous = p->dictFiles = nullptr;
  p->textSizes = nullptr;
  p->simFile = nullptr;
  p->icrCount = p->ambiguousCount = p->dictCount = p->textSizeCount = 0;
  // Values that would show up in the layer if the caller copied the record back despite the result
  // 0.
  p->minCharSize = p->maxCharSize = 99;
  return 0;
}

TEST_F(Settings, ASheetOutOfMemoryLeavesTheSettingsAndListsAsTheyWere) {
  ASSERT_EQ(addDictionaryFile("one.dct"), 0);
  writeBytes(dir / "a.icr", {});
  ASSERT_EQ(addIcrFontFile((dir / "a.icr").c_str()), 0);
  ASSERT_EQ(run(), 1);
  const std::vector<std::string> fonts = fontPaths();
  ASSERT_EQ(fonts.size(), 1u);
  int32_t dictSave = -1;
  EXPECT_EQ(editTextSettings(&layer, textLists(), sheetOutOfMemory, nullptr, &dictSave), 0);
  EXPECT_EQ(fontPaths(), fonts);
  // In an accepted run a font missing from the returned list is marked for closing; after a result
  // of 0 the empty list must not count as a removal.
  EXPECT_EQ(textLists()->fontList->flags & ICRF_CLOSE, 0);
  ASSERT_EQ(textLists()->dictionaryCount, 1);
  EXPECT_STREQ(textLists()->dictionaryList[0], "one.dct");
  EXPECT_DOUBLE_EQ(layer.textMinCharSize, 0.04);
  EXPECT_EQ(dictSave, 0);
}

// The answer 1 marks the training font for saving and is the only one of the three to return 1.
// The answer 0 empties the dictionary name in the caller's buffer, and -1 changes nothing.
TEST_F(Settings, AskingToSaveMarksTheTrainingFontOrForgetsTheDictionary) {
  IcrFontNode* list = nullptr;
  appendFontNode(&list, "plain.icr", ICRF_OPEN);
  IcrFontNode* trained = appendFontNode(&list, "train.icr", ICRF_TRAIN);
  char dict[64] = "user.dct";
  EXPECT_EQ(askSaveTrainingData(list, dict, [](const char*) { return 1; }), 1);
  EXPECT_TRUE(trained->flags & ICRF_SAVE);
  // Clears the save mark left by the first answer before the next question.
  trained->flags = ICRF_TRAIN;
  EXPECT_EQ(askSaveTrainingData(list, dict, [](const char*) { return -1; }), 0);
  EXPECT_STREQ(dict, "user.dct");
  EXPECT_EQ(askSaveTrainingData(list, dict, [](const char*) { return 0; }), 0);
  EXPECT_STREQ(dict, "");
  // This list is local to the test, so TearDown does not free it.
  freeFontList(&list);
}

}  // namespace
