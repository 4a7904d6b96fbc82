// GOFFSET: parallel copies of raster lines and concentric copies of raster
// arcs and circles, by a distance toward a side point or through a point.
// A line is selected and copied across by the displacement; an arc or circle
// is picked, given back to the picture, and drawn again with the new radius
// and the width the engine measured.
#include <cmath>
#include <string>

#include "engine/rasteredit.h"
#include "host/core/result.h"
#include "geomkit/geocircle.h"
#include "geomkit/geopoint.h"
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

namespace {

constexpr int kTextDistanceKept = 673;
constexpr int kTextDistance = 674;
constexpr int kTextSidePoint = 675;
constexpr int kTextThroughPoint = 676;
constexpr int kTextThroughKeyword = 677;
constexpr int kTextTooClose = 678;
constexpr double kAxisLimit = 10.0;
constexpr double kThroughLimit = 10.0;

// Kept while the module is loaded: the method of the last element given and
// the distance of the last answer (drawing units; -1 offsets through a
// point, which is also the mode the next run offers).
int OffsetMethod = SELECT_LINE;
double OffsetDistance = -1.0;
// The side point of the last line offset by distance, in the UCS.
double SidePoint[2] = {0.0, 0.0};

struct Offset {
  int byDistance;
  double pixels; // the distance in pixels
};

// The side point (distance mode) or the through point, in the UCS.
int AskTowards(const Offset &offset, double point[2]) {
  if (offset.byDistance) {
    double p[2] = {SidePoint[0], SidePoint[1]};
    if (!AskPointShowingDefault(PromptText(kTextSidePoint), p)) return 0;
    SidePoint[0] = point[0] = p[0];
    SidePoint[1] = point[1] = p[1];
    return 1;
  }
  return AskPoint(nullptr, nullptr, PromptText(kTextThroughPoint), point);
}

bool descending(double x1, double y1, double x2, double y2) { return (x2 > x1 && y1 < y2) || (x2 < x1 && y2 < y1); }

// d across the pixel segment s, toward the side of the picked UCS segment
// ucs on which the UCS point towards lies (none when it lies on the line).
G_POINT ObliqueDisplacement(const G_LINE &s, double d, const geoSegment &ucs, const double towards[2]) {
  const double a = std::atan(std::fabs(s.y1 - s.y2) / std::fabs(s.x1 - s.x2));
  G_POINT shift{d * std::sin(a), d * std::cos(a)};
  if (descending(s.x1, s.y1, s.x2, s.y2)) shift.y = -shift.y;
  const geoPoint p{towards[0], towards[1]};
  int side = geoSideOfLine(&ucs, &p);
  if (descending(ucs.x1, ucs.y1, ucs.x2, ucs.y2) && side != 1) side = side == 2 ? 3 : 2;
  if (side == 1) return {0.0, 0.0};
  if (side == 3) return {-shift.x, -shift.y};
  return shift;
}

// The displacement of a line's copy, in pixels.
G_POINT LineDisplacement(const Offset &offset, const G_LINE &s, const ElementPick &pick, const double towards[2]) {
  double pixel[2] = {towards[0], towards[1]};
  UcsToPixel(pixel);
  const geoSegment ucs{pick.p1[0], pick.p1[1], pick.p2[0], pick.p2[1]};
  if (offset.byDistance) {
    const double d = offset.pixels, dx = std::fabs(s.x1 - s.x2), dy = std::fabs(s.y1 - s.y2);
    if (dx < kAxisLimit) return {pixel[0] < std::fmax(s.x1, s.x2) ? -d : d, 0.0};
    if (dy < kAxisLimit) return {0.0, pixel[1] < std::fmax(s.y1, s.y2) ? -d : d};
    return ObliqueDisplacement(s, d, ucs, towards);
  }
  const geoSegment line{s.x1, s.y1, s.x2, s.y2};
  const geoPoint p{pixel[0], pixel[1]};
  geoPoint foot;
  const double t = std::sqrt(geoPerpendicularFoot(&line, &p, &foot));
  if (s.y1 == s.y2) return {0.0, pixel[1] < s.y1 ? -t : t};
  if (s.x1 == s.x2) return {pixel[0] < s.x1 ? -t : t, 0.0};
  return ObliqueDisplacement(s, t, ucs, towards);
}

// The new radius in pixels of the arc or circle found; 0 when the user
// gave no point.
int AskNewRadius(const Offset &offset, const EngineElement &found, double *radius) {
  const bool arc = found.method == SELECT_ARC;
  const geoCircle circle = arc ? geoCircle{found.arc.fit.xcenter, found.arc.fit.ycenter, found.arc.fit.radius}
                               : geoCircle{found.circle.fit.xcenter, found.circle.fit.ycenter, found.circle.fit.radius};
  for (;;) {
    double towards[2];
    if (!AskTowards(offset, towards)) return 0;
    UcsToPixel(towards);
    const geoPoint p{towards[0], towards[1]};
    if (offset.byDistance) {
      if (geoPointVsCircle(&circle, &p) != 2) {
        *radius = circle.r + offset.pixels;
        return 1;
      }
      if (offset.pixels < circle.r) {
        *radius = circle.r - offset.pixels;
        return 1;
      }
    } else if (const double r = std::hypot(p.x - circle.cx, p.y - circle.cy); r >= kThroughLimit) {
      *radius = r;
      return 1;
    }
    PromptLine(PromptText(kTextTooClose));
  }
}

// The copy ends the command as a copy of a selection does: the selection
// stays with the engine (the next pick or command closes it), so that the
// engine's undo takes back exactly the copy.
void CopyLine(const G_LINE &s, G_POINT shift) {
  reditCopy record{{s.x1, s.y1}, {s.x1 + shift.x, s.y1 + shift.y}};
  if (const int32_t status = RasterEdit(REDIT_COPY, &record); status != 0) {
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
  }
}

void DrawConcentric(const EngineElement &found, double radius) {
  RasterEdit(REDIT_UNPICK, nullptr);
  reditRasterize colour{1};
  int32_t status = RasterEdit(REDIT_BEGIN_RASTERIZE, &colour);
  if (status == 0) {
    EngineElement draw = found;
    draw.arc.source = found.arc.fit;
    draw.arc.source.radius = radius;
    draw.circle.source = found.circle.fit;
    draw.circle.source.radius = radius;
    status = draw.send();
    if (status == 0) status = RasterEdit(REDIT_END_RASTERIZE, nullptr);
  }
  if (status != 0) ReportError(status);
  RasterEdit(REDIT_CLEAR, nullptr);
}

// One element offset; 0 when it cannot be picked or the user gave no point.
int OffsetElement(const Offset &offset, const ElementPick &pick) {
  if (!OpenElementPick(REDIT_PICK_SELECT)) return 0;
  EngineElement found(pick.method);
  found.setSource(pick);
  if (const int32_t status = found.send(); status != 0) {
    RemovePickImage();
    ReportError(status);
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  if (pick.method == SELECT_LINE) {
    double towards[2];
    if (!AskTowards(offset, towards)) {
      RemovePickImage();
      RasterEdit(REDIT_CANCEL, nullptr);
      return 0;
    }
    const G_POINT shift = LineDisplacement(offset, found.line.source, pick, towards);
    RemovePickImage();
    CopyLine(found.line.source, shift);
    return 1;
  }
  double radius;
  if (!AskNewRadius(offset, found, &radius)) {
    RemovePickImage();
    RasterEdit(REDIT_CANCEL, nullptr);
    return 0;
  }
  RemovePickImage();
  DrawConcentric(found, radius);
  return 1;
}

// The distance question: 1 with the offset, 0 when cancelled.
int AskOffset(Offset *offset) {
  const std::string prompt = OffsetDistance != -1.0 ? FormatText(PromptText(kTextDistanceKept), OffsetDistance)
                                                    : std::string(PromptText(kTextDistance));
  double value = OffsetDistance;
  const int r = AskDistanceWithKeywords(prompt.c_str(), nullptr, &value, PromptText(kTextThroughKeyword));
  if (r == 1) {
    OffsetDistance = value;
    // Through the image's own transform, as every pick is converted.
    *offset = {1, UcsLengthToPixel(value)};
    return 1;
  }
  if (r != host::RTKWORD) return 0;
  OffsetDistance = -1.0;
  *offset = {0, 0.0};
  return 1;
}

} // namespace

int GOFFSET() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  Offset offset{};
  if (!AskOffset(&offset)) return 0;
  int method = OffsetMethod;
  for (;;) {
    ElementPick pick{};
    switch (AskElementPass(&method, OffsetMethod, &pick)) {
    case PassEnd::Picked:
      OffsetMethod = method;
      if (!OffsetElement(offset, pick)) return 0;
      break;
    case PassEnd::Done: return 1;
    case PassEnd::Cancelled: return 0;
    case PassEnd::Again: break;
    }
  }
}
