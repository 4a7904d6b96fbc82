// The engine's side of the text codes over an installed table: the status
// each back-end result becomes, the selection recognised on a copy and then
// erased or put back, and the codes refusing as not built without a table.
#include "engine/tests/engine_support.h"
#include "engine/texthooks.h"

using namespace enginetest;

namespace {

// What the installed back end answers and what it records: the hooks return result and add to
// calls, and convert also keeps the picture it was given in seen. It is one shared object because
// the hooks are plain functions with no context argument.
struct Fake {
  int32_t result = 0;
  int32_t calls = 0;
  BitmapModel seen{1, 1};
};
Fake fake;

// Each record type gets its own instance, so the table's slots match by signature. The record is
// not looked at, which lets a test pass zeroed bytes.
template <class Record>
int32_t answer(Record*) {
  ++fake.calls;
  return fake.result;
}

int32_t convert(reditTextConvert*, rastImage copy) {
  ++fake.calls;
  fake.seen = testsupport::modelFromPicture(copy);
  rastClearImage(copy);  // whatever the back end does to its copy stays there
  return fake.result;
}

class TextHooks : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fake = Fake{};
    const reditTextHooks table{answer<reditTextLine>,     answer<reditTextWindow>,
                               convert,                   answer<reditTextTrain>,
                               answer<reditICRInit>,      answer<reditICROpen>,
                               answer<reditICRTrain>,     answer<reditICRSave>,
                               answer<reditICRClose>,     answer<reditTextWordInit>,
                               answer<reditTextWordSave>, answer<reditTextTouchInit>};
    reditSetTextHooks(&table);
  }
  void TearDown() override {
    reditSetTextHooks(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(TextHooks, BackEndResultsBecomeStatuses) {
  struct Case {
    int32_t code, result, status;
  };
  // One result means different things per code: 1 becomes 0 for REDIT_TRAIN_TEXT, 19 for
  // REDIT_TEXT_WORD_INIT and 6 for REDIT_TEXT_WORD_SAVE, while REDIT_TEXT_ICR_INIT and
  // REDIT_TEXT_ICR_CLOSE take 1 as success and turn 0 into 24.
  const Case cases[] = {
      {REDIT_TRAIN_TEXT, 0, 0},        {REDIT_TRAIN_TEXT, 1, 0},
      {REDIT_TEXT_ICR_INIT, 1, 0},     {REDIT_TEXT_ICR_INIT, 0, 24},
      {REDIT_TEXT_ICR_OPEN, 19, 19},   {REDIT_TEXT_ICR_OPEN, 27, 27},
      {REDIT_TEXT_ICR_TRAIN, 0, 0},    {REDIT_TEXT_ICR_SAVE, 6, 6},
      {REDIT_TEXT_ICR_CLOSE, 1, 0},    {REDIT_TEXT_ICR_CLOSE, 0, 24},
      {REDIT_TEXT_WORD_INIT, 0, 0},    {REDIT_TEXT_WORD_INIT, 1, 19},
      {REDIT_TEXT_WORD_INIT, 2, 2},    {REDIT_TEXT_WORD_SAVE, 1, 6},
      {REDIT_TEXT_WORD_SAVE, 0, 0},    {REDIT_TEXT_TOUCH_INIT, 0, 0},
      {REDIT_TEXT_TOUCH_INIT, 1, 19},  {REDIT_TEXT_TOUCH_INIT, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code * 100 + c.result);
    fake.result = c.result;
    double record[16] = {};
    EXPECT_EQ(RasterEdit(c.code, record), c.status);
  }
  EXPECT_EQ(fake.calls, int32_t(std::size(cases)));
}

TEST_F(TextHooks, RecognisedSelectionIsErasedOrPutBack) {
  struct Case {
    int32_t done, delraster;
    bool erased;
  };
  for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
    SCOPED_TRACE(c.done * 10 + c.delraster);
    // SetUp runs once for the whole loop, so each round resets the engine itself; the installed
    // table has to outlast this.
    resetEngineState();
    ASSERT_EQ(create(64, 40), 0);
    const BitmapModel m = randomModel(40, 64, 9);
    ASSERT_TRUE(putModel(m));
    openWindowSelection({8, 4, 40, 30}, REDIT_MODE_ADD);
    const BitmapModel picked = testsupport::modelFromPicture(engine.selection);
    fake.result = c.done;
    reditTextConvert r{};
    r.delraster = c.delraster;
    EXPECT_EQ(RasterEdit(REDIT_CONVERT_TEXT, &r), 0);
    // convert filled seen before clearing its picture, so equality shows that the selection
    // arrived whole.
    EXPECT_TRUE(fake.seen == picked);
    BitmapModel want = m;
    // Erasing clears the pixels that are black in the selection. Both models share one index, so
    // the selection must have the full picture's size.
    if (c.erased)
      for (size_t i = 0; i < want.pixels.size(); ++i) want.pixels[i] &= !picked.pixels[i];
    EXPECT_TRUE(readModel() == want);
  }
}

TEST_F(TextHooks, NothingPickedIsNotRecognised) {
  ASSERT_EQ(create(64, 40), 0);
  reditTextConvert r{};
  EXPECT_EQ(RasterEdit(REDIT_CONVERT_TEXT, &r), 0);
  EXPECT_EQ(fake.calls, 0);
}

TEST_F(TextHooks, WithoutATableTheCodesAreNotBuilt) {
  // SetUp has installed a table, so it is taken out again before the codes are tried.
  reditSetTextHooks(nullptr);
  ASSERT_EQ(create(64, 40), 0);
  for (int32_t code : {REDIT_TRAIN_TEXT, REDIT_TEXT_ICR_INIT, REDIT_TEXT_ICR_OPEN,
                       REDIT_TEXT_WORD_SAVE, REDIT_TEXT_TOUCH_INIT}) {
    double record[16] = {};
    EXPECT_EQ(RasterEdit(code, record), REDIT_ST_FAILED) << code;
  }
}

}  // namespace
