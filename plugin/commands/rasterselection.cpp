// The selection loop: each method asks its shape again and again, each shape
// converted to pixels and handed to the engine, until a keyword switches the
// method, Enter ends the selection or a cancel abandons it. Methods that are
// not built yet pick by text window.
#include "plugin/commands/rasterselection.h"

#include <cstdint>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

namespace {

// Asks for shapes in drawing coordinates, converts each to pixels and sends it to the engine,
// repeating one method until its input fails. The input status left by that failure then decides
// whether the loop ends or which method is asked next. The engine's pick mode has to be started
// before the first shape, and SelectRasterObjects also makes the pick image before the loop runs.
// Settings come from the current raster, or from the general settings when there is none.
enum Method { Window = 0, TextLine = 22, TextWindow = 23 };

constexpr int kTextAddBy = 112;
constexpr int kTextFirstCorner = 107;
constexpr int kTextOtherCorner = 108;
constexpr int kTextFirstPoint = 99;
constexpr int kTextEndPoint = 100;
// These statuses arrive through the same int as keyword values, so a method code must not equal
// one of them.
constexpr int kInputCancel = 100, kInputEnter = 101, kInputAbort = 102;

const RastLayerState *record() { return RastLayerTable.current ? RastLayerTable.current : &RasterSettings; }

void report(int32_t status) {
  if (status != 0) ReportError(status);
}

// One shape of the method; false when its input failed.
bool pickOnce(int method, const char *kw, const char *first) {
  const RastLayerState *r = record();
  if (method == TextLine) {
    double a[2], b[2];
    if (!AskSegment(SelectKeywordTable, kw, first ? first : PromptText(kTextFirstPoint), PromptText(kTextEndPoint),
                    nullptr, a, b))
      return false;
    UcsToPixelSegment(a, b);
    reditTextLine line{{a[0], a[1], b[0], b[1]},
                       static_cast<uint32_t>(TextSizeInPixels(r->textMinCharSize, r)),
                       static_cast<uint32_t>(TextSizeInPixels(r->textMaxCharSize, r))};
    // A failing engine call is reported but still counts as a shape given, so the loop asks the
    // same method again.
    report(RasterEdit(REDIT_TEXTLINE, &line));
    return true;
  }
  double box[4];
  if (!AskWindowBox(SelectKeywordTable, kw, first ? first : PromptText(kTextFirstCorner),
                    PromptText(kTextOtherCorner), nullptr, box))
    return false;
  UcsToPixelBox(box);
  if (method == Window) {
    reditWindow window{{box[0], box[1], box[2], box[3]}};
    report(RasterEdit(REDIT_WINDOW, &window));
  } else {
    reditTextWindow window{{box[0], box[1], box[2], box[3]},
                           static_cast<uint32_t>(TextSizeInPixels(r->textMinCharSize, r)),
                           static_cast<uint32_t>(TextSizeInPixels(r->textMaxCharSize, r))};
    report(RasterEdit(REDIT_TEXTWINDOW, &window));
  }
  return true;
}

} // namespace

int TextSizeInPixels(double size, const RastLayerState *r) {
  const double k = r->units == 1 ? 1.0 : 25.4;
  // With units 1, size 0.125 at 300 dpi and 1 unit per inch gives 37.5, cut to 37.
  return static_cast<int>(size * r->dpi * k / r->unitsPerInch);
}

int RasterSelectionLoop(int cutMode, int *method, const char *kw, int resetPickMode) {
  if (resetPickMode == 1) {
    RasterEdit(cutMode == 1 ? REDIT_PICK_CUT : REDIT_PICK_SELECT, nullptr);
    RasterEdit(REDIT_ADD, nullptr);
  }
  int current = *method;
  int value = *method;
  for (;;) {
    // A stored or typed code without a shape here, such as 4, becomes 23.
    if (value != Window && value != TextLine && value != TextWindow) value = TextWindow;
    const char *name = KeywordName(SelectKeywordTable, value);
    const std::string header = name ? FormatText(PromptText(kTextAddBy), name) : std::string();
    bool first = true;
    while (pickOnce(value, kw, first && value == current && name ? header.c_str() : nullptr)) {
      // A method becomes current only once a shape was given, so Enter straight after a keyword
      // stores the earlier method.
      current = value;
      first = false;
    }
    const int status = LastInputStatus(nullptr);
    // A negative status leaves the caller's method as it was; the other endings store the current
    // one.
    if (status < 0) return 0;
    if (status == kInputCancel || status == kInputEnter) {
      *method = current;
      return status == kInputEnter ? 1 : 0;
    }
    // Anything that is not an ending or an abort is the value of the keyword typed.
    value = status == kInputAbort ? current : status;
  }
}

int SelectRasterObjects(int cutMode, int *method, const char *kw, int dropPick) {
  if (CreatePickImage(record()->highlightColor) != 1) return 0;
  int result = 0;
  try {
    result = RasterSelectionLoop(cutMode, method, kw, 1);
  } catch (...) {
    // On an exception the image goes even when dropPick is not 1, because the caller gets no
    // result to act on.
    RemovePickImage();
    throw;
  }
  if (dropPick == 1) RemovePickImage();
  return result;
}
