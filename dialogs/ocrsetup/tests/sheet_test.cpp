// The library's call in a scripted session, with an allocator that keeps
// count of the caller's blocks: every block handed in is released once and
// every block handed back is new and the caller's, whether the sheet ends
// with OK, Cancel or the end of the script, and when the allocator fails
// at each of its calls in turn; what OK takes from the pages; the sizes put
// in order; the warnings on word mode; the caller's texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/ocrsetup/ocrsetup.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "host/ui/boxes.h"
#include "tests/support/failing_new.h"

namespace fs = std::filesystem;

namespace {

// The caller's heap: every live block, each request, a call made to fail.
// Its records have their room taken beforehand, so keeping them never
// allocates (the library's own allocations are failed in one test).
struct Heap {
  Heap() {
    live.reserve(256);
    requests.reserve(256);
  }
  std::vector<void *> live;
  std::vector<std::pair<std::size_t, std::size_t>> requests;
  int calls = 0;
  int failAt = 0; // 0 fails none
  int badReleases = 0;
};
Heap *heap = nullptr;

void *heapAlloc(std::size_t count, std::size_t size) {
  ++heap->calls;
  if (heap->requests.size() < heap->requests.capacity()) heap->requests.emplace_back(count, size);
  if (heap->calls == heap->failAt || heap->live.size() == heap->live.capacity()) return nullptr;
  void *block = std::calloc(count ? count : 1, size ? size : 1);
  heap->live.push_back(block);
  return block;
}

bool isLive(const Heap &h, void *block) { return std::find(h.live.begin(), h.live.end(), block) != h.live.end(); }

void heapFree(void *block) {
  if (block == nullptr || !isLive(*heap, block)) {
    ++heap->badReleases;
    return;
  }
  heap->live.erase(std::find(heap->live.begin(), heap->live.end(), block));
  std::free(block);
}

// A record whose arrays and strings come from the heap; whatever it holds
// at the end is released.
struct Record {
  TextConfigParams p{};
  Heap h;
  std::vector<void *> given;

  Record() { heap = &h; }
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;
  ~Record() {
    release();
    heap = nullptr;
  }

  char *str(const char *text) {
    if (text == nullptr) return nullptr;
    auto *s = static_cast<char *>(heapAlloc(std::strlen(text) + 1, 1));
    std::strcpy(s, text);
    given.push_back(s);
    return s;
  }
  void strings(char **&array, int32_t &count, std::vector<const char *> list) {
    array = static_cast<char **>(heapAlloc(list.size(), sizeof(char *)));
    given.push_back(array);
    for (const char *s : list) array[count++] = str(s);
  }
  void release() {
    for (char **a : {p.icrFiles, p.dictFiles, p.ambiguous}) {
      const int32_t n = a == p.icrFiles ? p.icrCount : a == p.dictFiles ? p.dictCount : p.ambiguousCount;
      for (int32_t i = 0; a && i < n; ++i)
        if (a[i]) heapFree(a[i]);
      if (a) heapFree(a);
    }
    if (p.simFile) heapFree(p.simFile);
    if (p.textSizes) heapFree(p.textSizes);
    p.icrFiles = p.dictFiles = p.ambiguous = nullptr;
    p.simFile = nullptr;
    p.textSizes = nullptr;
  }

  // A record of every kind of field, with a null path among the files.
  void fill() {
    p.minCharSize = 2;
    p.maxCharSize = 10;
    p.spaceSize = 1.5;
    p.maxSpaces = 3;
    p.alignOffset = 12.5;
    p.autoConvertThreshold = 70;
    p.touchFlag = 1;
    strings(p.icrFiles, p.icrCount, {"/x/a.icr", nullptr, "/x/b.icr"});
    p.icrSave = 1;
    p.icrTrainIndex = 2;
    p.verifyThreshold = 80;
    p.forceFitThreshold = 20;
    strings(p.dictFiles, p.dictCount, {"/d/one.dct"});
    p.simFile = str("/d/s.sim");
    p.dictSave = 1;
    p.dictTrainIndex = 0;
    p.orientations[0] = p.orientations[90] = 1;
    p.firstOrientation = 0;
    strings(p.ambiguous, p.ambiguousCount, {"0O", "1l"});
    p.textSizes = static_cast<double *>(heapAlloc(2, sizeof(double)));
    given.push_back(p.textSizes);
    p.textSizes[0] = 2.5;
    p.textSizes[1] = 3.123456789;
    p.textSizeCount = 2;
    p.convertMethod = 1;
    p.saveRaster = 1;
  }

  bool anyGivenLive() const {
    for (void *b : given)
      if (isLive(h, b)) return true;
    return false;
  }
  std::vector<std::string> list(char **a, int32_t n) const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.emplace_back(a[i] ? a[i] : "(null)");
    return out;
  }
};

// A session whose dialogs answer from the lines given.
struct Scripted {
  explicit Scripted(const std::string &lines)
      : script(lines, "t.scr"), session(script, [this](std::string_view t) { out.append(t); }) {}
  std::string out;
  host::ScriptSource script;
  host::Session session;
  std::vector<std::string> captions() {
    std::vector<std::string> c;
    for (const auto &b : session.boxes().messageBoxes()) c.push_back(b.caption);
    return c;
  }
};

fs::path scratch() {
  const char *root = std::getenv("KORVANE_TEST_TMP");
  const fs::path dir = fs::path(root ? root : testing::TempDir()) / "ocrsetup_sheet" /
                       testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// However the sheet ends without OK, the record comes back as it came in,
// save requests cleared, the null path empty, every block new.
TEST(Sheet, EndedWithoutOkGivesBackWhatCameInInNewBlocks) {
  for (const char *script : {"!ocrsetup cancel\n", "", "!msgbox ok\n", "!ocrsetup page 4\n!other\n"}) {
    Record r;
    r.fill();
    Scripted s(script);
    ASSERT_EQ(do_textconfigC(&r.p, nullptr, heapAlloc, heapFree), 1) << script;
    EXPECT_FALSE(r.anyGivenLive()) << script;
    EXPECT_EQ(r.h.badReleases, 0);
    EXPECT_EQ(r.p.minCharSize, 2);
    EXPECT_EQ(r.p.maxCharSize, 10);
    EXPECT_EQ(r.p.spaceSize, 1.5);
    EXPECT_EQ(r.p.maxSpaces, 3);
    EXPECT_EQ(r.p.alignOffset, 12.5);
    EXPECT_EQ(r.p.autoConvertThreshold, 70);
    EXPECT_EQ(r.p.touchFlag, 1);
    EXPECT_EQ(r.list(r.p.icrFiles, r.p.icrCount), (std::vector<std::string>{"/x/a.icr", "", "/x/b.icr"}));
    EXPECT_EQ(r.p.icrSave, 0);
    EXPECT_EQ(r.p.icrTrainIndex, 2);
    EXPECT_EQ(r.p.verifyThreshold, 80);
    EXPECT_EQ(r.p.forceFitThreshold, 20);
    EXPECT_EQ(r.list(r.p.dictFiles, r.p.dictCount), std::vector<std::string>{"/d/one.dct"});
    EXPECT_STREQ(r.p.simFile, "/d/s.sim");
    EXPECT_EQ(r.p.dictSave, 0);
    EXPECT_EQ(r.p.dictTrainIndex, 0);
    EXPECT_EQ(r.p.orientations[0] + r.p.orientations[90], 2);
    EXPECT_EQ(r.list(r.p.ambiguous, r.p.ambiguousCount), (std::vector<std::string>{"0O", "1l"}));
    ASSERT_EQ(r.p.textSizeCount, 2);
    EXPECT_EQ(r.p.textSizes[1], 3.123456789);
    EXPECT_EQ(r.p.convertMethod, 1);
    EXPECT_EQ(r.p.saveRaster, 1);
    EXPECT_TRUE(s.session.boxes().messageBoxes().empty());
  }
}

TEST(Sheet, TheSizesComeBackInOrderAfterOkAndCancel) {
  for (const char *script : {"!ocrsetup ok\n", "!ocrsetup cancel\n"}) {
    Record r;
    r.fill();
    r.p.minCharSize = 10;
    r.p.maxCharSize = 2;
    Scripted s(script);
    do_textconfigC(&r.p, nullptr, heapAlloc, heapFree);
    EXPECT_EQ(r.p.minCharSize, 2) << script;
    EXPECT_EQ(r.p.maxCharSize, 10) << script;
  }
}

TEST(Sheet, OkCutsTheRasterInputNumbersToSixDecimalsButNotTheTextSizes) {
  Record r;
  r.fill();
  r.p.minCharSize = 1.23456789;
  r.p.alignOffset = 0.0000004;
  Scripted s("!ocrsetup ok\n");
  do_textconfigC(&r.p, nullptr, heapAlloc, heapFree);
  EXPECT_EQ(r.p.minCharSize, 1.234568);
  EXPECT_EQ(r.p.alignOffset, 0);
  EXPECT_EQ(r.p.textSizes[1], 3.123456789);
  EXPECT_EQ(r.p.icrSave, 0);
  EXPECT_EQ(r.p.icrTrainIndex, 2);
  EXPECT_EQ(r.list(r.p.icrFiles, r.p.icrCount), (std::vector<std::string>{"/x/a.icr", "", "/x/b.icr"}));
  EXPECT_EQ(r.list(r.p.dictFiles, r.p.dictCount), std::vector<std::string>{"/d/one.dct"});
  EXPECT_STREQ(r.p.simFile, "/d/s.sim");
}

TEST(Sheet, EmptyListsComeBackAsArraysOfNoEntries) {
  Record r;
  Scripted s("!ocrsetup cancel\n");
  do_textconfigC(&r.p, nullptr, heapAlloc, heapFree);
  EXPECT_EQ(r.h.requests, (std::vector<std::pair<std::size_t, std::size_t>>{
                              {0, sizeof(char *)}, {0, sizeof(char *)}, {1, 1}, {0, sizeof(char *)}, {0, 8}}));
  EXPECT_NE(r.p.icrFiles, nullptr);
  EXPECT_EQ(r.p.icrCount, 0);
  EXPECT_NE(r.p.textSizes, nullptr);
  EXPECT_STREQ(r.p.simFile, "");
}

// The settings the user changes on each page come back after OK only.
TEST(Sheet, OkTakesWhatThePagesShow) {
  const fs::path dir = scratch();
  const std::string fresh = (dir / "new.dct").string();
  const std::string script = "!ocrsetup type 1000 \"3.5\"\n"
                             "!ocrsetup type 1003 7x\n"
                             "!ocrsetup type 1004 abc\n"
                             "!ocrsetup page 2\n"
                             "!ocrsetup type 1000 55\n"
                             "!ocrsetup select 1013 0\n"
                             "!ocrsetup click 1023\n"
                             "!ocrsetup click 1016\n"
                             "!ocrsetup page 3\n"
                             "!ocrsetup slide 1014 33\n"
                             "!ocrsetup click 1019\n"
                             "!file \"" + fresh + "\"\n"
                             "!msgbox yes\n"
                             "!ocrsetup click 1025\n"
                             "!ocrsetup page 4\n"
                             "!ocrsetup type 1000 45\n"
                             "!ocrsetup click 1005\n"
                             "!ocrsetup select 1014 0\n"
                             "!ocrsetup click 1009\n"
                             "!ocrsetup type 1002 \"rn m\"\n"
                             "!ocrsetup enter 1002\n"
                             "!ocrsetup click 1016\n"
                             "!ocrsetup click 1017\n"
                             "!msgbox ok\n"
                             "!ocrsetup ok\n";
  for (bool ok : {true, false}) {
    Record r;
    r.fill();
    Scripted s(ok ? script : script.substr(0, script.size() - 3) + "cancel\n");
    ASSERT_EQ(do_textconfigC(&r.p, nullptr, heapAlloc, heapFree), 1);
    if (!ok) {
      EXPECT_EQ(r.p.minCharSize, 2);
      EXPECT_EQ(r.p.autoConvertThreshold, 70);
      EXPECT_EQ(r.p.icrCount, 3);
      EXPECT_EQ(r.p.convertMethod, 1);
      continue;
    }
    EXPECT_EQ(r.p.minCharSize, 3.5);
    EXPECT_EQ(r.p.maxSpaces, 7);
    EXPECT_EQ(r.p.alignOffset, 12.5);
    EXPECT_EQ(r.p.autoConvertThreshold, 55);
    EXPECT_EQ(r.list(r.p.icrFiles, r.p.icrCount), (std::vector<std::string>{"", "/x/b.icr"}));
    EXPECT_EQ(r.p.icrTrainIndex, 1);
    EXPECT_EQ(r.p.touchFlag, 0);
    EXPECT_EQ(r.p.forceFitThreshold, 33);
    EXPECT_EQ(r.list(r.p.dictFiles, r.p.dictCount), (std::vector<std::string>{"/d/one.dct", fresh}));
    EXPECT_EQ(r.p.dictTrainIndex, 1);
    EXPECT_EQ(r.p.dictSave, 0);
    EXPECT_STREQ(r.p.simFile, "");
    for (int d = 0; d < 360; ++d) EXPECT_EQ(r.p.orientations[d], d == 0 || d == 45 || d == 90 ? 1 : 0) << d;
    EXPECT_EQ(r.p.firstOrientation, 0);
    ASSERT_EQ(r.p.textSizeCount, 1);
    EXPECT_EQ(r.p.textSizes[0], 3.123457);
    EXPECT_EQ(r.list(r.p.ambiguous, r.p.ambiguousCount), (std::vector<std::string>{"0O", "1l", "rn m"}));
    EXPECT_EQ(r.p.saveRaster, 0);
    EXPECT_EQ(r.p.convertMethod, 0);
    // Word mode: three orientations, and no recognition file with content.
    EXPECT_EQ(s.captions(), (std::vector<std::string>{"Change Training Files?", "Multiple Orientations Specified",
                                                      "text config param inconsistency",
                                                      "text config param inconsistency"}));
    EXPECT_FALSE(r.anyGivenLive());
    EXPECT_EQ(r.h.badReleases, 0);
  }
}

// Word mode needs a recognition file with content and cannot train one:
// both said after OK and Cancel alike. A pipe among the files is never read.
TEST(Sheet, WordModeWarningsFollowTheRecordWhicheverWayTheSheetEnds) {
  const fs::path dir = scratch();
  std::ofstream(dir / "empty.icr").close();
  std::ofstream(dir / "full.icr") << "x";
  const std::string pipe = (dir / "pipe.icr").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string empty = (dir / "empty.icr").string(), full = (dir / "full.icr").string();
  struct Case {
    std::vector<const char *> files;
    int train;
    std::vector<std::string> captions;
  } cases[] = {
      {{empty.c_str(), pipe.c_str(), "/missing.icr"}, -1, {"text config param inconsistency"}},
      {{empty.c_str()}, 0, {"text config param inconsistency", "text config param inconsistency"}},
      {{empty.c_str(), full.c_str()}, -1, {}},
      {{full.c_str()}, 0, {"text config param inconsistency"}},
  };
  for (const Case &c : cases)
    for (const char *script : {"!ocrsetup ok\n", "!ocrsetup cancel\n"}) {
      Record r;
      r.strings(r.p.icrFiles, r.p.icrCount, c.files);
      r.p.icrTrainIndex = c.train;
      r.p.convertMethod = 0;
      Scripted s(script);
      do_textconfigC(&r.p, nullptr, heapAlloc, heapFree);
      EXPECT_EQ(s.captions(), c.captions) << script << c.files.size();
      const auto &boxes = s.session.boxes().messageBoxes();
      if (!boxes.empty()) {
        EXPECT_EQ(boxes[0].text, c.train == 0 && c.captions.size() == 1
                                     ? "warning: can't train ICR file in word mode.\n"
                                     : "warning: need non-empty ICR file in word mode.\n");
        EXPECT_EQ(boxes[0].icon, "warning");
      }
    }
}

// Texts by id: the five sheet texts asked right after the record was taken
// over; a message with its caption missing shows the built-in pair.
std::vector<int> *asked = nullptr;
TextConfigParams *watched = nullptr;
bool takenOverWhenAsked = false;
const char *partialTexts(int id) {
  if (asked->empty() && id == 3043) takenOverWhenAsked = watched->icrFiles == nullptr && watched->simFile == nullptr;
  asked->push_back(id);
  if (id == 3068) return "no content";
  if (id == 3070) return "no training";
  // The first caption is missing, the second comes.
  if (id == 3069) return std::count(asked->begin(), asked->end(), 3069) == 1 ? nullptr : "caption";
  return nullptr;
}

TEST(Sheet, TheSheetsTextsAndTheMessageRule) {
  std::vector<int> ids;
  asked = &ids;
  Record r;
  r.fill();
  r.p.convertMethod = 0;
  watched = &r.p;
  Scripted s("!ocrsetup cancel\n");
  do_textconfigC(&r.p, partialTexts, heapAlloc, heapFree);
  ASSERT_GE(ids.size(), 12u);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 12),
            (std::vector<int>{3043, 3017, 3018, 3019, 3020, 3010, 3011, 3012, 3013, 3014, 3015, 3016}));
  EXPECT_TRUE(takenOverWhenAsked);
  const auto &boxes = s.session.boxes().messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "warning: need non-empty ICR file in word mode.\n");
  EXPECT_EQ(boxes[0].caption, "text config param inconsistency");
  EXPECT_EQ(boxes[1].text, "no training\n");
  EXPECT_EQ(boxes[1].caption, "caption");
  asked = nullptr;
}

// The caller's allocator failing at each of its calls in turn: no block
// leaks, none is released twice, and the record holds none.
TEST(Sheet, AnAllocatorFailingAtEachCallLeavesNoBlockAndSaysSo) {
  int calls = 0;
  {
    Record r;
    r.fill();
    const int before = r.h.calls;
    Scripted s("!ocrsetup ok\n");
    ASSERT_EQ(do_textconfigC(&r.p, nullptr, heapAlloc, heapFree), 1);
    calls = r.h.calls - before;
  }
  ASSERT_EQ(calls, 11); // four arrays, six strings, the similarity path
  for (int n = 1; n <= calls; ++n) {
    Record r;
    r.fill();
    r.h.failAt = r.h.calls + n;
    Scripted s(n % 2 ? "!ocrsetup ok\n" : "!ocrsetup cancel\n");
    EXPECT_EQ(do_textconfigC(&r.p, nullptr, heapAlloc, heapFree), 0) << n;
    EXPECT_TRUE(r.h.live.empty()) << n;
    EXPECT_EQ(r.h.badReleases, 0) << n;
    EXPECT_EQ(r.p.icrFiles, nullptr);
    EXPECT_EQ(r.p.simFile, nullptr);
    EXPECT_EQ(r.p.textSizes, nullptr);
    EXPECT_EQ(r.p.icrCount + r.p.dictCount + r.p.ambiguousCount + r.p.textSizeCount, 0);
    EXPECT_EQ(r.p.minCharSize, 2);
    EXPECT_TRUE(s.session.boxes().messageBoxes().empty());
  }
}

// The library's own memory failing at each allocation in turn: the record
// comes back whole (the pages' values or what came in), or untouched when
// the failure came before it was taken over, or without arrays with 0; no
// block of the caller's leaks or is released twice.
TEST(Sheet, ItsOwnMemoryFailingAtEachAllocationLeavesTheRecordWholeOrSaysSo) {
  int whole = 0, untouched = 0, emptied = 0;
  for (long n = 0;; ++n) {
    Record r;
    r.fill();
    char **given = r.p.icrFiles;
    Scripted s("!ocrsetup page 4\n!ocrsetup type 1000 45\n!ocrsetup click 1005\n!ocrsetup ok\n");
    testsupport::allocationsLeft = n;
    const int result = do_textconfigC(&r.p, nullptr, heapAlloc, heapFree);
    const bool failed = testsupport::allocationsLeft.load() == -1;
    testsupport::allocationsLeft = -1;
    EXPECT_EQ(r.h.badReleases, 0) << n;
    if (result == 1) {
      ++whole;
      EXPECT_FALSE(r.anyGivenLive()) << n;
      EXPECT_EQ(r.list(r.p.icrFiles, r.p.icrCount), (std::vector<std::string>{"/x/a.icr", "", "/x/b.icr"})) << n;
      EXPECT_STREQ(r.p.simFile, "/d/s.sim") << n;
      EXPECT_EQ(r.p.textSizeCount, 2) << n;
      EXPECT_EQ(r.p.orientations[0] + r.p.orientations[90], 2) << n;
    } else if (r.p.icrFiles == given) {
      ++untouched;
      EXPECT_EQ(r.h.live.size(), r.given.size()) << n;
      EXPECT_EQ(r.p.icrCount, 3) << n;
    } else {
      ++emptied;
      EXPECT_TRUE(r.h.live.empty()) << n;
      EXPECT_EQ(r.p.icrFiles, nullptr) << n;
      EXPECT_EQ(r.p.icrCount + r.p.textSizeCount, 0) << n;
    }
    r.release();
    EXPECT_TRUE(r.h.live.empty()) << n << " " << result;
    if (!failed) {
      EXPECT_EQ(r.p.orientations[45], 1);
      break;
    }
    ASSERT_LT(n, 100000);
  }
  EXPECT_GT(whole, 1);
  EXPECT_GT(untouched, 0);
}

TEST(Sheet, WithoutASessionTheSheetEndsAsCancelled) {
  Record r;
  r.fill();
  EXPECT_EQ(do_textconfigC(&r.p, nullptr, heapAlloc, heapFree), 1);
  EXPECT_EQ(r.p.icrCount, 3);
  EXPECT_FALSE(r.anyGivenLive());
  EXPECT_EQ(do_textconfigC(nullptr, nullptr, heapAlloc, heapFree), 0);
}

} // namespace
