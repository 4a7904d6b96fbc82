// Tracing single raster objects: the user shows a line, arc or circle by
// points, the engine picks the raster object along it and fits it, and the
// fitted shape becomes an entity; GVECTOR erases the picked raster, GTRACE
// keeps it.
#include "engine/rasteredit.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/conversion.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

// The user's points go through one path for each shape: ask, convert to pixels, let the engine
// pick and fit, convert the fit back, make the entity, then erase or release the raster.
// TraceRasterEntities repeats this until the input ends, and the last input status decides what
// follows an unanswered question. TraceMethod changes once a shape's points are complete, so it
// holds the last method actually used, while the loop's own method may run ahead of it.
int TraceMethod = SELECT_LINE;

namespace {

constexpr int kTextHeader = 112;
constexpr int kTextKeywords = 139;
constexpr int kTextLine1 = 99;
constexpr int kTextLine2 = 100;
constexpr int kTextArc1 = 101;
constexpr int kTextArc2 = 102;
constexpr int kTextArc3 = 103;
constexpr int kTextCircle1 = 104;
constexpr int kTextCircle2 = 105;
constexpr int kTextCircle3 = 106;
constexpr int kStatusNoMemory = 27;

bool isTraceMethod(int method) {
  return method == SELECT_LINE || method == SELECT_ARC || method == SELECT_CIRCLE ||
         method == SELECT_CIRCLE_CENTRE;
}

// The engine picks the raster object along the shape and fits it; the
// record gets the fitted shape and its width.
template <class Record> int32_t pickAndFit(int32_t code, Record *record) {
  // Each step runs only if the one before answered 0, so a failed pick never reaches the fit, and
  // the first nonzero status is returned.
  int32_t status = RasterEdit(REDIT_PICK_ENT, nullptr);
  if (status == 0) status = RasterEdit(REDIT_ADD, nullptr);
  if (status == 0) status = RasterEdit(code, record);
  return status;
}

// The entity is made before the raster goes: a refused entity leaves the
// raster object in place.
template <class Make> void finish(int32_t status, int erase, Make make) {
  // On a failed pick or fit the maker is never called, so callers may pass a shape they left
  // unconverted.
  if (status != 0) {
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return;
  }
  if (!MadeEntity(make)) {
    RasterEdit(REDIT_CANCEL, nullptr);
    ReportError(kStatusNoMemory);
    return;
  }
  if (erase == 1) {
    // A failed erase is only reported; the entity already made stays in the drawing.
    if (const int32_t erased = RasterEdit(REDIT_ERASE, nullptr); erased != 0) ReportError(erased);
  } else {
    RasterEdit(REDIT_CANCEL, nullptr);
  }
}

int traceLine(const char *header, int erase, TraceLineMaker maker) {
  double p1[2], p2[2];
  if (!AskSegment(SelectKeywordTable, PromptText(kTextKeywords), header ? header : PromptText(kTextLine1),
                  PromptText(kTextLine2), nullptr, p1, p2))
    return 0;
  // Set only after both points are in, so a cancelled question leaves the earlier method to fall
  // back on.
  TraceMethod = SELECT_LINE;
  // The engine takes and returns pixels: the points are converted here, and the fit is converted
  // back only when status is 0.
  UcsToPixelSegment(p1, p2);
  reditLine r{};
  *REDIT_LINE_SOURCE(&r) = G_LINE{p1[0], p1[1], p2[0], p2[1]};
  const int32_t status = pickAndFit(REDIT_LINE, &r);
  const G_LINE fit = *REDIT_LINE_FIT(&r);
  double line[4] = {fit.x1, fit.y1, fit.x2, fit.y2};
  if (status == 0) PixelToUcsSegment(line, line + 2);
  finish(status, erase, [&] { maker(line, REDIT_LINE_WIDTH(&r), -1, nullptr); });
  // 1 means the points were given, not that an entity was made: after an engine error the loop
  // asks for the next shape of the same kind.
  return 1;
}

int traceArc(const char *header, int erase, TraceArcMaker maker) {
  ArcRec arc{};
  if (!AskArcThroughPoints(SelectKeywordTable, PromptText(kTextKeywords), header ? header : PromptText(kTextArc1),
                           PromptText(kTextArc2), PromptText(kTextArc3), nullptr, &arc, nullptr))
    return 0;
  TraceMethod = SELECT_ARC;
  UcsToPixelArc(&arc);
  reditArc r{};
  *REDIT_ARC_SOURCE(&r) = G_ARC{arc.centreX, arc.centreY, arc.radius, arc.startAngle, arc.endAngle};
  const int32_t status = pickAndFit(REDIT_ARC, &r);
  const G_ARC fit = *REDIT_ARC_FIT(&r);
  ArcRec out{fit.xcenter, fit.ycenter, fit.radius, fit.stangle, fit.endangle};
  if (status == 0) PixelToUcsArc(&out);
  finish(status, erase, [&] { maker(&out, REDIT_ARC_WIDTH(&r), -1, nullptr); });
  return 1;
}

int traceCircle(int method, const char *header, int erase, TraceCircleMaker maker) {
  CircleRec circle{};
  const char *first = header ? header : PromptText(kTextCircle1);
  // Only SELECT_CIRCLE takes three points and uses the third prompt; the other circle method gets
  // its circle from the first two prompts.
  const int given = method == SELECT_CIRCLE
                        ? AskCircleThreePoints(SelectKeywordTable, PromptText(kTextKeywords), first,
                                               PromptText(kTextCircle2), PromptText(kTextCircle3), &circle)
                        : AskCircleWithKeywords(SelectKeywordTable, PromptText(kTextKeywords), first,
                                                PromptText(kTextCircle2), &circle);
  if (!given) return 0;
  TraceMethod = method;
  UcsToPixelCircle(&circle);
  reditCircle r{};
  *REDIT_CIRCLE_SOURCE(&r) = G_CIRC{circle.centreX, circle.centreY, circle.radius};
  const int32_t status = pickAndFit(REDIT_CIRCLE, &r);
  const G_CIRC fit = *REDIT_CIRCLE_FIT(&r);
  CircleRec out{fit.xcenter, fit.ycenter, fit.radius};
  if (status == 0) PixelToUcsCircle(&out);
  finish(status, erase, [&] { maker(&out, REDIT_CIRCLE_WIDTH(&r), -1, nullptr); });
  return 1;
}

} // namespace

int TraceRasterEntities(int erase, TraceLineMaker line, TraceArcMaker arc, TraceCircleMaker circle) {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  int method = TraceMethod;
  for (;;) {
    const char *header = nullptr;
    // The header naming the method appears only when it is the one last used. A method just chosen
    // by keyword first gets its plain prompt, and the header from the next shape on.
    if (method == TraceMethod) {
      if (const char *name = KeywordName(SelectKeywordTable, method)) {
        FormatTextInto(SharedPromptBuffer, sizeof SharedPromptBuffer, PromptText(kTextHeader), name);
        // The text lives in a shared buffer, so it is formatted anew each round, just before the
        // question that shows it.
        header = SharedPromptBuffer;
      }
    }
    int given = 0;
    switch (method) {
    case SELECT_LINE: given = traceLine(header, erase, line); break;
    case SELECT_ARC: given = traceArc(header, erase, arc); break;
    default: given = traceCircle(method, header, erase, circle); break;
    }
    if (given) continue;
    // Nothing was given, so the input status tells why: cancel answers 0 and is tested before the
    // negative codes, which like an empty answer end the command with 1.
    const int status = LastInputStatus(nullptr);
    if (status == INPUT_CANCEL) return 0;
    if (status == INPUT_NONE || status < 0) return 1;
    if (status == INPUT_ABORT) {
      // Drops a method chosen but not yet used: after a traced line, choosing the arc and then
      // aborting its question returns to lines.
      method = TraceMethod;
      continue;
    }
    // A keyword that names no trace method (19 for one the table lacks)
    // would be asked again without new input: it ends as cancelled.
    if (!isTraceMethod(status)) return 0;
    // Keyword codes are the method numbers themselves, so the status serves directly as the new
    // method.
    method = status;
  }
}

// Both commands share TraceMethod, so each starts with the method the other last used.
int GTRACE() { return TraceRasterEntities(0, MakeStraightenedLineEntity, MakeArcEntity, MakeCircleEntity); }

int GVECTOR() { return TraceRasterEntities(1, MakeStraightenedLineEntity, MakeArcEntity, MakeCircleEntity); }
