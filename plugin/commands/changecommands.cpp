// Changing one raster element at a time: the engine picks the line, arc or
// circle lying along what the user gave, holding it highlighted; the user
// gives its replacement (one end moved, a new arc through the kept end, a new
// radius), and the picked element is erased and the new one drawn with the
// width the engine measured, as one engine change. A replacement not given,
// or one that cannot be drawn, leaves the raster as it was.
#include <cmath>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/elementpick.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/commands/selection.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int kTextNewArcSecond = 479;
constexpr int kTextNewEnd = 480;
constexpr int kTextRadiusFound = 462;
constexpr int kTextNewRadius = 133;

// Kept while the module is loaded; changes when a pick of that kind is given.
int ChangeMethod = SELECT_LINE;

double distance(const double a[2], const double b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The replacement of the element found, asked from the user.
int AskReplacement(const ElementPick &pick, const EngineElement &found, ElementPick *next) {
  next->method = pick.method;
  if (pick.method == SELECT_LINE) {
    double a[2], b[2];
    found.foundLine(a, b);
    const double *kept = distance(a, pick.first) > distance(b, pick.first) ? b : a;
    return AskSegment(nullptr, nullptr, PromptText(99), PromptText(kTextNewEnd), kept, next->p1, next->p2);
  }
  if (pick.method == SELECT_ARC) {
    const ArcRec arc = found.foundArc();
    double start[2], end[2];
    ArcPoints(&arc, start, nullptr, end);
    const double *kept = distance(end, pick.first) > distance(start, pick.first) ? start : end;
    return AskArcThroughPoints(nullptr, nullptr, PromptText(101), PromptText(kTextNewArcSecond),
                               PromptText(kTextNewEnd), kept, &next->arc, nullptr);
  }
  next->circle = found.foundCircle();
  acutPrintf("\n");
  PrintText(PromptText(kTextRadiusFound), next->circle.radius);
  const double centre[2] = {next->circle.centreX, next->circle.centreY};
  return AskDistance(PromptText(kTextNewRadius), centre, &next->circle.radius);
}

// The picked element erased and the replacement drawn, or nothing changed.
void ReplaceElement(const ElementPick &next, int32_t width) {
  if (const int32_t status = RasterEdit(REDIT_ERASE, nullptr); status != 0) {
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return;
  }
  EngineElement draw(next.method);
  draw.setSource(next);
  draw.setWidth(width);
  int32_t status = draw.send();
  if (status == 0) status = RasterEdit(REDIT_APPLY, nullptr);
  if (status == 0) return;
  ReportError(status);
  RasterEdit(REDIT_UNDO, nullptr);
}

// One change from the element given: 0 only when the pick cannot be
// opened.
int ChangeCycle(const ElementPick &pick) {
  if (!OpenElementPick(REDIT_PICK_SHOW_ENT)) return 0;
  EngineElement found(pick.method);
  found.setSource(pick);
  if (const int32_t status = found.send(); status != 0) {
    RemovePickImage();
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return 1;
  }
  ElementPick next{};
  const int given = AskReplacement(pick, found, &next);
  RemovePickImage();
  if (!given) {
    RasterEdit(REDIT_CANCEL, nullptr);
    return 1;
  }
  ReplaceElement(next, found.width());
  return 1;
}

// GCLINE and its kin: elements of one method until none is given.
int RepeatChanges(int method) {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  for (;;) {
    ElementPick pick{};
    // Points on one line count as an element not given, as Enter does.
    SetInputStatus(INPUT_NONE);
    if (!AskElement(method, nullptr, nullptr, &pick)) return LastInputStatus(nullptr) == INPUT_NONE ? 1 : 0;
    if (!ChangeCycle(pick)) return 0;
  }
}

} // namespace

int GCHANGE() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  int method = ChangeMethod;
  for (;;) {
    ElementPick pick{};
    switch (AskElementPass(&method, ChangeMethod, &pick)) {
    case PassEnd::Picked:
      ChangeMethod = method;
      if (!ChangeCycle(pick)) return 0;
      SetInputStatus(INPUT_NONE);
      return 1;
    case PassEnd::Done: return 1;
    case PassEnd::Cancelled: return 0;
    case PassEnd::Again: break;
    }
  }
}

int GCLINE() { return RepeatChanges(SELECT_LINE); }

int GCARC() { return RepeatChanges(SELECT_ARC); }

int GCCIRCLE() { return RepeatChanges(SELECT_CIRCLE); }

int GCCIRCLE2P() { return RepeatChanges(SELECT_CIRCLE_CENTRE); }
