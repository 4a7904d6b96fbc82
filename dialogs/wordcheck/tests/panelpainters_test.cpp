// The recogniser's panel painters through the dialog: the word's picture in
// the first layer's colour and its highlighted pixels in the second's, on
// the panel background; a panel state without a cell leaves the background.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/wordcheck/startdialog.h"
#include "engine/enginestate.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "korvane/rastheap.h"
#include "tests/support/bitmap_model.h"
#include "textrec/textpanel.h"

namespace {

using wordcheck::Rgb;

constexpr Rgb kRed{255, 0, 0}, kBlack{0, 0, 0}, kGreen{0, 255, 0};

// One dialog over a 40 x 40 picture whose columns 10-19 of rows 10-29 are
// black, with the panel centred on (20, 20); cancelled once shown.
wordcheck::FormRecord showPanel(int cell) {
  RastScratchHeap heap("panel");
  testsupport::BitmapModel m(40, 40);
  for (uint32_t y = 10; y < 30; ++y)
    for (uint32_t x = 10; x < 20; ++x) m.set(x, y, 1);
  TPicture *picture = testsupport::pictureFromModel(m);
  EXPECT_NE(picture, nullptr);
  const rastImage current = engine.current, selection = engine.selection;
  engine.current = picture;
  engine.selection = nullptr;
  double frame[] = {20, 20, 21, 20};
  *textPanel() = textPanelState{20, 20, cell, 2, frame, nullptr};

  host::ScriptSource script("!wordcheck cancel\n", "t.scr");
  host::Session session(script, [](std::string_view) {});
  char text[9] = "word";
  double size = 4, orientation = 0;
  int accepted = 0, train = 0, unchanged = 0;
  wordcheck::StartArguments a;
  a.wordText = text;
  a.wordTextLen = 8;
  a.wordSize = &size;
  a.wordOrientation = &orientation;
  a.colors = {kRed, kBlack, kGreen};
  a.drawLayer1 = textPainterTable()->wordImage;
  a.drawLayer2 = textPainterTable()->wordFrame;
  a.outAccepted = &accepted;
  a.outTrain = &train;
  a.outUnchanged = &unchanged;
  wordcheck::FormRecord record;
  EXPECT_EQ(wordcheck::startDialog(a, &record), 0);

  *textPanel() = textPanelState{};
  engine.current = current;
  engine.selection = selection;
  FreeTPicture(picture);
  return record;
}

} // namespace

TEST(PanelPainters, TheWordsPictureAndItsFrameFillThePanel) {
  // Cell 4: a window of 40 image pixels on 528 x 201, 13.2 and 5.025 panel
  // pixels each; the black block is image columns 10-19, rows 10-29.
  const wordcheck::FormRecord record = showPanel(4);
  int red = 0, green = 0, minX = 528, maxX = -1, minY = 201, maxY = -1;
  for (int y = 0; y < kWordPanelHeight; ++y)
    for (int x = 0; x < kWordPanelWidth; ++x) {
      const Rgb p = record.panel.pixel(x, y);
      if (p == kGreen) ++green;
      if (!(p == kRed)) continue;
      ++red;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  EXPECT_NEAR(minX, 132, 1);
  EXPECT_NEAR(maxX, 263, 1);
  EXPECT_NEAR(minY, 50, 1);
  EXPECT_NEAR(maxY, 150, 1);
  // The frame's run of (20-21, 20): from 263 to 277 of row 100.
  for (int x = 263; x <= 277; ++x) EXPECT_EQ(record.panel.pixel(x, 100), kGreen) << x;
  EXPECT_EQ(green, 15);
  EXPECT_GT(red, 120 * 90);
}

TEST(PanelPainters, NoCellLeavesTheBackground) {
  const wordcheck::FormRecord record = showPanel(0);
  for (const Rgb &p : record.panel.pixels()) ASSERT_EQ(p, kBlack);
}
