// The arrowhead shape test: the triangle and the involved records are drawn
// into bands (run-length rasters over the rows they cover, columns counted from
// the blob's centre) and their areas, differences and union compared.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cr2vlib/symstate.h"
#include "cr2vlib/vrraster.h"

namespace {

// Band column of the blob centre: shapes that pass the test lie far inside.
constexpr int32_t kRefColumn = 16384;
constexpr int32_t kMaxRow = 65535;

// Owns its raster and frees it on destruction; copying is deleted because two owners would free it
// twice. With refX = 500, column 480 maps to 16364, which leaves room on both sides of the centre.
struct Band {
  VrRaster* raster = nullptr;
  int32_t first = 0;
  int32_t refX = 0;
  Band() = default;
  Band(const Band&) = delete;
  Band& operator=(const Band&) = delete;
  ~Band() { VrRasterFree(raster); }
  // False once the raster is gone: never made, or released on running out of
  // memory (its header then holds no rows).
  bool ok() const { return raster != nullptr && raster->rows != 0; }
  int32_t column(int32_t x) const { return x - refX + kRefColumn; }
  int32_t row(int32_t y) const { return y - first; }
};

struct Rows {
  int32_t first, last;
  bool any;
};

void widen(Rows& rows, int32_t first, int32_t last) {
  // The first range replaces the starting values, so their zeros do not pull the minimum down to
  // row 0.
  if (!rows.any) {
    rows = {first, last, true};
    return;
  }
  rows.first = std::min(rows.first, first);
  rows.last = std::max(rows.last, last);
}

bool Band_create(Band& band, Rows rows, int32_t refX) {
  band.first = rows.first;
  band.refX = refX;
  // Both ends count, so rows 7 to 9 make a raster of 3. The caller limits the range before this,
  // which keeps the cast to 16 bits exact.
  band.raster = VrRasterCreate(uint16_t(rows.last - rows.first + 1), 65535);
  return band.ok();
}

int64_t Band_area(Band& band) {
  int64_t area = 0;
  uint16_t x, y, n;
  VrRasterResetIter(band.raster);
  while (VrRasterNextRun(band.raster, &x, &y, &n)) area += n;
  return area;
}

// Adds (or erases) every run of `from` in `to`, rows aligned by the bands'
// first rows.
bool combine(Band& to, Band& from, bool add) {
  uint16_t x, y, n;
  VrRasterResetIter(from.raster);
  while (VrRasterNextRun(from.raster, &x, &y, &n)) {
    // Moves a row from one band's numbering to the other's: row 2 of a band starting at 100 is row
    // 7 of one starting at 95. Rows outside the target are dropped, so the target's row range
    // clips the result.
    const int32_t row = y + from.first - to.first;
    if (row < 0 || row >= to.raster->rows) continue;
    if (add) VrRasterAddRun(to.raster, x, uint16_t(row), n);
    else VrRasterEraseRun(to.raster, x, uint16_t(row), n);
    if (!to.ok()) return false;
  }
  return true;
}

bool Band_or(Band& to, Band& from) { return combine(to, from, true); }
bool Band_subtract(Band& to, Band& from) { return combine(to, from, false); }
bool Band_copy(Band& to, Band& from) { return combine(to, from, true); }

// Vertices in band coordinates; rows above the band's first are held at it.
bool Band_fill_polygon(Band& band, const vrPoint* points, int count) {
  if (count < 1 || count > VR_RASTER_MAX_POLYGON) return false;
  int16_t v[2 * VR_RASTER_MAX_POLYGON];
  for (int i = 0; i < count; ++i) {
    const int32_t x = band.column(points[i].x);
    const int32_t y = band.row(std::max(points[i].y, band.first));
    // The vertices are stored in 16 bits, so a column past the range is refused rather than
    // wrapped. y needs no lower test because the line above keeps it at 0 or more.
    if (x < INT16_MIN || x > INT16_MAX || y > INT16_MAX) return false;
    v[2 * i] = int16_t(x);
    v[2 * i + 1] = int16_t(y);
  }
  VrRasterConvexPolygon(1, band.raster, v, count);
  return band.ok();
}

bool isDot(const vrFillItem* item) { return item->kind == 768 || item->kind == 1280; }
bool isPolygon(const vrFillItem* item) { return item->kind == 512 || item->kind == 1024; }

vrPoint fillPoint(vrFillItem* item, int i) {
  const int16_t* p = vrFillPoints(item);
  // The points are stored as signed 16-bit values, and the cast restores coordinates above 32767:
  // a stored -1 reads as 65535.
  return {uint16_t(p[2 * i]), uint16_t(p[2 * i + 1])};
}

// Draws a record in the band's coordinates. Kinds that match no branch draw nothing and still
// succeed, so false means a vertex out of range or a lost raster.
bool Band_draw_record(Band& band, vrRecord* record) {
  const int32_t width = record->width / 5;
  switch (vrType(record)) {
    case VR_BLOB:
      for (vrFillItem* item = vrAsJunction(record)->fills; item != nullptr; item = item->next) {
        if (isDot(item)) {
          const uint16_t* d = vrFillDot(item);
          // The third value is a radius, as Record_row_extent also treats it, and is doubled
          // because the disc is given by its width.
          VrRasterDisc(1, band.raster, band.column(d[0]), band.row(d[1]), 2 * int32_t(d[2]));
        } else if (isPolygon(item) && item->count <= VR_RASTER_MAX_POLYGON) {
          vrPoint points[VR_RASTER_MAX_POLYGON];
          for (int i = 0; i < item->count; ++i) points[i] = fillPoint(item, i);
          if (item->count > 0 && !Band_fill_polygon(band, points, item->count)) return false;
        }
      }
      break;
    case VR_NODE: {
      const vrPoint c = symCentre(record);
      VrRasterDisc(1, band.raster, band.column(c.x), band.row(c.y), width);
      break;
    }
    case VR_ARC:
    case VR_CIRCLE:
    case VR_JOINED_ARC:
    case VR_JOINED_CIRCLE: {
      vrLine* l = vrAsLine(record);
      int32_t sx, sy, ex, ey;
      vrGetEnds(l, sx, sy, ex, ey);
      VrRasterThickArc(1, band.raster, band.column(l->centreX), band.row(l->centreY),
                       band.column(sx), band.row(sy), band.column(ex), band.row(ey), width);
      break;
    }
    default:
      if (vrTypeIn(record, VR_MASK_LINE_LIKE)) {
        int32_t sx, sy, ex, ey;
        vrGetEnds(vrAsLink(record), sx, sy, ex, ey);
        VrRasterThickLine(1, band.raster, band.column(sx), band.row(sy), band.column(ex),
                          band.row(ey), width);
      }
      break;
  }
  return band.ok();
}

// Gives 0 for left above, 1 for left below, 2 for right above and 3 for right below, where below
// means larger y. Points level with the centre count as right or below.
int quadrant(int32_t x, int32_t y, int32_t cx, int32_t cy) {
  return 2 * (x >= cx) + (y >= cy);
}

// Rows of an arc traced from its start to its end by decreasing angle. The
// quadrants follow each other 1, 3, 2, 0 that way round; passing from 1 to 3
// crosses the lowest point of the circle, from 2 to 0 the highest.
void Arc_row_extent(vrLine* arc, Rows& rows) {
  int32_t x1, y1, x2, y2;
  vrGetEnds(arc, x1, y1, x2, y2);
  const int32_t cx = arc->centreX, cy = arc->centreY, r = arc->shape.radius;
  widen(rows, std::min(y1, y2), std::max(y1, y2));
  const int q1 = quadrant(x1, y1, cx, cy), q2 = quadrant(x2, y2, cx, cy);
  bool whole = false;
  // With both ends in one quadrant the arc is either a short piece or nearly a full turn. In
  // quadrant 0 the trace runs left and down, so an end to the right of the start, or above it,
  // means the long way round.
  if (q1 == q2) {
    switch (q1) {
      case 0: whole = x1 < x2 || y2 < y1; break;
      case 1: whole = x2 < x1 || y2 < y1; break;
      case 2: whole = x1 < x2 || y1 < y2; break;
      default: whole = x2 < x1 || y1 < y2; break;
    }
    if (!whole) return;
  }
  static constexpr int kNext[4] = {1, 3, 0, 2};
  int q = q1;
  // The body runs before the test so that equal quadrants make a full turn and add both extremes.
  // From 1 to 2 the steps are 1, 3, 2, which adds the lowest row but not the highest.
  do {
    const int n = kNext[q];
    if (q == 1 && n == 3) widen(rows, cy + r, cy + r);
    if (q == 2 && n == 0) widen(rows, cy - r, cy - r);
    q = n;
  } while (q != q2);
}

void Record_row_extent(vrRecord* record, Rows& rows) {
  Rows own{0, 0, false};
  bool widened = true;
  switch (vrType(record)) {
    case VR_BLOB: {
      vrJunction* blob = vrAsJunction(record);
      for (vrFillItem* item = blob->fills; item != nullptr; item = item->next) {
        if (isDot(item)) {
          const uint16_t* d = vrFillDot(item);
          widen(own, int32_t(d[1]) - d[2], int32_t(d[1]) + d[2]);
        } else if (isPolygon(item)) {
          for (int i = 0; i < item->count; ++i) {
            const int32_t y = fillPoint(item, i).y;
            widen(own, y, y);
          }
        }
      }
      // Fills carry their own size, so the stored width is added just for a blob without fills,
      // which counts as its centre row.
      widened = blob->fills == nullptr;
      if (widened) widen(own, blob->centreY, blob->centreY);
      break;
    }
    case VR_NODE:
      widen(own, vrAsJunction(record)->centreY, vrAsJunction(record)->centreY);
      break;
    case VR_CIRCLE:
    case VR_JOINED_CIRCLE: {
      vrLine* l = vrAsLine(record);
      widen(own, l->centreY - l->shape.radius, l->centreY + l->shape.radius);
      break;
    }
    case VR_ARC:
    case VR_JOINED_ARC:
      Arc_row_extent(vrAsLine(record), own);
      break;
    default: {
      // Kinds that draw nothing add no rows.
      if (!vrTypeIn(record, VR_MASK_LINE_LIKE)) return;
      int32_t sx, sy, ex, ey;
      vrGetEnds(vrAsLink(record), sx, sy, ex, ey);
      widen(own, std::min(sy, ey), std::max(sy, ey));
      break;
    }
  }
  if (!own.any) return;
  // Adds the full drawn width on both sides: rows 100 to 110 with a stored width of 25 become 95
  // to 115.
  if (widened) {
    own.first -= record->width / 5;
    own.last += record->width / 5;
  }
  widen(rows, std::clamp(own.first, 0, kMaxRow), std::clamp(own.last, 0, kMaxRow));
}

Rows Points_row_extent(const vrPoint* points, int count) {
  Rows rows{kMaxRow, 0, false};
  for (int i = 0; i < count; ++i) {
    rows.first = std::min(rows.first, points[i].y);
    rows.last = std::max(rows.last, points[i].y);
    rows.any = true;
  }
  return rows;
}

double distance(vrPoint a, vrPoint b) { return std::sqrt(Sqr_dist_points(a, b)); }

}  // namespace

// Returns 1 when the triangle and the involved records cover nearly the same pixels, and 0 for a
// mismatch, a size out of range or a raster that could not be made or drawn.
int Check_symbol_shape(const symCandidate& c, vrPoint corner1, vrPoint corner2, vrPoint tip) {
  const vrPoint triangle[3] = {corner1, corner2, tip};
  const Rows triRows = Points_row_extent(triangle, 3);
  Rows recRows{0, 0, false};
  for (int i = 0; i < c.count; ++i) Record_row_extent(c.involved[i], recRows);
  // This test comes before the bands are made, so it also bounds their memory.
  if (!recRows.any || triRows.last - triRows.first >= 200 || recRows.last - recRows.first >= 200)
    return 0;
  const int32_t refX = c.blob->centreX;
  Band tri, tri2, rec, rec2;
  if (!Band_create(tri, triRows, refX) || !Band_create(tri2, triRows, refX) ||
      !Band_create(rec, recRows, refX) || !Band_create(rec2, recRows, refX))
    return 0;
  if (!Band_fill_polygon(tri, triangle, 3)) return 0;
  const int64_t g = Band_area(tri);
  if (g <= 100 || g >= 10000) return 0;
  for (int i = 0; i < c.count; ++i)
    if (!Band_draw_record(rec, c.involved[i])) return 0;
  const int64_t h = Band_area(rec);
  const int64_t delta = std::llabs(h - g);
  // h is tested for zero before it divides. With g = 400, h = 500 gives 20 percent and passes,
  // while h = 250 gives 60 and is refused.
  if (h == 0 || delta >= 2000 || delta * 100 / h >= 50) return 0;
  // The differences are taken on copies because tri and rec are both still needed whole for the
  // later steps.
  if (!Band_copy(tri2, tri) || !Band_copy(rec2, rec)) return 0;
  if (!Band_subtract(tri2, rec)) return 0;
  const int64_t l = Band_area(tri2);
  if (!Band_subtract(rec2, tri)) return 0;
  const int64_t m = Band_area(rec2);
  // This overwrites tri, so it must follow both differences. The union lives in the triangle's
  // rows, and record rows outside them are not counted in o.
  if (!Band_or(tri, rec)) return 0;
  const int64_t o = Band_area(tri);
  const double length = distance(tip, c.base);
  if (o == 0 || length == 0) return 0;
  const double r = distance(corner2, corner1) / length;
  // The mismatch is weighted by base width over length, so a slender head tolerates more. With l +
  // m = 100 and o = 400, a ratio of 0.5 gives 12 and passes; a ratio of 2 gives 50 and fails.
  return l + m < 2000 && int64_t(std::trunc(r * double(l + m))) * 100 / o < 20;
}
