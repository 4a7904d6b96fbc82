// Recognition through the engine from end to end: a font trained on one
// rendered page by answering each character from the page's own layout, then
// a second page recognised into its lines, with the recognised raster erased
// or kept as the record asks; and the failures that give up cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/tests/engine_support.h"
#include "textrec/recognize.h"
#include "textrec/tests/textpages.h"
#include "textrec/textengine.h"
#include "textrec/textpanel.h"

using namespace enginetest;

namespace {

constexpr int kLeft = 10, kPoint = 32;
constexpr double kAdvance = 0.6020508 * kPoint;

// The page whose characters the verify answer names.
const std::vector<textpages::Lettering>* layout = nullptr;
int verifyCalls = 0;

// Names the character at the panel's centre from its cell on the page and
// asks for it to be learnt.
int answerFromLayout(int, char* label, int, double*, double*, int, ocrDrawFunc, ocrDrawFunc,
                     int* train) {
  ++verifyCalls;
  const textPanelState* p = textPanel();
  for (const auto& l : *layout) {
    if (!(p->centreY < l.y && p->centreY > l.y - kPoint)) continue;
    const size_t column = size_t(std::floor((p->centreX - kLeft) / kAdvance));
    if (column >= l.text.size()) break;
    std::memset(label, 0, 8);
    label[0] = l.text[column];
    *train = 1;
    return 1;
  }
  return -1;
}

struct Received {
  std::vector<std::string> strings;
  std::vector<int16_t> orientations;
  std::vector<int32_t> firsts;
};
Received received;

int32_t collect(int32_t count, char** strings, double*, textPoint*, int16_t orientation,
                int32_t first) {
  for (int32_t i = 0; i < count; ++i) received.strings.push_back(strings[i]);
  received.orientations.push_back(orientation);
  received.firsts.push_back(first);
  return 1;
}

const std::vector<textpages::Lettering> kTraining = {
    {kLeft, 50, "ABCDEFGHIJKLM"}, {kLeft, 110, "NOPQRSTUVWXYZ"}, {kLeft, 170, "23456789"}};
const std::vector<textpages::Lettering> kReading = {
    {kLeft, 50, "WORD SAMPLE 2948"}, {kLeft, 110, "KEEP MOVING BOX"}, {kLeft, 170, "ZEBRA QUARTZ"}};

class Convert : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    textrecInstallEngineHooks();
    received = Received{};
    verifyCalls = 0;
  }
  void TearDown() override {
    icrShutdown();
    EngineTest::TearDown();
  }

  BitmapModel page(const std::vector<textpages::Lettering>& lines) {
    const textpages::Scratch scratch("textrec_convert");
    auto m = textpages::renderPage(scratch, textpages::kMono, kPoint, 560, 200, lines);
    EXPECT_TRUE(m.has_value());
    return m ? *m : BitmapModel(200, 560);
  }

  // Opens an empty font that learns, for the orientations given.
  void openLearningFont(std::vector<int16_t> orientations) {
    std::ofstream(path("font.icr")).close();
    reditICRInit init{orientations.data(), int32_t(orientations.size())};
    ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_INIT, &init), 0);
    std::string name = path("font.icr");
    reditICROpen open{};
    open.fileName = name.data();
    ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_OPEN, &open), 0);
    reditICRTrain train{open.fileID, 1};
    ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_TRAIN, &train), 0);
  }

  // The training page as the current picture, with an empty learning font.
  BitmapModel loadTrainingPage(std::vector<int16_t> orientations) {
    openLearningFont(orientations);
    const BitmapModel training = page(kTraining);
    EXPECT_EQ(create(training.columns, training.rows), 0);
    EXPECT_TRUE(putModel(training));
    return training;
  }

  // Picks all text of the current picture and recognises it.
  int32_t recognise(int32_t threshold, int32_t learn, int32_t erase,
                    textVerifyFunc verify = answerFromLayout) {
    EXPECT_EQ(RasterEdit(REDIT_PICK_SELECT, nullptr), 0);
    EXPECT_EQ(RasterEdit(REDIT_ADD, nullptr), 0);
    reditTextWindow w{{0, 0, 559, 199}, 4, 40};
    EXPECT_EQ(RasterEdit(REDIT_TEXTWINDOW, &w), 0);
    reditTextConvert r{};
    r.char_alignment = 50;
    r.spacesize = 0.8;
    r.recogthresh = threshold;
    r.callback = reinterpret_cast<void*>(collect);
    r.icrflag = learn;
    r.delraster = erase;
    r.maxSpaces = 3;
    r.minCharSize = 4;
    r.maxCharSize = 40;
    r.ptrVerifyFunction = reinterpret_cast<void*>(verify);
    return RasterEdit(REDIT_CONVERT_TEXT, &r);
  }
};

TEST_F(Convert, TrainOnOnePageAndReadAnother) {
  const BitmapModel training = loadTrainingPage({0});
  layout = &kTraining;
  ASSERT_EQ(recognise(100, 1, 0), 0);
  EXPECT_GT(verifyCalls, 30);
  EXPECT_EQ(received.strings,
            (std::vector<std::string>{"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "23456789"}));
  EXPECT_TRUE(readModel() == training);

  // The second page: nothing is asked, every character is read, and the
  // recognised raster leaves the picture.
  received = Received{};
  verifyCalls = 0;
  const BitmapModel reading = page(kReading);
  ASSERT_TRUE(putModel(reading));
  layout = &kReading;
  ASSERT_EQ(recognise(0, 0, 1), 0);
  EXPECT_EQ(verifyCalls, 0);
  EXPECT_EQ(received.strings, (std::vector<std::string>{"WORD SAMPLE 2948", "KEEP MOVING BOX",
                                                        "ZEBRA QUARTZ"}));
  EXPECT_EQ(received.orientations, (std::vector<int16_t>{0}));
  EXPECT_EQ(received.firsts, (std::vector<int32_t>{1}));
  EXPECT_TRUE(readModel() == BitmapModel(reading.rows, reading.columns));
}

TEST_F(Convert, EveryOrientationGetsItsGroupInOrder) {
  loadTrainingPage({0, 90});
  layout = &kTraining;
  ASSERT_EQ(recognise(100, 1, 0), 0);
  EXPECT_EQ(received.orientations, (std::vector<int16_t>{0, 90}));
  EXPECT_EQ(received.firsts, (std::vector<int32_t>{1, 0}));
}

std::vector<std::string> reviewed;

// Renames every reviewed 'A' to 'a' and deletes every '2'.
int review(int, char* label, int, double*, double*, int, ocrDrawFunc, ocrDrawFunc, int*) {
  reviewed.push_back(label);
  if (label[0] == '2') return -1;
  if (label[0] == 'A') label[0] = 'a';
  return 1;
}

// Glyph review walks the learning font's glyphs through the filters, and what
// the answers change is what later recognition reads.
TEST_F(Convert, ReviewRenamesAndDeletesTrainedGlyphs) {
  loadTrainingPage({0});
  layout = &kTraining;
  ASSERT_EQ(recognise(100, 1, 0), 0);
  char a[] = "A", two[] = "2";
  char* chars[] = {a, two};
  int16_t orientations[] = {0};
  reditTextTrain t{1, orientations, 2, chars, reinterpret_cast<void*>(review)};
  EXPECT_EQ(RasterEdit(REDIT_TRAIN_TEXT, &t), 0);
  EXPECT_EQ(reviewed, (std::vector<std::string>{"2", "A"}));
  received = Received{};
  ASSERT_EQ(recognise(0, 0, 0), 0);
  ASSERT_EQ(received.strings.size(), 3u);
  EXPECT_EQ(received.strings[0], "aBCDEFGHIJKLM");
  EXPECT_NE(received.strings[2].substr(0, 1), "2");
}

int cancel(int, char*, int, double*, double*, int, ocrDrawFunc, ocrDrawFunc, int*) { return 0; }

// Cancel in the character dialog gives up the recognition: no strings, and the
// raster stays though the record asked to erase it.
TEST_F(Convert, CancelInTheDialogKeepsTheRaster) {
  const BitmapModel training = loadTrainingPage({0});
  EXPECT_EQ(recognise(100, 1, 1, cancel), 0);
  EXPECT_TRUE(received.orientations.empty());
  EXPECT_TRUE(readModel() == training);
}

}  // namespace
