// Record fields by group code, the reverse of the table and image writers.
#include "host/dxf/recordfields.h"

#include "host/db/block.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"

#include <cmath>

namespace host::dxf {

namespace {

// Fills database records and image objects from the groups of a parsed object. newRecord makes a
// record of the table's kind, fillRecord sets its plain fields, and fillRecordReferences runs
// later, once the file's handles have been mapped to ids. The small lookups take a group by code
// and return the fallback when it is missing or of the wrong kind, so a sparse file leaves usable
// values behind.
double real(const FileObject &o, int code, double fallback) {
  const Group *g = findGroup(o.groups, code);
  return g && (g->isReal() || g->isInt()) ? g->asReal() : fallback;
}
// Stricter than real(): a real under this code is not rounded but gives the fallback, whereas
// real() accepts an integer.
int64_t integer(const FileObject &o, int code, int64_t fallback) {
  const Group *g = findGroup(o.groups, code);
  return g && g->isInt() ? g->asInt() : fallback;
}
std::string text(const FileObject &o, int code, const std::string &fallback) {
  const Group *g = findGroup(o.groups, code);
  return g && g->isString() ? g->asString() : fallback;
}
Point3d point(const FileObject &o, int code, Point3d fallback) {
  const Group *g = findGroup(o.groups, code);
  return g && g->isPoint() ? g->asPoint() : fallback;
}
Vector3d vec(Point3d p) { return {p.x, p.y, p.z}; }

void fillLinetype(LinetypeRecord &l, const FileObject &o, double rad) {
  l.description = text(o, 3, l.description);
  // Cleared first, so that filling a record again does not append to its old elements.
  l.pattern.clear();
  for (const Group &g : o.groups) {
    // Group 49 opens a new element, and the groups after it belong to that element until the next
    // 49.
    if (g.code == 49) {
      l.pattern.emplace_back();
      l.pattern.back().length = g.asReal();
      continue;
    }
    // Groups ahead of the first 49 describe the linetype as a whole and have no element to go to.
    if (l.pattern.empty()) continue;
    LinetypeElement &e = l.pattern.back();
    switch (g.code) {
    case 74: {
      const int64_t f = g.asInt();
      e.absoluteRotation = (f & 1) != 0;
      // Text is tested before shape: flags 5 give a shape with absolute rotation, flags 6 give
      // text.
      e.kind = f & 2 ? LinetypeElement::Kind::Text : f & 4 ? LinetypeElement::Kind::Shape : LinetypeElement::Kind::Plain;
      break;
    }
    case 75: e.shapeNumber = static_cast<int>(g.asInt()); break;
    case 46: e.scale = g.asReal(); break;
    case 50: e.rotation = g.asReal() * rad; break;
    case 44: e.offsetX = g.asReal(); break;
    case 45: e.offsetY = g.asReal(); break;
    case 9: e.text = g.asString(); break;
    default: break;
    }
  }
}

} // namespace

std::unique_ptr<DbObject> newRecord(TableKind kind, const std::string &name) {
  switch (kind) {
  case TableKind::Block: return std::make_unique<BlockRecord>(name);
  case TableKind::Layer: return std::make_unique<LayerRecord>(name);
  case TableKind::Linetype: return std::make_unique<LinetypeRecord>(name);
  case TableKind::Style: return std::make_unique<TextStyleRecord>(name);
  case TableKind::Ucs: return std::make_unique<UcsRecord>(name);
  case TableKind::DimStyle: return std::make_unique<DimStyleRecord>(name);
  case TableKind::AppId: return std::make_unique<AppIdRecord>(name);
  case TableKind::Vport: return std::make_unique<ViewportRecord>(name);
  }
  // Reached for a kind without a case above; the caller gets null.
  return nullptr;
}

void fillRecord(DbObject &record, const FileObject &o, double rad) {
  // The branch follows the record's real type. Block and application records match none and keep
  // just the name given to newRecord.
  if (auto *l = dynamic_cast<LayerRecord *>(&record)) {
    const int64_t color = integer(o, 62, 7);
    // The sign carries the on/off state: -3 is colour 3 on a layer that is off. A missing group
    // reads as colour 7, switched on.
    l->off = color < 0;
    l->color = static_cast<int>(std::llabs(color));
    // Values outside 1 to 255, such as 0 or 256, fall back to 7; off keeps what the sign said.
    if (l->color < 1 || l->color > 255) l->color = 7;
    const int64_t flags = integer(o, 70, 0);
    // Bit 1 is frozen and bit 4 locked, so flags 5 set both.
    l->frozen = (flags & 1) != 0;
    l->locked = (flags & 4) != 0;
    l->linetype = text(o, 6, l->linetype);
    // A missing 290 means the layer plots; writeLayer writes the group only for layers that do
    // not.
    l->plottable = integer(o, 290, 1) != 0;
    l->lineWeight = static_cast<int>(integer(o, 370, l->lineWeight));
  } else if (auto *t = dynamic_cast<LinetypeRecord *>(&record)) {
    fillLinetype(*t, o, rad);
  } else if (auto *s = dynamic_cast<TextStyleRecord *>(&record)) {
    s->isShapeFile = (integer(o, 70, 0) & 1) != 0;
    s->vertical = (integer(o, 70, 0) & 4) != 0;
    s->height = real(o, 40, s->height);
    s->widthFactor = real(o, 41, s->widthFactor);
    // The fallback is 0 rather than the record's own angle, which is in radians already and would
    // be converted a second time.
    s->obliqueAngle = real(o, 50, 0) * rad;
    s->generation = static_cast<int>(integer(o, 71, s->generation));
    s->lastHeight = real(o, 42, s->lastHeight);
    s->fontFile = text(o, 3, s->fontFile);
    s->bigFontFile = text(o, 4, s->bigFontFile);
  } else if (auto *u = dynamic_cast<UcsRecord *>(&record)) {
    u->origin = point(o, 10, u->origin);
    // Missing axes become the world X and Y directions, whatever the record held before.
    u->xAxis = vec(point(o, 11, {1, 0, 0}));
    u->yAxis = vec(point(o, 12, {0, 1, 0}));
  } else if (auto *d = dynamic_cast<DimStyleRecord *>(&record)) {
    d->scale = real(o, 40, d->scale);
    d->arrowSize = real(o, 41, d->arrowSize);
    d->textHeight = real(o, 140, d->textHeight);
    d->gap = real(o, 147, d->gap);
  } else if (auto *v = dynamic_cast<ViewportRecord *>(&record)) {
    v->center = point(o, 12, v->center);
    v->center.z = 0;
    v->height = real(o, 40, v->height);
    v->aspect = real(o, 41, v->aspect);
  }
}

void fillRecordReferences(DbObject &record, const GroupList &groups) {
  if (auto *l = dynamic_cast<LinetypeRecord *>(&record)) {
    // Counts the 49 groups as fillLinetype does, so element matches the index in pattern: after
    // the second 49 it is 1. started keeps the first 49 from advancing it.
    size_t element = 0;
    bool started = false;
    for (const Group &g : groups) {
      if (g.code == 49) {
        element += started ? 1 : 0;
        started = true;
      }
      // The bound check matters when these groups hold more elements than the pattern was filled
      // with; the extra references are ignored.
      if (g.code == 340 && started && element < l->pattern.size()) l->pattern[element].style = g.asId();
    }
  } else if (auto *d = dynamic_cast<DimStyleRecord *>(&record)) {
    if (const Group *g = findGroup(groups, 340)) d->textStyle = g->asId();
  }
}

void fillImageDef(ImageDef &d, const FileObject &o) {
  d.sourceFile = text(o, 1, "");
  // Width and height arrive as the x and y of one point; a missing size leaves both at 0.
  const Point3d size = point(o, 10, {0, 0, 0});
  // Sizes beyond what an int holds are not pictures; they read as unknown.
  const auto pixels = [](double v) { return v >= 0 && v <= 2147483647.0 ? static_cast<int>(std::lround(v)) : 0; };
  // Rounded to the nearest whole pixel: 639.6 gives 640. Negative values and NaN fail the
  // comparisons and give 0.
  d.widthPx = pixels(size.x);
  d.heightPx = pixels(size.y);
  const Point3d pixel = point(o, 11, {0, 0, 0});
  d.resolutionX = pixel.x;
  d.resolutionY = pixel.y;
  const int64_t units = integer(o, 281, 0);
  // The range is checked before the cast; an unlisted number becomes None.
  d.resolutionUnits = units >= 0 && units <= 10 ? static_cast<ResolutionUnit>(units) : ResolutionUnit::None;
}

void fillRasterVariables(RasterVariables &v, const FileObject &o) {
  v.frame = static_cast<int>(integer(o, 70, v.frame));
  v.quality = static_cast<int>(integer(o, 71, v.quality));
  const int64_t units = integer(o, 72, static_cast<int64_t>(v.units));
  // Unlike the image definition, an out-of-range number here leaves the current units in place.
  if (units >= 0 && units <= 10) v.units = static_cast<decltype(v.units)>(units);
}

} // namespace host::dxf
