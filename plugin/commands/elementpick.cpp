// The element questions and the engine record of the change and offset
// commands.
#include "plugin/commands/elementpick.h"

#include "engine/rasteredit.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/selection.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int kTextHeader = 112;
constexpr int kTextKeywords = 139;

// A prompt given by the caller wins over the catalog text of that number.
const char *textOr(const char *given, int text) { return given != nullptr ? given : PromptText(text); }

} // namespace

// The four methods AskElement can ask for; any other makes it answer 0.
int ElementMethod(int method) {
  return method == SELECT_LINE || method == SELECT_ARC || method == SELECT_CIRCLE || method == SELECT_CIRCLE_CENTRE;
}

// Each method has its own point questions, and their results stay in drawing units. pick->method
// is set before anything is asked, so it changes even when the answer is 0. Without a keywords
// string no table is passed either.
int AskElement(int method, const char *keywords, const char *firstPrompt, ElementPick *pick) {
  const KeywordEntry *table = keywords != nullptr ? SelectKeywordTable : nullptr;
  pick->method = method;
  switch (method) {
  case SELECT_LINE:
    if (!AskSegment(table, keywords, textOr(firstPrompt, 99), PromptText(100), nullptr, pick->p1, pick->p2))
      return 0;
    // A line copies its start into pick->first and the arc call is handed that field directly; the
    // two circle methods do not set it.
    pick->first[0] = pick->p1[0];
    pick->first[1] = pick->p1[1];
    return 1;
  case SELECT_ARC:
    return AskArcThroughPoints(table, keywords, textOr(firstPrompt, 101), PromptText(102), PromptText(103), nullptr,
                               &pick->arc, pick->first);
  case SELECT_CIRCLE:
    return AskCircleThreePoints(table, keywords, textOr(firstPrompt, 104), PromptText(105), PromptText(106),
                                &pick->circle);
  case SELECT_CIRCLE_CENTRE:
    return AskCircleWithKeywords(table, keywords, textOr(firstPrompt, 104), PromptText(105), &pick->circle);
  default:
    return 0;
  }
}

// Converts copies, so the pick keeps its drawing units while the engine record gets pixels. Every
// method other than line or arc is stored as a circle, and send() and width() branch the same way,
// so method must be set before them.
void EngineElement::setSource(const ElementPick &pick) {
  if (method == SELECT_LINE) {
    double a[2] = {pick.p1[0], pick.p1[1]}, b[2] = {pick.p2[0], pick.p2[1]};
    UcsToPixelSegment(a, b);
    line.source = {a[0], a[1], b[0], b[1]};
  } else if (method == SELECT_ARC) {
    ArcRec r = pick.arc;
    UcsToPixelArc(&r);
    arc.source = {r.centreX, r.centreY, r.radius, r.startAngle, r.endAngle};
  } else {
    CircleRec c = pick.circle;
    UcsToPixelCircle(&c);
    circle.source = {c.centreX, c.centreY, c.radius};
  }
}

int32_t EngineElement::send() {
  if (method == SELECT_LINE) return RasterEdit(REDIT_LINE, &line);
  if (method == SELECT_ARC) return RasterEdit(REDIT_ARC, &arc);
  return RasterEdit(REDIT_CIRCLE, &circle);
}

int32_t EngineElement::width() const {
  return method == SELECT_LINE ? line.width : method == SELECT_ARC ? arc.width : circle.width;
}

// Sets all three records, so width() answers this value whichever method is in use.
void EngineElement::setWidth(int32_t w) { line.width = arc.width = circle.width = w; }

// Read from the fit part of the record, not from the source that setSource filled, and converted
// from pixels back to UCS units.
void EngineElement::foundLine(double a[2], double b[2]) const {
  a[0] = line.fit.x1, a[1] = line.fit.y1;
  b[0] = line.fit.x2, b[1] = line.fit.y2;
  PixelToUcsSegment(a, b);
}

ArcRec EngineElement::foundArc() const {
  ArcRec r{arc.fit.xcenter, arc.fit.ycenter, arc.fit.radius, arc.fit.stangle, arc.fit.endangle};
  PixelToUcsArc(&r);
  return r;
}

CircleRec EngineElement::foundCircle() const {
  CircleRec c{circle.fit.xcenter, circle.fit.ycenter, circle.fit.radius};
  PixelToUcsCircle(&c);
  return c;
}

// Enters the pick mode, then sends REDIT_ADD only if that worked. Answer 1 leaves the selection
// open with its pick image for the caller to end; each failure cancels it here first.
int OpenElementPick(int32_t pickMode) {
  int32_t status = RasterEdit(pickMode, nullptr);
  if (status == 0) status = RasterEdit(REDIT_ADD, nullptr);
  if (status != 0) {
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  if (CreatePickImage(RastLayerTable.current->highlightColor)) return 1;
  RasterEdit(REDIT_CANCEL, nullptr);
  return 0;
}

// One round of the question, meant to be repeated while it answers Again, with *method carrying
// the choice into the next round. For example, the arc keyword typed at a line prompt comes back
// as status SELECT_ARC, which becomes *method, and the next round asks for an arc.
PassEnd AskElementPass(int *method, int remembered, ElementPick *pick) {
  const char *first = nullptr;
  // The header with the method's name is used only while the remembered method is being asked;
  // otherwise first stays null and AskElement takes its own prompt.
  if (const char *name = KeywordName(SelectKeywordTable, *method); name != nullptr && *method == remembered) {
    FormatTextInto(SharedPromptBuffer, kSharedPromptSize, PromptText(kTextHeader), name);
    first = SharedPromptBuffer;
  }
  // Points on one line leave the status of their last answer: they count as
  // an element not given, and the method is asked again.
  SetInputStatus(INPUT_ABORT);
  if (AskElement(*method, PromptText(kTextKeywords), first, pick)) return PassEnd::Picked;
  const int status = LastInputStatus(nullptr);
  // Tested before the keyword handling below, so that neither status can be taken for a change of
  // method.
  if (status == INPUT_CANCEL || status == SELECT_UNKNOWN) return PassEnd::Cancelled;
  if (status == INPUT_NONE) return PassEnd::Done;
  // A keyword that designates no element, an abandoned later point or an
  // unreadable answer: the remembered method is asked again.
  *method = status >= 0 && ElementMethod(status) ? status : remembered;
  return PassEnd::Again;
}
