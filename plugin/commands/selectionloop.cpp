// The selection loop: a keyword loop over the picking methods (windows,
// polygons, lines, arcs, circles, points, text ...), switching between adding
// and removing, until the user ends it with Enter or cancels it.
#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/selection.h"
#include "plugin/images/activeimage.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

namespace {

// Runs the picking methods as a loop over method codes, where each pass carries out one method and
// the way it ended chooses the next. Picking methods ask for shapes until the input fails, and the
// status of that input is either an ending or the code of the keyword typed. One-shot methods act
// once and hand back to the last picking method. Shapes are asked in drawing coordinates and
// turned into pixels before the engine sees them. The prompt header and the vertex list live in
// buffers shared with the rest of the selection code, so they hold only until the next use.
enum : int {
  kTextPreviousSelected = 48,
  kTextAllSelected = 49,
  kTextLineFirst = 99,
  kTextLineSecond = 100,
  kTextArcFirst = 101,
  kTextArcSecond = 102,
  kTextArcThird = 103,
  kTextCircleFirst = 104,
  kTextCircleSecond = 105,
  kTextCircleThird = 106,
  kTextCornerFirst = 107,
  kTextCornerSecond = 108,
  kTextHeaderAdd = 112,
  kTextHeaderRemove = 113,
  kTextFenceFirst = 529,
  kTextNextPoint = 530,
  kTextPolygonFirst = 534,
  kTextTextSelected = 1062,
  kTextRectangleFirst = 1182,
  kTextRectangleSecond = 1183,
  kTextRectangleWidth = 1184,
  kStatusNoMemory = 27,
};

// What a method's row did: it picked until its input failed, it ran once,
// or it ended the loop.
enum class Outcome { Picked, Once, EndEnter };

// Keeps two codes apart: value_ is the method being run, current_ the last picking method that
// worked. They differ after a keyword until the new method's first successful pick, and while a
// one-shot runs.
class SelectionLoop {
public:
  SelectionLoop(int *method, const char *kw) : method_(method), kw_(kw) {
    // The polygon and the polyline use the same buffer, which works because only one method asks
    // at a time.
    polygon_.vertlst = SharedVertexBuffer;
    pline_.source.vertlst = SharedVertexBuffer;
    const RastLayerState &r = *RastLayerTable.current;
    // Read once, so the character limits stay fixed for the whole loop.
    charMin_ = TextSizeInPixels(r.textMinCharSize, r);
    charMax_ = TextSizeInPixels(r.textMaxCharSize, r);
    // Only a picking method can be the one asked again: a stored one-shot
    // method runs once and the window follows; a stored value that names no
    // method would ask nothing and end on a stale input status.
    value_ = isMethod(*method) ? *method : SELECT_WINDOW;
    // A stored 9 runs "all" once and then asks windows; a stored 19 starts with windows straight
    // away.
    current_ = isOneShot(value_) ? SELECT_WINDOW : value_;
  }

  int run() {
    for (;;) {
      // Rebuilt on each pass, so a switch between adding and removing shows in the next prompt.
      if (const char *name = KeywordName(SelectKeywordTable, value_))
        FormatTextInto(SharedPromptBuffer, sizeof SharedPromptBuffer,
                   PromptText(mode_ == SELECT_ADD ? kTextHeaderAdd : kTextHeaderRemove), name);
      const Outcome outcome = runMethod();
      if (outcome == Outcome::EndEnter) return finish(1);
      if (outcome == Outcome::Once) {
        // The input status is not read here: a one-shot need not have asked anything, and an old
        // status could end the loop or switch the method.
        value_ = current_;
        continue;
      }
      const int status = LastInputStatus(nullptr);
      // This ending leaves the caller's method untouched, unlike those that go through finish.
      if (status < 0) return 0;
      if (status == INPUT_CANCEL) return finish(0);
      if (status == INPUT_NONE) return finish(1);
      // An aborted prompt returns to the last method that worked, dropping a keyword that has not
      // picked yet.
      if (status == INPUT_ABORT) {
        value_ = current_;
        continue;
      }
      // A status that names no method asks nothing; asking the status again
      // would only find it again.
      if (!isMethod(status)) return finish(0);
      // Keyword values and method codes are the same numbers: a status of 12 starts the crossing
      // window.
      value_ = status;
    }
  }

private:
  static bool isOneShot(int v) {
    // These are codes 5 to 10, 17 and 26. They must not become current_, or run would go back to
    // them for ever.
    return (v >= SELECT_PREVIOUS && v <= SELECT_VIEW) || v == SELECT_VECTORS || v == SELECT_TEXT_PICK;
  }
  // The gap from 19 to 21 and everything from 31 up are refused, as runMethod has no case for
  // them.
  static bool isMethod(int v) { return (v >= 0 && v <= 18) || (v >= 22 && v <= 30); }

  int finish(int result) {
    *method_ = current_;
    return result;
  }

  // The header is used once the method is the current one; just after a switch the shape's own
  // text tells the user what is now asked.
  const char *first(int own) const { return value_ == current_ ? SharedPromptBuffer : PromptText(own); }

  // One pick went to the engine: its failure is reported; a pick that worked
  // makes its method the current one.
  void picked(int32_t status) {
    // A failure leaves current_ alone, so a method whose picks were all refused is not stored for
    // next time.
    if (status != 0) {
      ReportError(status);
      return;
    }
    current_ = value_;
  }

  // The window as a closed polygon in pixels, for rotated images.
  void boxPolygon(const double box[4]) {
    // The first corner is repeated to close the outline. All corners are converted one by one,
    // because on a rotated image two opposite corners do not describe the window in pixels.
    const G_POINT corners[5] = {
        {box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}, {box[0], box[1]}};
    for (int i = 0; i < 5; ++i) SharedVertexBuffer[i] = corners[i];
    polygon_.vertcnt = 5;
    polygon_.closed = 1;
    UcsToPixelVertices(&polygon_);
  }

  // Window, crossing and inside: through a polygon on a rotated image.
  int32_t windowPick(double box[4], int32_t boxCode, int32_t polygonCode) {
    if (IsImageRotated()) {
      boxPolygon(box);
      return RasterEdit(polygonCode, &polygon_);
    }
    // A copy is converted, so box keeps its drawing coordinates. The conversion takes four doubles
    // in a row, starting at xmin.
    G_EXTENTS extents{box[0], box[1], box[2], box[3]};
    UcsToPixelBox(&extents.xmin);
    return RasterEdit(boxCode, &extents);
  }

  // The window pick; the view's window leaves the current method alone.
  void window(double box[4]) {
    int32_t status = 0;
    if (IsImageRotated()) {
      boxPolygon(box);
      status = RasterEdit(REDIT_POLYGON, &polygon_);
      if (status != 0) ReportError(status);
    } else {
      G_EXTENTS extents{box[0], box[1], box[2], box[3]};
      // ReditWithRasterFrame has already reported a failure, so only the rotated branch reports
      // here; the 1 just blocks the change of method.
      status = ReditWithRasterFrame(UcsToPixelBox, &extents.xmin, REDIT_WINDOW, &extents) ? 0 : 1;
    }
    // viewWindow arrives here with value_ 10, a one-shot, which this test keeps out of current_.
    if (status == 0 && !isOneShot(value_)) current_ = value_;
  }

  // False means the prompt ended without a box; run then reads the reason from the input status.
  bool askBox(double box[4]) {
    return AskWindowBox(SelectKeywordTable, kw_, first(kTextCornerFirst), PromptText(kTextCornerSecond), nullptr,
                        box) != 0;
  }

  bool askPolygon() {
    polygon_.vertlst = SharedVertexBuffer;
    if (!AskPolygonVertices(SelectKeywordTable, kw_, first(kTextPolygonFirst), PromptText(kTextNextPoint),
                            &polygon_))
      return false;
    UcsToPixelVertices(&polygon_);
    return true;
  }

  bool askSegment(G_LINE *line) {
    double a[2], b[2];
    if (!AskSegment(SelectKeywordTable, kw_, first(kTextLineFirst), PromptText(kTextLineSecond), nullptr, a, b))
      return false;
    // Both ends are converted together and in place, before the line is filled for the engine.
    UcsToPixelSegment(a, b);
    *line = {a[0], a[1], b[0], b[1]};
    return true;
  }

  bool askPoint(G_POINT *point) {
    double p[2];
    // Point methods have no text of their own, so they show the header even straight after a
    // switch.
    if (!AskPointWithKeywords(SelectKeywordTable, kw_, SharedPromptBuffer, p)) return false;
    UcsToPixel(p);
    *point = {p[0], p[1]};
    return true;
  }

  int32_t circlePick(CircleRec circle) {
    // circle is the function's own copy, so the caller's stays in drawing coordinates.
    UcsToPixelCircle(&circle);
    reditCircle record{};
    record.source = {circle.centreX, circle.centreY, circle.radius};
    return RasterEdit(REDIT_CIRCLE, &record);
  }

  // Called for codes 28 to 30 only; 30 takes the last branch, the plain polygon.
  int32_t polygonCodeOf(int method) const {
    return method == SELECT_ROTATED_INSIDE ? REDIT_PINSIDE
           : method == SELECT_ROTATED_CROSSING ? REDIT_PCROSSING
                                               : REDIT_POLYGON;
  }

  void viewWindow() {
    // The prompt variable is put back before the early return below, so it is restored even when
    // the view cannot be read.
    const int old = SwapPromptSysVar(0);
    resbuf centre{}, size{};
    const bool haveCentre = acedGetVar("VIEWCTR", &centre) == host::RTNORM;
    const bool haveSize = acedGetVar("VIEWSIZE", &size) == host::RTNORM;
    SwapPromptSysVar(old);
    if (!haveCentre || !haveSize) return;
    const double h = size.resval.rreal;
    // VIEWSIZE is the height of the view. A height of 10 around (50, 20) gives the box from
    // (42.93, 14) to (57.07, 26): slightly taller than the view, with a width taken from the
    // height and not from the actual viewport.
    double box[4] = {centre.resval.rpoint[0] - 0.707 * h, centre.resval.rpoint[1] - 0.6 * h,
                     centre.resval.rpoint[0] + 0.707 * h, centre.resval.rpoint[1] + 0.6 * h};
    window(box);
  }

  // Picked tells run that a prompt has just failed and its status is fresh; Once tells it to go
  // back to current_ without looking.
  Outcome runMethod() {
    double box[4];
    switch (value_) {
    case SELECT_WINDOW:
      while (askBox(box)) window(box);
      return Outcome::Picked;
    case SELECT_POLYGON:
    case SELECT_CROSSING_POLYGON:
    case SELECT_INSIDE_POLYGON: {
      const int32_t code = value_ == SELECT_POLYGON ? REDIT_POLYGON
                           : value_ == SELECT_CROSSING_POLYGON ? REDIT_PCROSSING
                                                               : REDIT_PINSIDE;
      while (askPolygon()) picked(RasterEdit(code, &polygon_));
      return Outcome::Picked;
    }
    case SELECT_LINE: {
      // One record serves all the picks of the method; each prompt refills only its source.
      reditLine record{};
      while (askSegment(&record.source)) picked(RasterEdit(REDIT_LINE, &record));
      return Outcome::Picked;
    }
    case SELECT_ARC: {
      ArcRec arc{};
      while (AskArcThroughPoints(SelectKeywordTable, kw_, first(kTextArcFirst), PromptText(kTextArcSecond),
                                 PromptText(kTextArcThird), nullptr, &arc, nullptr)) {
        // Converted in place first, so that centre, radius and angles are all in pixels when
        // copied into the record.
        UcsToPixelArc(&arc);
        reditArc record{};
        record.source = {arc.centreX, arc.centreY, arc.radius, arc.startAngle, arc.endAngle};
        picked(RasterEdit(REDIT_ARC, &record));
      }
      return Outcome::Picked;
    }
    case SELECT_CIRCLE: {
      CircleRec circle{};
      while (AskCircleThreePoints(SelectKeywordTable, kw_, first(kTextCircleFirst), PromptText(kTextCircleSecond),
                                  PromptText(kTextCircleThird), &circle))
        picked(circlePick(circle));
      return Outcome::Picked;
    }
    case SELECT_CIRCLE_CENTRE: {
      CircleRec circle{};
      while (AskCircleWithKeywords(SelectKeywordTable, kw_, first(kTextCircleFirst), PromptText(kTextCircleSecond),
                                   &circle))
        picked(circlePick(circle));
      return Outcome::Picked;
    }
    case SELECT_PREVIOUS: {
      // The message appears only when the engine accepted the call; a failure shows its error
      // instead.
      const int32_t status = RasterEdit(REDIT_PREVIOUS, nullptr);
      if (status != 0) ReportError(status);
      else PromptLine(PromptText(kTextPreviousSelected));
      return Outcome::Once;
    }
    case SELECT_UNDO:
      if (const int32_t status = RasterEdit(REDIT_UNPICK, nullptr); status != 0) ReportError(status);
      return Outcome::Once;
    case SELECT_REMOVE: {
      const int32_t status = RasterEdit(REDIT_REMOVE, nullptr);
      // The mode changes only after the engine accepted it, so the header does not say removing
      // while the engine still adds.
      if (status != 0) ReportError(status);
      else mode_ = SELECT_REMOVE;
      return Outcome::Once;
    }
    case SELECT_ADD:
      mode_ = SELECT_ADD;
      RasterEdit(REDIT_ADD, nullptr);
      return Outcome::Once;
    case SELECT_ALL: {
      const int32_t status = RasterEdit(REDIT_ALL, nullptr);
      if (status != 0) ReportError(status);
      else PromptLine(PromptText(kTextAllSelected));
      return Outcome::Once;
    }
    case SELECT_VIEW:
      viewWindow();
      return Outcome::Once;
    case SELECT_OBJECT: {
      G_POINT point;
      while (askPoint(&point)) picked(RasterEdit(REDIT_OBJECT, &point));
      return Outcome::Picked;
    }
    case SELECT_CROSSING:
    case SELECT_INSIDE: {
      // Picks the matching pair of codes; windowPick uses the second one when the image is
      // rotated.
      const bool crossing = value_ == SELECT_CROSSING;
      while (askBox(box))
        picked(windowPick(box, crossing ? REDIT_CROSSING : REDIT_INSIDE, crossing ? REDIT_PCROSSING : REDIT_PINSIDE));
      return Outcome::Picked;
    }
    case SELECT_FENCE:
      while (AskPolylineVertices(SelectKeywordTable, kw_, first(kTextFenceFirst), PromptText(kTextNextPoint),
                                 &pline_.source)) {
        // The points are converted inside the shared buffer, which the next prompt fills again.
        UcsToPixelVertices(&pline_.source);
        picked(RasterEdit(REDIT_PLINE, &pline_));
      }
      return Outcome::Picked;
    case SELECT_VECTORS:
      // A result of 0 ends the whole selection as if Enter was pressed, storing current_ and not
      // 17; any other result goes back to the current method.
      return RasterizeSelection(2) == 0 ? Outcome::EndEnter : Outcome::Once;
    // Both codes make the same engine call; they stay separate so that the one used is stored and
    // named in the header.
    case SELECT_POINT:
    case SELECT_PIXEL: {
      reditPoint record{};
      while (askPoint(&record.source)) picked(RasterEdit(REDIT_POINT, &record));
      return Outcome::Picked;
    }
    case SELECT_TEXT_LINE: {
      reditTextLine record{};
      // The limits are set once, as the prompts below fill only the line.
      record.CharSizeMin = charMin_;
      record.CharSizeMax = charMax_;
      while (askSegment(&record.SourceLine)) picked(RasterEdit(REDIT_TEXTLINE, &record));
      return Outcome::Picked;
    }
    case SELECT_TEXT_WINDOW:
    case SELECT_OUTSIDE_WINDOW:
      // Always the box, even on a rotated image.
      while (askBox(box)) {
        // Converting box in place does no harm, since askBox fills it again before the next pick.
        UcsToPixelBox(box);
        const G_EXTENTS extents{box[0], box[1], box[2], box[3]};
        if (value_ == SELECT_OUTSIDE_WINDOW) {
          reditWindow record{extents};
          picked(RasterEdit(REDIT_OUTSIDE_WINDOW, &record));
        } else {
          reditTextWindow record{extents, charMin_, charMax_};
          picked(RasterEdit(REDIT_TEXTWINDOW, &record));
        }
      }
      return Outcome::Picked;
    case SELECT_TEXT_PICK: {
      const int32_t status = RasterEdit(REDIT_TEXTIOP, nullptr);
      if (status != 0) ReportError(status);
      else PromptLine(PromptText(kTextTextSelected));
      return Outcome::Once;
    }
    case SELECT_ROTATED_INSIDE:
    case SELECT_ROTATED_CROSSING:
    case SELECT_ROTATED_POLYGON:
      // The prompt is rebuilt for each rectangle: the first pick after a switch makes the method
      // current, and from then on the header goes in front of the text.
      for (;;) {
        // Held in a string of its own, so the joined text lasts through the call and the header
        // buffer is not changed.
        const std::string prompt =
            value_ == current_ ? FormatText("%s %s", SharedPromptBuffer, PromptText(kTextRectangleFirst))
                               : std::string(PromptText(kTextRectangleFirst));
        polygon_.vertlst = SharedVertexBuffer;
        if (!AskRotatedRectangleVertices(SelectKeywordTable, kw_, prompt.c_str(), PromptText(kTextRectangleSecond),
                                         PromptText(kTextRectangleWidth), &polygon_))
          break;
        UcsToPixelVertices(&polygon_);
        picked(RasterEdit(polygonCodeOf(value_), &polygon_));
      }
      return Outcome::Picked;
    default:
      // The constructor and run let only known codes through; a code arriving here would ask
      // nothing and leave run with an old status.
      return Outcome::Picked;
    }
  }

  // Written only by finish, so an exception or a negative status leaves the caller's stored method
  // unchanged.
  int *method_;
  const char *kw_;
  // Starts as adding, to agree with the REDIT_ADD sent for a fresh pick mode.
  int mode_ = SELECT_ADD;
  int current_ = 0;
  int value_ = 0;
  uint32_t charMin_ = 0, charMax_ = 0;
  G_PGON polygon_{};
  reditPLine pline_{};
};

} // namespace

uint32_t TextSizeInPixels(double size, const RastLayerState &record) {
  const double f = record.units == 1 ? 1.0 : 25.4;
  // With units 1, size 0.125 at 300 dpi and 1 unit per inch gives 37.5, which the cast cuts to 37.
  const double pixels = size * record.dpi / (record.unitsPerInch / f);
  // Tested before the cast, because converting a double that does not fit the integer type is
  // undefined. Zero units per inch gives infinity or NaN and so 0; a result below one pixel, such
  // as 0.3, also becomes 0.
  return std::isfinite(pixels) && pixels > 0 && pixels < 4294967295.0 ? static_cast<uint32_t>(pixels) : 0;
}

int RasterSelectionLoop(int cutMode, int *method, const char *kw, int resetPickMode) {
  // With any other value the engine's pick mode stays as the caller set it, and cutMode has no
  // effect.
  if (resetPickMode == 1) {
    RasterEdit(cutMode == 1 ? REDIT_PICK_CUT : REDIT_PICK_SELECT, nullptr);
    RasterEdit(REDIT_ADD, nullptr);
  }
  // Memory running out in a prompt ends the selection as cancelled; the
  // caller then gives the picked pixels back.
  try {
    return SelectionLoop(method, kw).run();
  } catch (const std::bad_alloc &) {
    // The report may run out of memory as well; swallowing that keeps the exception from reaching
    // the caller, who still has the pick image to remove.
    try {
      ReportError(kStatusNoMemory);
    } catch (const std::bad_alloc &) {
    }
    return 0;
  }
}
