// Entities made from group-code lists, as the trace and draw commands hand
// them over: lines, arcs, circles, three-corner solids, texts and 2-D
// polylines, each in the colour of a pen of the current raster.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>


#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/db/database.h"
#include "host/db/entmakeseq.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

namespace {

// Catalogue numbers of the entity type names and the variables read here.
enum : int {
  kTextCurrentLayerVar = 169,
  kTextMakerName = 170,
  kTextEntityRefused = 42,
  kTextListNotBuilt = 43,
  kTypeArc = 185,
  kTypeCircle = 186,
  kTypeLine = 187,
  kTypeText = 191,
  kTypeQuad = 194,
  kTypeVertex = 725,
  kTypePolyline = 726,
  kTextSizeVar = 630,
  kTextStyleVar = 631,
};

const RastLayerState *currentState() { return RastLayerTable.current ? RastLayerTable.current : &RasterSettings; }

// The colour of a pen, or -1 for none; a pen outside the table has none.
int penColour(int pen) {
  if (pen < 0 || pen >= kPenCount) return -1;
  return currentState()->penTable[pen].pen;
}

// The layer name to use: the given one, or the current layer's (malloc'ed
// by the host and freed by the holder).
class LayerName {
public:
  explicit LayerName(const char *given) : name_(given) {
    if (given != nullptr) return;
    resbuf rb{};
    if (acedGetVar(PromptText(kTextCurrentLayerVar), &rb) == host::RTNORM && rb.restype == host::RTSTR)
      owned_ = rb.resval.rstring;
    name_ = owned_ != nullptr ? owned_ : "0";
  }
  ~LayerName() { std::free(owned_); }
  LayerName(const LayerName &) = delete;
  LayerName &operator=(const LayerName &) = delete;
  const char *get() const { return name_; }

private:
  const char *name_;
  char *owned_ = nullptr;
};

// Appends tail to the list; a null part (memory ran out) releases the whole
// list and leaves it null.
void append(resbuf *&list, resbuf *tail, bool &ok) {
  if (!ok) {
    acutRelRb(tail);
    return;
  }
  if (tail == nullptr) {
    acutRelRb(list);
    list = nullptr;
    ok = false;
    return;
  }
  if (list == nullptr) {
    list = tail;
    return;
  }
  resbuf *end = list;
  while (end->rbnext != nullptr) end = end->rbnext;
  end->rbnext = tail;
}

// Group 62 when the pen gives a colour; nothing for -1.
void appendColour(resbuf *&list, int pen, bool &ok) {
  const int colour = penColour(pen);
  if (colour >= 0) append(list, acutBuildList(62, colour, 0), ok);
}

// Hands the list to the drawing, redraws what was made or reports why not;
// the list is released. True when the entity was made.
// A list released when its holder goes, also when a call throws.
struct ListHolder {
  resbuf *list = nullptr;
  ~ListHolder() { acutRelRb(list); }
};

bool makeFromList(resbuf *list, bool built) {
  const ListHolder held{list};
  if (!built || list == nullptr) {
    PrintTextMessage(PromptText(kTextMakerName), PromptText(kTextListNotBuilt));
    return false;
  }
  const int r = acdbEntMake(list);
  if (r != host::RTNORM) {
    PrintTextMessage(PromptText(kTextMakerName), PromptText(kTextEntityRefused));
    return false;
  }
  ads_name last;
  if (acdbEntLast(last) == host::RTNORM) acedRedraw(last, 1);
  return true;
}

} // namespace

int MakeArcEntity(const ArcRec *arc, double /*tolerance*/, int pen, const char *layer) {
  const LayerName name(layer);
  const double centre[3] = {arc->centreX, arc->centreY, 0.0};
  bool ok = true;
  resbuf *list = nullptr;
  append(list, acutBuildList(host::RTDXF0, PromptText(kTypeArc), 8, name.get(), 10, centre, 40, arc->radius, 0), ok);
  appendColour(list, pen, ok);
  append(list, acutBuildList(50, arc->startAngle, 51, arc->endAngle, 0), ok);
  makeFromList(list, ok);
  return 1;
}

int MakeCircleEntity(const CircleRec *circle, double /*tolerance*/, int pen, const char *layer) {
  const LayerName name(layer);
  const double centre[3] = {circle->centreX, circle->centreY, 0.0};
  bool ok = true;
  resbuf *list = nullptr;
  append(list,
         acutBuildList(host::RTDXF0, PromptText(kTypeCircle), 8, name.get(), 10, centre, 40, circle->radius, 0),
         ok);
  appendColour(list, pen, ok);
  makeFromList(list, ok);
  return 1;
}

int MakeLineEntity(const double *line, double /*tolerance*/, int pen, const char *layer) {
  const LayerName name(layer);
  const double start[3] = {line[0], line[1], 0.0}, end[3] = {line[2], line[3], 0.0};
  bool ok = true;
  resbuf *list = nullptr;
  append(list, acutBuildList(host::RTDXF0, PromptText(kTypeLine), 8, name.get(), 10, start, 11, end, 0), ok);
  appendColour(list, pen, ok);
  makeFromList(list, ok);
  return 1;
}

// A nearly level or plumb line within the tolerance is made exactly so; it
// always goes on the current layer.
int MakeStraightenedLineEntity(const double *line, double tolerance, int pen, const char * /*layer*/) {
  const double t = PixelLengthToDrawing(tolerance);
  double l[4] = {line[0], line[1], line[2], line[3]};
  const double dx = l[2] - l[0], dy = l[3] - l[1];
  if (std::fabs(dx) > std::fabs(dy)) {
    if (std::fabs(dy / dx) < 0.05 && t > std::fabs(dy)) l[1] = l[3] = (l[1] + l[3]) / 2;
  } else if (dy != 0 && std::fabs(dx / dy) < 0.05 && t > std::fabs(dx)) {
    l[0] = l[2] = (l[0] + l[2]) / 2;
  }
  return MakeLineEntity(l, tolerance, pen, nullptr);
}

// The third corner is given twice: the shape is a triangle.
int MakeQuadEntity(const double *quad, int pen, const char *layer) {
  const LayerName name(layer);
  const double c1[3] = {quad[0], quad[1], 0.0}, c2[3] = {quad[2], quad[3], 0.0}, c3[3] = {quad[4], quad[5], 0.0};
  bool ok = true;
  resbuf *list = nullptr;
  append(list,
         acutBuildList(host::RTDXF0, PromptText(kTypeQuad), 8, name.get(), 10, c1, 11, c2, 12, c3, 13, c3, 0), ok);
  appendColour(list, pen, ok);
  makeFromList(list, ok);
  return 1;
}

int MakeTextEntity(double height, const double *position, int rotation, const char *text, int pen,
                   const char *layer) {
  if (text == nullptr) return 0;
  // The configured size nearest the asked one; the first counts even at 0.
  const RastLayerState *state = currentState();
  const double unit = state->units == 2 ? 25.4 : 1.0;
  double choice = state->textSizes[0] * unit;
  double best = std::fabs(height - choice);
  for (int i = 1; i < kTextSizeCount; ++i) {
    const double h = state->textSizes[i] * unit;
    if (h != 0 && std::fabs(height - h) < best) choice = h, best = std::fabs(height - h);
  }
  if (choice == 0) {
    resbuf rb{};
    if (acedGetVar(PromptText(kTextSizeVar), &rb) == host::RTNORM && rb.restype == host::RTREAL) choice = rb.resval.rreal;
  }
  MakeTextEntityOfHeight(choice, position, rotation, text, pen, layer);
  return 1;
}

int MakeTextEntityOfHeight(double height, const double *position, int rotation, const char *text, int pen,
                           const char *layer) {
  if (text == nullptr) return 0;
  char *style = nullptr;
  resbuf rb{};
  if (acedGetVar(PromptText(kTextStyleVar), &rb) == host::RTNORM && rb.restype == host::RTSTR) style = rb.resval.rstring;
  const std::unique_ptr<char, decltype(&std::free)> styleHeld(style, &std::free);
  const LayerName name(layer);
  // Whole degrees as a signed 16-bit number, in single precision radians.
  const double radians = static_cast<float>(static_cast<int16_t>(rotation) / 180.0 * 3.141592654);
  const double at[3] = {position[0], position[1], 0.0};
  bool ok = true;
  ListHolder building;
  resbuf *&list = building.list;
  append(list,
         acutBuildList(host::RTDXF0, PromptText(kTypeText), 8, name.get(), 10, at, 40, height, 7,
                       style != nullptr ? style : "Standard", 1, text, 0),
         ok);
  appendColour(list, pen, ok);
  append(list, acutBuildList(50, radians, 0), ok);
  return makeFromList(std::exchange(list, nullptr), ok) ? 1 : 0;
}

// Header, vertices, then the sequence end. A polyline whose header or a
// vertex is refused or cannot be built is not left half made: the pending
// sequence is dropped so that nothing of it reaches the drawing and the next
// entity starts clean.
int MakePolylineEntity(int count, const double *points, double /*tolerance*/, int pen, const char *layer) {
  const LayerName name(layer);
  bool ok = true;
  resbuf *header = nullptr;
  append(header, acutBuildList(host::RTDXF0, PromptText(kTypePolyline), 8, name.get(), 0), ok);
  appendColour(header, pen, ok);
  append(header, acutBuildList(38, 0.0, 66, 1, 0), ok);
  bool made = makeFromList(header, ok);
  for (int i = 0; made && i < count; ++i) {
    const double p[3] = {points[2 * i], points[2 * i + 1], 0.0};
    resbuf *vertex = acutBuildList(host::RTDXF0, PromptText(kTypeVertex), 8, name.get(), 10, p, 0);
    made = makeFromList(vertex, vertex != nullptr);
  }
  if (made) {
    made = makeFromList(acutBuildList(host::RTDXF0, "SEQEND", 0), true);
  }
  if (!made) {
    host::Database *db = WorkingDatabase();
    if (db != nullptr && db->entmakeBuilder().pending()) db->entmakeBuilder().reset();
  }
  return 1;
}
