// The locational read: one read at a time in module state, over a region
// through the quadtree (spatial) or over a junction's references
// (topological), with an optional type filter and read marks that return each
// record once per read. The region is never attached to the records read.
#include "cr2vlib/vrlcread.h"

#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstruct.h"

namespace {

enum : int { kNone = 0, kSpatial = 1, kTopological = 2 };

// The state of the one read in progress. Opening another read replaces it, so reads cannot be
// nested.
struct ReadState {
  int readMode = kNone;
  vrQuadtree* readTree = nullptr;
  vrQuadQuery* readQuery = nullptr;
  uint16_t readTypes = 0;
  bool typeFilter = false;
  bool markReads = false;
  // Number of the current marking read. A record whose readMark has reached it was already seen in
  // this read.
  uint16_t readGeneration = 0;
  vrRecord* readJunction = nullptr;
  int readIndex = 0;
  int32_t region[2 * VR_REGION_CAPACITY + 1] = {-1};
  int regionCount = 0;
  int32_t box[4] = {};
  vrReadFilter readFilter = Endpoints_of_record;
};
ReadState rs;

void releaseQuery() {
  Quadtree_free_query(rs.readQuery);
  // Cleared so that a later open or close does not free the same query twice.
  rs.readQuery = nullptr;
}

// Marks and type: whether the record is passed over.
bool passedOver(vrRecord* r) {
  if (rs.markReads) {
    // A record filed under the cells of both its ends turns up twice in the tree; the mark stops
    // the second. It is set before the type test, so records of other types are marked too.
    if (r->readMark >= rs.readGeneration) return true;
    r->readMark = rs.readGeneration;
  }
  return rs.typeFilter && !vrTypeIn(r, rs.readTypes);
}

bool inRegion(uint16_t x, uint16_t y) {
  // The box is a cheap first test. Point_in_region gives -1 on an edge or vertex, which counts as
  // inside here.
  return x >= rs.box[0] && x <= rs.box[2] && y >= rs.box[1] && y <= rs.box[3] &&
         Point_in_region(x, y, rs.region, rs.regionCount, -1) != 0;
}

int junctionRefCount(vrRecord* j) { return V_Ref_count(j); }

void openRegion(const int32_t* vertices, int count) {
  rs.readMode = kSpatial;
  const int clipped =
      Clip_polygon(vertices, count, -1, rs.region, &rs.regionCount, VR_REGION_CAPACITY);
  Region_bounds(&rs.box[0], &rs.box[1], &rs.box[2], &rs.box[3]);
  if (clipped == 255) return;
  // A clipped region as wide as the whole window is replaced by the upright rectangle around its
  // own vertices, clamped first: x of -5 becomes 0 and 70000 becomes 65535. The query below still
  // uses the clipped bounds.
  if (int64_t(rs.box[2]) - rs.box[0] == 65535) {
    int32_t x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
    for (int i = 0; i < count; ++i) {
      const int32_t x = vertices[2 * i] < 0 ? 0 : vertices[2 * i] > 65535 ? 65535 : vertices[2 * i];
      const int32_t y = vertices[2 * i + 1] < 0       ? 0
                        : vertices[2 * i + 1] > 65535 ? 65535
                                                      : vertices[2 * i + 1];
      x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
      y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
    }
    const int32_t square[9] = {x0, y0, x0, y1, x1, y1, x1, y0, -1};
    for (int i = 0; i < 9; ++i) rs.region[i] = square[i];
    rs.regionCount = 4;
  }
  if (rs.readTree != nullptr)
    rs.readQuery = Quadtree_query_rect(rs.readTree, rs.box[0], rs.box[1], rs.box[2], rs.box[3]);
}

}  // namespace

void Set_read_tree(vrQuadtree* tree) { rs.readTree = tree; }
vrQuadtree* Current_quadtree() { return rs.readTree; }
void Set_read_types(uint16_t mask) { rs.readTypes = mask; }

void Endpoints_of_record(vrRecord* record, uint16_t* x1, uint16_t* y1, uint16_t* x2, uint16_t* y2) {
  const vrLinkRecord* l = vrAsLink(record);
  *x1 = l->ends.c.startX, *y1 = l->ends.c.startY, *x2 = l->ends.c.endX, *y2 = l->ends.c.endY;
}

void Open_locational_read(vrRecord* junction, const int32_t* vertices, int count, int typeSwitch,
                          int markSwitch, vrReadFilter filter) {
  // The window must be set before openRegion clips against it; it is the range that 16-bit compact
  // coordinates can hold.
  if (count > 0) Set_clip_window(0, 0, 65535, 65535);
  // Frees the query of a read that was opened and not closed.
  releaseQuery();
  if (typeSwitch != 0) rs.typeFilter = true;
  rs.readFilter = filter != nullptr ? filter : Endpoints_of_record;
  if (count > 0) {
    openRegion(vertices, count);
  } else {
    rs.readMode = kTopological;
    rs.readJunction = junction;
    rs.readIndex = 0;
  }
  rs.markReads = markSwitch != 0;
  if (!rs.markReads) return;
  // One more step would wrap to 0, and every record would then pass the >= test as already read.
  // Clearing all marks lets the numbering restart at 1.
  if (rs.readGeneration == 65535) {
    Clear_read_marks();
    rs.readGeneration = 1;
  } else {
    ++rs.readGeneration;
  }
}

vrRecord* Next_locational_record() {
  if (rs.readMode == kTopological) {
    vrRecord* j = rs.readJunction;
    if (j == nullptr) return nullptr;
    // The count is asked for again at each step, so references appended while the read is open are
    // still reached.
    while (rs.readIndex < junctionRefCount(j)) {
      vrRecord* r = V_Get_topo_ref(j, rs.readIndex++);
      if (r == nullptr || !vrTypeIn(r, VR_MASK_LINKS)) continue;
      const vrLinkRecord* l = vrAsLink(r);
      // A junction may also list links that merely pass through it; those that end elsewhere are
      // skipped.
      if (l->startJunction != j && l->endJunction != j) continue;
      if (!passedOver(r)) return r;
    }
    return nullptr;
  }
  if (rs.readMode != kSpatial) return nullptr;
  while (vrRecord* r = Quadtree_next(rs.readQuery)) {
    if (passedOver(r)) continue;
    uint16_t x1, y1, x2, y2;
    rs.readFilter(r, &x1, &y1, &x2, &y2);
    // One end inside is enough. A record that crosses the region with both ends outside is not
    // returned.
    if (inRegion(x1, y1) || inRegion(x2, y2)) return r;
  }
  return nullptr;
}

void Close_locational_read() {
  releaseQuery();
  // Next_locational_record returns null from here until another read is opened.
  rs.readMode = kNone;
}

void Clear_read_marks() {
  for (vrRecord* o = V_Get_root()->next; o != nullptr; o = o->next)
    for (vrRecord* head : vrAsObject(o)->lists)
      for (vrRecord* r = head; r != nullptr; r = r->next) r->readMark = 0;
  // Must not be called during a marking read: with the number at 0, every remaining record would
  // count as already read.
  rs.readGeneration = 0;
}
