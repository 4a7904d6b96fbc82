// Character recognition: normalisation, matching, verification, learning and
// the review of trained glyphs.
#include <climits>
#include <limits>

#include "korvane/rasterror.h"
#include "textrec/tests/charhelpers.h"
#include "textrec/tests/failing_guard.h"
#include "textrec/tests/icrhelpers.h"

using namespace icrtest;

namespace {

// Six columns by seven rows. Extents are measured as last minus first, so the tests below expect 6
// for its height upright and 5 when it is read at 90 degrees.
const std::vector<std::string> ELL = {"#.....", "#.....", "#.....", "#.....", "#.....", "#.....", "######"};
const std::vector<std::string> TEE = {"#######", "...#...", "...#...", "...#...", "...#...", "...#...", "...#..."};

// Each test starts with no recorded dialog calls, no scripted answer, learning off and a single
// template at 0 degrees. Tests that need other angles call icrInit again.
class Recognise : public IcrTest {
 protected:
  void SetUp() override {
    verifyCalls.clear();
    verifyAnswer = nullptr;
    textSetLearnFlag(0);
    const int16_t angles[] = {0};
    ASSERT_EQ(icrInit(angles, 1), 1);
  }
  void TearDown() override {
    // The learn flag lives outside the fixture, so a test that turned it on must not leave it on
    // for the next one.
    textSetLearnFlag(0);
    IcrTest::TearDown();
  }
  // An open font (fileID 1..) holding the glyphs given, first given first.
  icrFont* font(std::vector<icrGlyph*> glyphs, uint32_t trainOn = 0) {
    fs = icrtest::scratch("recognise");
    auto path = fs / "f.icr";
    writeBytes(path, {});
    int32_t id, n, detail;
    EXPECT_EQ(icrOpen(path.c_str(), &id, &n, &detail), 0);
    icrFont* f = findFont(id);
    // pushGlyph adds at the head of the list, so pushing from last to first leaves the first glyph
    // given at the head. The tie between equal references depends on this order.
    for (auto it = glyphs.rbegin(); it != glyphs.rend(); ++it) pushGlyph(f, *it);
    f->trainOn = trainOn;
    return f;
  }
  // The glyph a character normalises to, labelled and sized as a reference.
  static icrGlyph* reference(const TestChar& c, const char* label, int16_t size, int16_t orient = 0) {
    icrGlyph* g = nullptr;
    EXPECT_EQ(normalizeGlyph(&c.node, 0, 1000, &g), GLYPH_MADE);
    // A label of eight characters fills the copy and gets no terminator, so such ids must be read
    // with a length limit.
    std::strncpy(g->id, label, 8);
    g->size = size;
    g->orient = orient;
    return g;
  }
  // Runs the recogniser over all open fonts and current templates with a smallest size of 2 and a
  // largest of 100. The default threshold is 50, and characters at or below the threshold go to
  // verify.
  textCharResult* run(textCharNode* chars, int thresh = 50, textVerifyFunc verify = scriptedVerify,
                      char** ambiguous = nullptr, int numAmbiguous = 0, int wordflag = 0) {
    return recognizeCharacters(chars, icrFontList(), icrTemplateList(), thresh, 2, 100, ambiguous,
                               numAmbiguous, verify, wordflag);
  }
  std::filesystem::path fs;
};

// A side of 31 pixels has extent 30, which is scaled to 15 cells, a step of 0.5. Pixel 0 lies 15
// from the centre and lands at 10 + trunc(-7.5) = 3, pixel 30 at 10 + trunc(7.5) = 17.
TEST_F(Recognise, NormalisedBlockSpansFifteenCellsAroundCellTen) {
  TestChar square = block(31, 31);
  icrGlyph* g = nullptr;
  ASSERT_EQ(normalizeGlyph(&square.node, 0, 100, &g), GLYPH_MADE);
  EXPECT_EQ(g->gsize, 30);
  EXPECT_EQ(std::string(g->id, 1), "?");
  // Cells -7..+7 around 10 hold ink: 3..17.
  for (int c = 0; c < 20; ++c) {
    bool ink = c >= 3 && c <= 17;
    EXPECT_EQ(g->cells[c][10] == 255, ink) << c;
  }
  // Outside the ink, grey falls with the distance.
  EXPECT_GT(g->cells[2][10], g->cells[0][10]);
  EXPECT_GT(g->cells[0][10], 0);
  icrFreeGlyph(g);
}

TEST_F(Recognise, SmallCharactersStampClosedBlocks) {
  // d = 3: step 5, so each pixel covers 6 x 6 cells.
  TestChar dots({"#..#"});
  icrGlyph* g = nullptr;
  ASSERT_EQ(normalizeGlyph(&dots.node, 0, 100, &g), GLYPH_MADE);
  int ink = 0;
  for (auto& col : g->cells)
    for (uint8_t v : col) ink += v == 255;
  // Pixels at cells 10 + trunc((x - 1) * 5): 5 and 20 -> stamps 3..8 and 18..19 (cut).
  EXPECT_EQ(ink, 6 * 6 + 2 * 6);
  icrFreeGlyph(g);
}

TEST_F(Recognise, CharacterBelowTheSmallestSizeIsLeftEmptyWithoutAsking) {
  font({reference(TestChar(ELL), "L", 7)});
  // Two pixels a side give an extent of 1, under the smallest size of 2 that run passes.
  TestChar tiny = block(2, 2);
  textCharResult* r = run(chain({&tiny}));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(labelOf(r), "");
  EXPECT_EQ(r->confidence, 0);
  EXPECT_EQ(r->size, 0);
  EXPECT_TRUE(verifyCalls.empty());
  freeResults(r);
}

TEST_F(Recognise, WithoutFontsLabelsAreEmptyOrQuestionMarks) {
  TestChar ell(ELL);
  // With nothing to match, the confidence is 0, which still counts as at or below a threshold of
  // 0, so the dialog is asked.
  textCharResult* asked = run(chain({&ell}), 0);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(labelOf(asked), "");
  EXPECT_EQ(asked->confidence, 0);
  ASSERT_EQ(verifyCalls.size(), 1u);
  freeResults(asked);
  // First pass: no verify function. Second pass: a verify function, but wordflag set. Both must
  // give a question mark, and the call count checked after the loop shows that wordflag keeps the
  // dialog from being asked.
  for (int wordflag : {0, 1}) {
    textCharResult* r = run(chain({&ell}), 0, wordflag ? scriptedVerify : nullptr, nullptr, 0, wordflag);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(labelOf(r), "?");
    freeResults(r);
  }
  EXPECT_EQ(verifyCalls.size(), 1u);
}

TEST_F(Recognise, SaturatedGlyphsCorrelateFullyWithoutOverflow) {
  // A solid block against a solid reference: every sum of squares is 65025,
  // whose product passes 2^31.
  icrGlyph* solid = new icrGlyph{};
  std::memset(solid->cells, 255, sizeof solid->cells);
  solid->id[0] = '#';
  solid->size = 20;
  solid->gsize = 20;
  icrComputeSumSquares(solid);
  // Every cell is 255, so the stored value is the mean square, 255 * 255 = 65025, not a total over
  // the grid. The product of two such values is 4228250625, more than a signed 32-bit integer
  // holds.
  ASSERT_EQ(solid->sumsqrs, 65025);
  font({solid});
  icrGlyph u = *solid;
  u.gsize = 40;
  textMatch m;
  ASSERT_EQ(matchGlyph(&u, icrFontList(), icrTemplateList(), &m), 1);
  EXPECT_EQ(std::string(m.label, 1), "#");
  EXPECT_EQ(m.confidence, 100);
  // The reference has size 20 at gsize 20, so a glyph of gsize 40 comes out as 20 * 40 / 20 = 40.
  EXPECT_EQ(m.size, 40);
}

// L1 and L2 have identical cells and both reach 100. A later reference must be strictly better to
// replace the best so far, so L1 stays.
TEST_F(Recognise, ExactReferenceWinsAndFirstOfEqualReferencesWins) {
  TestChar ell(ELL), tee(TEE);
  font({reference(tee, "T", 7), reference(ell, "L1", 7), reference(ell, "L2", 7)});
  textCharResult* r = run(chain({&ell, &tee}), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(labelOf(r), "L1");
  EXPECT_EQ(r->confidence, 100);
  EXPECT_EQ(labelOf(r->next), "T");
  EXPECT_TRUE(verifyCalls.empty());
  freeResults(r);
}

TEST_F(Recognise, SizeFollowsTheReferenceInProportion) {
  // Trained at size 10 from a character of 20 pixels; this one is 40.
  TestChar small = block(3, 21), large = block(5, 41);
  icrGlyph* ref = reference(small, "I", 10);
  ASSERT_EQ(ref->gsize, 20);
  font({ref});
  textCharResult* r = recognizeCharacters(&large.node, icrFontList(), icrTemplateList(), 0, 2, 100, nullptr,
                                          0, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(labelOf(r), "I");
  // The extents are 40 here and 20 in the reference, so the size is 10 * 40 / 20 = 20, while
  // height stays the plain pixel extent of 40.
  EXPECT_EQ(r->size, 20);
  EXPECT_EQ(r->height, 40);
  freeResults(r);
}

TEST_F(Recognise, ReferenceOfOneOrientationMatchesOnlyThroughItsTemplate) {
  TestChar ell(ELL);
  font({reference(ell, "L", 7, 90)});
  icrGlyph* u = reference(ell, "?", 0);
  textMatch none;
  // A return of 1 means that matching ran, not that something was found. A miss shows as an empty
  // label and confidence 0.
  ASSERT_EQ(matchGlyph(u, icrFontList(), icrTemplateList(), &none), 1);
  icrFreeGlyph(u);
  EXPECT_EQ(none.label[0], 0);
  EXPECT_EQ(none.confidence, 0);
  // With a template for 90 degrees present, the reference marked 90 is compared as it stands,
  // without being turned, so the same cells match at 100.
  const int16_t angles[] = {0, 90};
  ASSERT_EQ(icrInit(angles, 2), 1);
  textCharResult* r = run(chain({&ell}), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(labelOf(r), "L");
  EXPECT_EQ(r->orientation, 90);
  EXPECT_EQ(r->confidence, 100);
  // At 90 degrees the height runs across the columns.
  EXPECT_EQ(r->height, 5);
  freeResults(r);
}

TEST_F(Recognise, TurnedCharacterIsFoundThroughTheTemplateOfItsAngle) {
  TestChar ell(ELL);
  // ELL turned a quarter: each (x, y) of the upright L at (6 - y, x).
  std::vector<std::string> turned(7, std::string(7, '.'));
  for (size_t y = 0; y < ELL.size(); ++y)
    for (size_t x = 0; x < ELL[y].size(); ++x)
      if (ELL[y][x] == '#') turned[x][6 - y] = '#';
  TestChar quarter(turned);
  font({reference(ell, "L", 7)});
  // There is no template for 0 degrees, so the upright reference can only match through a turned
  // one. The test accepts either quarter turn and a confidence from 80 up.
  const int16_t angles[] = {90, 270};
  ASSERT_EQ(icrInit(angles, 2), 1);
  textCharResult* r = run(chain({&quarter}), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(labelOf(r), "L");
  EXPECT_GE(r->confidence, 80);
  EXPECT_TRUE(r->orientation == 90 || r->orientation == 270);
  freeResults(r);
}

// A character is put to the dialog when its confidence is at or below the threshold, or when its
// label is in the ambiguous list.
TEST_F(Recognise, ThresholdAndAmbiguousLabelsDecideWhatIsAsked) {
  TestChar ell(ELL), tee(TEE);
  font({reference(ell, "ABCDEFGH", 7), reference(tee, "T", 7)});
  // Both at confidence 100: asked at threshold 100, not at 99.
  freeResults(run(chain({&ell, &tee}), 100));
  EXPECT_EQ(verifyCalls.size(), 2u);
  EXPECT_EQ(verifyCalls[0].confidence, 100);
  verifyCalls.clear();
  freeResults(run(chain({&ell, &tee}), 99));
  EXPECT_TRUE(verifyCalls.empty());
  // An eight-character ambiguous string is asked about; the list ends at its
  // first empty entry.
  char a0[] = "ABCDEFGH", a1[] = "", a2[] = "T";
  char* ambiguous[] = {a0, a1, a2};
  // T is in the array, and the count given is 3, but the empty second entry hides it, so only the
  // first character is asked about.
  freeResults(run(chain({&ell, &tee}), 99, scriptedVerify, ambiguous, 3));
  ASSERT_EQ(verifyCalls.size(), 1u);
  EXPECT_EQ(verifyCalls[0].label, "ABCDEFGH");
  EXPECT_EQ(verifyCalls[0].mode, 3);
}

// The answer -1 outranks the train flag set beside it: the font keeps its single glyph although
// learning is on and the font is open for it. Mode 1 is what the dialog receives when both
// conditions hold; otherwise the tests here see mode 3.
TEST_F(Recognise, IgnoredCharacterHasEmptyLabelAndSizeZeroAndIsNotLearned) {
  TestChar ell(ELL);
  icrFont* f = font({reference(ell, "L", 7)}, 1);
  textSetLearnFlag(1);
  verifyAnswer = [](std::string&, double&, double&, int& train) {
    train = 1;
    return -1;
  };
  textCharResult* r = run(chain({&ell}), 100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(verifyCalls.at(0).mode, 1);
  EXPECT_EQ(labelOf(r), "");
  EXPECT_EQ(r->size, 0);
  EXPECT_EQ(r->height, 0);
  EXPECT_EQ(glyphsOf(f).size(), 1u);
  freeResults(r);
}

// An answer of 0 abandons the whole run, not just the one character, and the caller gets a null
// list.
TEST_F(Recognise, CancelGivesNoResults) {
  TestChar ell(ELL);
  verifyAnswer = [](std::string&, double&, double&, int&) { return 0; };
  EXPECT_EQ(run(chain({&ell}), 100), nullptr);
}

TEST_F(Recognise, ConfirmedCharacterBecomesAReferenceOfTheLearningFont) {
  TestChar ell(ELL);
  // Two fonts are open and only the second has trainOn set, so the new glyph must go there and not
  // simply to any open font.
  font({}, 0);
  icrFont* learner = font({}, 1);
  textSetLearnFlag(1);
  verifyAnswer = [](std::string& label, double& size, double&, int& train) {
    label = "L";
    size = 12;
    train = 1;
    return 1;
  };
  textCharResult* r = run(chain({&ell}), 100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(labelOf(r), "L");
  EXPECT_EQ(r->size, 12);
  EXPECT_EQ(r->height, 12);
  auto learned = glyphsOf(learner);
  ASSERT_EQ(learned.size(), 1u);
  EXPECT_EQ(std::string(learned[0]->id), "L");
  EXPECT_EQ(learned[0]->size, 12);
  // The typed size 12 is stored beside the measured extent, 7 rows giving 6. Later matches scale
  // by this pair.
  EXPECT_EQ(learned[0]->gsize, 6);
  EXPECT_EQ(learned[0]->orient, 0);
  freeResults(r);
  // The next L is recognised from it.
  verifyCalls.clear();
  r = run(chain({&ell}), 50);
  EXPECT_EQ(labelOf(r), "L");
  EXPECT_EQ(r->confidence, 100);
  freeResults(r);
}

TEST_F(Recognise, TrainAnswerWithoutALearningFontLosesNothing) {
  // No font learns: the dialog still answers "train" and the glyph is freed.
  TestChar ell(ELL), tee(TEE);
  icrFont* f = font({}, 0);
  textSetLearnFlag(1);
  verifyAnswer = [](std::string& label, double&, double&, int& train) {
    label = "X";
    train = 1;
    return 1;
  };
  textCharResult* r = run(chain({&ell, &tee}), 100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(verifyCalls.at(0).mode, 3);
  EXPECT_EQ(labelOf(r), "X");
  EXPECT_EQ(f->glyphs, nullptr);
  freeResults(r);
  icrGlyph* g = reference(ell, "?", 1);
  // The glyph is handed over even when no font takes it: the call returns 0 and the test does not
  // free g afterwards.
  EXPECT_EQ(learnGlyph(icrFontList(), g, "L", 5, 0), 0);
}

TEST_F(Recognise, ChangedOrientationRecomputesTheHeight) {
  TestChar wide = block(9, 3);
  font({reference(wide, "-", 3)});
  verifyAnswer = [](std::string&, double& size, double& orientation, int&) {
    // The dialog is offered the measured height, 2 for three rows, and not the size 3 the
    // reference was trained at.
    EXPECT_EQ(size, 2);  // last row - first row
    orientation = 90;
    return 1;
  };
  textCharResult* r = run(chain({&wide}), 100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->orientation, 90);
  // At 90 degrees the height is taken across the nine columns, 8 - 0 = 8.
  EXPECT_EQ(r->height, 8);
  freeResults(r);
}

// Numbers typed in the dialog beyond what a record holds are held to its
// range (a plain conversion of 1e300 to int is undefined).
TEST_F(Recognise, DialogNumbersBeyondTheRecordsAreHeldToTheirRange) {
  TestChar wide = block(9, 3);
  font({reference(wide, "-", 3)});
  verifyAnswer = [](std::string&, double& size, double& orientation, int&) {
    size = -1e300;
    orientation = 1e300;
    return 1;
  };
  textCharResult* r = run(chain({&wide}), 100);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->orientation, 32767);
  EXPECT_EQ(r->size, -32768);
  freeResults(r);
}

// Fails allocation 0, then 1, and so on, until a run finishes without reaching the chosen one.
// Each failed run must return null with error 18 or 19, and the same character list is used again
// for the next run. Threshold 100 sends even the perfect L to the dialog, so the learning path is
// covered too.
TEST_F(Recognise, FailsCleanlyWhenEachAllocationFails) {
  TestChar ell(ELL), tee(TEE);
  font({reference(ell, "L", 7)}, 1);
  textSetLearnFlag(1);
  textCharNode* list = chain({&ell, &tee});
  // Answers "train" without allocating, so every allocation counted is the recogniser's.
  textVerifyFunc train = [](int, char*, int, double*, double*, int, ocrDrawFunc, ocrDrawFunc, int* t) {
    *t = 1;
    return 1;
  };
  for (long n = 0;; ++n) {
    failAllocation(n);
    textCharResult* r = run(list, 100, train);
    // Read before the failure is switched off, and switched off before the checks, which may
    // allocate themselves.
    bool reached = allocationFailed();
    failAllocation(-1);
    if (!reached) {
      ASSERT_NE(r, nullptr);
      freeResults(r);
      break;
    }
    EXPECT_EQ(r, nullptr) << n;
    EXPECT_TRUE(rastLastError == 18 || rastLastError == 19) << n;
  }
}

class Review : public Recognise {};

// The empty second entry ends the search list, so B is not offered even though the count is 3.
// Passing zero orientations means no filter by angle, so both A glyphs are offered, the upright
// one first. Deleting the first must not stop the walk from reaching the second.
TEST_F(Review, FiltersRenamesAndDeletes) {
  TestChar ell(ELL), tee(TEE);
  icrFont* f = font({reference(ell, "A", 7), reference(tee, "B", 7), reference(ell, "A", 9, 90)}, 1);
  char a[] = "A", empty[] = "", b[] = "B";
  char* search[] = {a, empty, b};
  int answer = 0;
  verifyAnswer = [&](std::string& label, double& size, double& orientation, int&) {
    if (answer++ == 0) return -1;  // delete the first A
    label = "R";
    size = 11.7;
    orientation = 180.9;
    return 1;
  };
  EXPECT_EQ(reviewFontGlyphs(f, 0, nullptr, 3, search, scriptedVerify), 1);
  ASSERT_EQ(verifyCalls.size(), 2u);
  EXPECT_EQ(verifyCalls[0].mode, 3);
  EXPECT_EQ(verifyCalls[0].confidence, 100);
  EXPECT_EQ(verifyCalls[1].size, 9);
  EXPECT_EQ(verifyCalls[1].orientation, 90);
  auto left = glyphsOf(f);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(std::string(left[0]->id, 1), "B");
  EXPECT_EQ(std::string(left[1]->id, 1), "R");
  // Fractions are cut off, not rounded: 11.7 becomes 11 and 180.9 becomes 180.
  EXPECT_EQ(left[1]->size, 11);
  EXPECT_EQ(left[1]->orient, 180);
  EXPECT_EQ(textPanel()->referenceGlyph, nullptr);
}

TEST_F(Review, DialogNumbersBeyondTheGlyphAreHeldToItsRange) {
  TestChar ell(ELL);
  icrFont* f = font({reference(ell, "A", 7)});
  verifyAnswer = [](std::string&, double& size, double& orientation, int&) {
    // NaN compares false with both ends of a range, so limiting by comparison alone would let it
    // through to the conversion. It must come out as 0.
    size = std::numeric_limits<double>::quiet_NaN();
    orientation = -1e300;
    return 1;
  };
  EXPECT_EQ(reviewFontGlyphs(f, 0, nullptr, 0, nullptr, scriptedVerify), 1);
  auto left = glyphsOf(f);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->size, 0);
  EXPECT_EQ(left[0]->orient, -32768);
}

TEST_F(Review, OrientationFilterAndCancel) {
  TestChar ell(ELL);
  icrFont* f = font({reference(ell, "A", 7), reference(ell, "B", 7, 90), reference(ell, "C", 7, 90)});
  const int16_t ninety = 90;
  verifyAnswer = [](std::string&, double&, double&, int&) { return 0; };
  EXPECT_EQ(reviewFontGlyphs(f, 1, &ninety, 0, nullptr, scriptedVerify), 0);
  // A is passed over by the angle filter, and cancelling at B ends the review before C is offered,
  // so there is exactly one call.
  ASSERT_EQ(verifyCalls.size(), 1u);
  EXPECT_EQ(verifyCalls[0].label, "B");
  // Without a verify function there is nobody to ask, and the review reports 0, as it does after a
  // cancel.
  EXPECT_EQ(reviewFontGlyphs(f, 0, nullptr, 0, nullptr, nullptr), 0);
}

}  // namespace
