// The pen width editor of the command line: the widths of pens 1 to 7
// shown in the drawing's units and changed one at a time; 0 (or Enter)
// writes the table back, cancel leaves it as it was.
#include <cmath>

#include "host/app/facade.h"
#include "host/app/facadescreen.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

enum : int {
  // The seven pen lines take consecutive texts, 300 to 306, so pen 1 shows text 300 and pen 7 text
  // 306.
  kTextFirstPenLine = 300,
  kTextPenNumber = 307,
  kTextNewWidth = 308,
  kTextHeading = 499,
  kTextColumns = 315,
  kTextTitle = 316,
  kTextExplanation = 317,
  kTextInches = 318,
  kTextMillimetres = 320,
  kTextUnreadable = 261,
  kTextPenRange = 423,
  kTextPressEnter = 424,
};

constexpr int kShownPens = 7;
// One more pen than is shown is copied out and back; the eighth width cannot be edited and returns
// unchanged.
constexpr int kWrittenPens = 8;
constexpr double kMmPerInch = 25.4;

void showTable(const double *widths, bool inches) {
  acedTextPage();
  PrintText(PromptText(kTextHeading));
  acutPrintf("\n\n%s\n%s\n\n%s\n\n%s\n", PromptText(kTextTitle), PromptText(kTextExplanation),
             PromptText(inches ? kTextInches : kTextMillimetres), PromptText(kTextColumns));
  for (int i = 0; i < kShownPens; ++i) {
    PrintText(PromptText(kTextFirstPenLine + i), inches ? widths[i] : widths[i] * kMmPerInch);
    acutPrintf("\n");
  }
  acutPrintf("\n\n");
}

// Waiting for an answer keeps the message on screen before the loop shows the table again; the
// answer itself is ignored.
void refuse() {
  acutPrintf("%s\n%s\n", PromptText(kTextPenRange), PromptText(kTextPressEnter));
  char answer[300];
  acedGetString(0, "", answer, sizeof answer);
}

} // namespace

int EditPenWidths() {
  RastLayerState &s = RastLayerTable.current ? *RastLayerTable.current : RasterSettings;
  const bool inches = s.units == 1;
  // Edits go to this copy, held in inches whatever the units, so leaving early needs no undoing.
  double widths[kWrittenPens];
  for (int i = 0; i < kWrittenPens; ++i) widths[i] = s.penTable[i].width;
  for (;;) {
    showTable(widths, inches);
    int number = 0;
    const int r = acedGetInt(PromptText(kTextPenNumber), &number);
    // Enter is turned into 0 and so shares the path that writes the table back.
    if (r == host::RTNONE) number = 0;
    else if (r == host::RTCAN) return 0;
    else if (r != host::RTNORM) {
      PrintTextMessage("", PromptText(kTextUnreadable));
      return 0;
    }
    if (number == 0) {
      for (int i = 0; i < kWrittenPens; ++i) s.penTable[i].width = widths[i];
      return 1;
    }
    if (number < 1 || number > kShownPens) {
      refuse();
      continue;
    }
    // No input restrictions are set, so zero and negative numbers reach the check below and get
    // the editor's own message.
    acedInitGet(0, nullptr);
    double width = 0;
    const int w = acedGetReal(PromptText(kTextNewWidth), &width);
    // Enter or cancel at this prompt drops only this one change and returns to the table, while
    // cancel at the pen prompt leaves the editor.
    if (w == host::RTNONE || w == host::RTCAN) continue;
    if (w != host::RTNORM) {
      PrintTextMessage("", PromptText(kTextUnreadable));
      return 0;
    }
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // widths.
    if (!(width > 0) || std::isinf(width)) {
      refuse();
      continue;
    }
    // Pen 3 is stored at index 2. In millimetres, an entry of 0.508 is kept as 0.508 / 25.4 = 0.02
    // inches.
    widths[number - 1] = inches ? width : width / kMmPerInch;
  }
}
