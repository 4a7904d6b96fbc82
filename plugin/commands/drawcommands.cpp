// The raster draw commands: lines, separate segments, arcs, circles, upright
// and rotated rectangles burnt into the active raster with a chosen width,
// and in hybrid mode also made as entities on the current layer. Each shape
// is one rasterize step of the engine, so that one undo takes it back; a
// step that fails is taken back whole and its entity is not made.
#include <cstdint>

#include "engine/rasteredit.h"
#include "engine/reditcodes.h"
#include "engine/reditrecords.h"
#include "host/app/facade.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/drawcommands.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pointinputs.h"

namespace {

constexpr int kNoPen = -1;

bool Hybrid() { return RastLayerTable.current && RastLayerTable.current->hybridMode; }

// Runs one drawing between the engine's rasterize codes. draw answers an
// engine status (0 done) it has not reported, or kReported after reporting
// one itself. A failed step leaves the raster as it was.
constexpr int32_t kReported = -1;
template <class Draw> bool RasterizeStep(Draw draw) {
  int32_t status = ReditBeginRasterize();
  if (status != 0) {
    ReportError(status);
    return false;
  }
  const int32_t drawn = draw();
  status = ReditEndRasterize();
  acutPrintf("\n");
  if (drawn != 0) {
    // What was drawn before the failure was merged: one undo takes it back.
    if (status == 0) RasterEdit(REDIT_UNDO, nullptr);
    if (drawn != kReported) ReportError(drawn);
    return false;
  }
  if (status != 0) {
    ReportError(status);
    return false;
  }
  return true;
}

// The burning calls answer 2 after reporting.
int32_t FromBurn(int result) { return result == 0 ? 0 : kReported; }

bool DrawSegment(const double a[2], const double b[2], double width) {
  if (!RasterizeStep([&] { return FromBurn(RasterizeLine(a, b, width, nullptr, 0)); })) return false;
  if (Hybrid()) {
    const double line[4] = {a[0], a[1], b[0], b[1]};
    MakeLineEntity(line, 0.0, kNoPen, nullptr);
  }
  return true;
}

// A closed four-corner outline in pixels with the width cut to whole pixels.
int32_t BurnOutline(G_POINT corners[4], double width) {
  reditPLine record{};
  G_PLINE &outline = *REDIT_PLINE_SOURCE(&record);
  G_PLINE_VERTCNT(&outline) = 4;
  G_PLINE_CLOSED(&outline) = 1;
  G_PLINE_VERTLST(&outline) = corners;
  REDIT_PLINE_WIDTH(&record) = static_cast<int32_t>(width);
  return RasterEdit(REDIT_PLINE, &record);
}

// The outline burnt, the width remembered and, in hybrid mode, the closed
// polyline of the drawing-unit corners made.
int DrawRectangle(G_POINT pixels[4], const G_POINT drawing[4], double width) {
  if (!RasterizeStep([&] { return BurnOutline(pixels, width); })) return 0;
  RememberLineWidth(width);
  if (Hybrid()) {
    double points[10];
    for (int i = 0; i < 5; ++i) {
      points[2 * i] = drawing[i % 4].x;
      points[2 * i + 1] = drawing[i % 4].y;
    }
    MakePolylineEntity(5, points, 0.0, kNoPen, nullptr);
  }
  return 1;
}

} // namespace

int GLINE() {
  double width;
  if (!AskRasterLineWidth(&width)) return 0;
  acutPrintf("\n");
  double previous[2], next[2];
  if (!AskPoint(nullptr, nullptr, PromptText(670), previous)) return 0;
  acutPrintf("\n");
  while (AskPointFromBase(0, PromptText(671), acedGetPoint, 0, nullptr, previous, next)) {
    if (!DrawSegment(previous, next, width)) return 0;
    previous[0] = next[0];
    previous[1] = next[1];
  }
  RememberLineWidth(width);
  return 1;
}

int GLINE2() {
  double width;
  if (!AskRasterLineWidth(&width)) return 0;
  acutPrintf("\n");
  double a[2], b[2];
  while (AskTwoPoints(PromptText(670), PromptText(671), a, b)) {
    if (!DrawSegment(a, b, width)) return 0;
    acutPrintf("\n\n");
  }
  RememberLineWidth(width);
  acutPrintf("\n");
  return 1;
}

int GARC() {
  double width;
  if (!AskRasterLineWidth(&width)) return 0;
  acutPrintf("\n");
  ArcRec arc{};
  if (!AskArcByJig(PromptText(817), PromptText(818), PromptText(819), &arc)) return 0;
  acutPrintf("\n");
  RememberLineWidth(width);
  const ArcShape shape{arc.centreX, arc.centreY, arc.radius, arc.radius, arc.startAngle, arc.endAngle, 0.0};
  if (!RasterizeStep([&] { return FromBurn(RasterizeArc(&shape, width)); })) return 0;
  if (Hybrid()) MakeArcEntity(&arc, 0.0, kNoPen, nullptr);
  return 1;
}

int GCIRCLE() {
  double width;
  if (!AskRasterLineWidth(&width)) return 0;
  acutPrintf("\n");
  CircleRec circle{};
  if (!AskCircle(PromptText(1056), PromptText(1057), &circle)) return 0;
  acutPrintf("\n");
  RememberLineWidth(width);
  const ArcShape shape{circle.centreX, circle.centreY, circle.radius, circle.radius, 0.0, 0.0, 0.0};
  if (!RasterizeStep([&] { return FromBurn(RasterizeCircle(&shape, width)); })) return 0;
  if (Hybrid()) MakeCircleEntity(&circle, 0.0, kNoPen, nullptr);
  return 1;
}

int GRECTANGLE() {
  double width;
  if (!AskRasterLineWidth(&width)) return 0;
  double box[4];
  if (!AskWindowBox(nullptr, nullptr, PromptText(107), PromptText(108), nullptr, box)) return 0;
  const G_POINT drawing[4] = {{box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
  UcsToPixelBox(box);
  G_POINT pixels[4] = {{box[0], box[1]}, {box[0], box[3]}, {box[2], box[3]}, {box[2], box[1]}};
  return DrawRectangle(pixels, drawing, width);
}

int GROTRECTANGLE() {
  double width;
  if (!AskRasterLineWidth(&width)) return 0;
  G_POINT drawing[4];
  if (!AskRotatedRectangle(PromptText(1182), PromptText(1183), PromptText(1184), drawing)) return 0;
  G_POINT pixels[4] = {drawing[0], drawing[1], drawing[2], drawing[3]};
  G_PLINE list{};
  G_PLINE_VERTCNT(&list) = 4;
  G_PLINE_VERTLST(&list) = pixels;
  UcsToPixelVertices(&list);
  return DrawRectangle(pixels, drawing, width);
}
