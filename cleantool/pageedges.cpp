// Page edges: the content box of the page's objects, the large objects that
// touch it taken out of the page into pictures of their own, and the life of
// the EdgeSet that holds them until the border cleaning puts back what is not
// border.
#include "cleantool/pageedges.h"

#include <algorithm>

#include "korvane/mirror.h"
#include "korvane/sline.h"
#include "rastapi/rastapi.h"

namespace {

// Builds the whole set or nothing: page->edgeSet is assigned only once both blocks exist, so after
// a failure it stays null and the next edge object tries again.
bool makeEdgeSet(scPage* page) {
  auto* set = static_cast<EdgeSet*>(heap_alloc_zeroed(1, sizeof(EdgeSet)));
  if (set == nullptr) return false;
  const uint32_t longer = uint32_t(std::max(page->width, page->height));
  // Sized by the longer side because strips are sought in the transposed picture too, whose rows
  // are as long as the page is high.
  set->runs = alloc_sline(2 * (longer + 3));
  // Two polygon records followed by their eight vertices, in one block.
  set->outlines = static_cast<G_PGON*>(
      heap_alloc_zeroed(1, 2 * sizeof(G_PGON) + 8 * sizeof(G_POINT)));
  if (set->runs == nullptr || set->outlines == nullptr) {
    if (set->runs != nullptr) free_sline(set->runs);
    heap_free(set->outlines);
    heap_free(set);
    return false;
  }
  // The vertices live in the block of the two records, so they are released with it and must not
  // be freed alone. Both polygons start as the page's active area, each with its own copy.
  auto* vertices = reinterpret_cast<G_POINT*>(set->outlines + 2);
  const G_POINT area[4] = {{double(page->xmin), double(page->ymin)},
                           {double(page->xmax), double(page->ymin)},
                           {double(page->xmax), double(page->ymax)},
                           {double(page->xmin), double(page->ymax)}};
  for (int k = 0; k < 2; ++k) {
    set->outlines[k].vertcnt = 4;
    set->outlines[k].closed = 1;
    set->outlines[k].vertlst = vertices + 4 * k;
    std::copy(area, area + 4, vertices + 4 * k);
  }
  page->edgeSet = set;
  return true;
}

// A transposed copy of the picture, or null; a copy the mirror refused is no
// transpose.
TPicture* transposedCopy(const TPicture* picture) {
  TPicture* copy = CopyTPicture(picture);
  if (copy == nullptr) return nullptr;
  if (MirrorDiagonalTPicture(copy) == 0) {
    FreeTPicture(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

// The box starts inverted, so when nothing is counted it comes back as (width, height, 0, 0); test
// the returned count before using it.
int contentBoxOfObjects(scObject* objects, int32_t width, int32_t height, int32_t minWidth,
                        int32_t minHeight, double* box) {
  double xmin = width, ymin = height, xmax = 0, ymax = 0;
  int counted = 0;
  for (const scObject* o = objects; o != nullptr; o = o->next) {
    if (o->height < minHeight && o->width < minWidth) continue;
    xmin = std::min(xmin, double(o->xmin));
    ymin = std::min(ymin, double(o->ymin));
    xmax = std::max(xmax, double(o->xmax));
    ymax = std::max(ymax, double(o->ymax));
    ++counted;
  }
  if (box != nullptr) {
    box[0] = xmin;
    box[1] = ymin;
    box[2] = xmax;
    box[3] = ymax;
  }
  return counted;
}

// The comparison is strict and all four sides must pass. At 300 dpi a box exactly 150 pixels
// inside the left side still counts as near.
bool farFromContentSides(const scPage* page, double xmin, double ymin, double xmax,
                         double ymax) {
  const double half = page->dpi / 2;
  const double* c = page->contentBox;
  return xmin - c[0] > half && ymin - c[1] > half && c[2] - xmax > half && c[3] - ymax > half;
}

int findPageEdges(scPage* page, int mode) {
  if (page == nullptr || page->image == nullptr || page->dpi <= 0) return 0;
  const int32_t least = page->dpi / 64 + 1;
  double box[4];
  if (contentBoxOfObjects(page->objects, page->width, page->height, least, least, box) == 0)
    return 0;
  if (box[0] >= box[2] || box[1] >= box[3]) return 0;
  // Content must span at least an inch each way. Everything up to here works on the local box, so
  // a 0 leaves the page's stored box alone.
  if (box[2] - box[0] + 1 < page->dpi || box[3] - box[1] + 1 < page->dpi) return 0;
  // Must be stored before the grab, which takes its length limits and its distance test from
  // page->contentBox.
  std::copy(box, box + 4, page->contentBox);
  grabEdgeObjects(page, mode);
  return 1;
}

int grabEdgeObjects(scPage* page, int mode) {
  const double spanX = page->contentBox[2] - page->contentBox[0];
  const double spanY = page->contentBox[3] - page->contentBox[1];
  // Mode 1 accepts shorter objects: over a span of 2000 pixels it asks for 800, other modes for
  // 1000.
  const int32_t minLenX = mode == 1 ? int32_t(spanX / 2.5) : int32_t(spanX * 0.5);
  const int32_t minLenY = mode == 1 ? int32_t(spanY / 2.5) : int32_t(spanY * 0.5);
  page->minStripLenX = minLenX;
  page->minStripLenY = minLenY;
  const int32_t D = int32_t(0.75 * page->dpi);
  int sum = 0;
  for (int32_t i = 0; i < page->objectCount; ++i) {
    scObject* o = page->objectArray[i];
    if (o->height < minLenY && o->width < minLenX) continue;
    // Leaves solid, squarish blocks in the page. At 300 dpi D is 225, so an object 300 high and
    // 250 wide with more than 37500 black pixels is passed over, while a long thin one goes on.
    const bool compact = ((o->height >= D && o->width >= D / 2) ||
                          (o->width >= D && o->height >= D / 2)) &&
                         int64_t(o->mass) > int64_t(o->width) * o->height / 2 &&
                         std::max(o->width, o->height) < 4 * std::min(o->width, o->height);
    if (compact) continue;
    if (farFromContentSides(page, o->xmin, o->ymin, o->xmax, o->ymax)) continue;
    EdgeObject* edge = newEdgeObject(page);
    if (edge == nullptr) {
      page->edgeFailure = 1;
      continue;
    }
    // The class is set before any pixel moves, so when a later step fails and the loop goes on,
    // freeEdgeSet still recognises the object and puts its pixels back.
    o->objClass = kObjectEdge;
    edge->object = o;
    if (eraseObject(edge->picture, page->image, o) == 0) {
      page->edgeFailure = 1;
      continue;
    }
    edge->transposed = transposedCopy(edge->picture);
    if (edge->transposed == nullptr) {
      page->edgeFailure = 1;
      continue;
    }
    // Takes no edge argument: it works on the newest object, which newEdgeObject has just put at
    // the head of the list.
    sum += analyseEdgeObject(page);
    if (edge->failed != 0) page->edgeFailure = 1;
  }
  if (sum > 0) setPageOutlines(page, keepBestCreasePerSide(page));
  return sum;
}

// The set is made with the first edge object, so a page without any has none. The record is linked
// in only after its picture exists, which keeps half-made entries out of the list.
EdgeObject* newEdgeObject(scPage* page) {
  if (page->edgeSet == nullptr && !makeEdgeSet(page)) return nullptr;
  auto* edge = static_cast<EdgeObject*>(heap_alloc_zeroed(1, sizeof(EdgeObject)));
  if (edge == nullptr) return nullptr;
  edge->picture = rastAllocRegisterImage(page->image);
  if (edge->picture == nullptr) {
    heap_free(edge);
    return nullptr;
  }
  // At 300 dpi samples lie 30 pixels apart, and a page 3300 pixels long allows 110 of them.
  edge->cellSpacing = page->dpi / 10;
  // Below 10 dpi there is no spacing and so no cell: such strips are skipped.
  edge->cellLimit =
      edge->cellSpacing > 0 ? std::max(page->width, page->height) / edge->cellSpacing : 0;
  edge->next = page->edgeSet->objects;
  page->edgeSet->objects = edge;
  return edge;
}

// An object without a picture has nothing to return and counts as success.
int putEdgeObjectBack(scPage* page, EdgeObject* edge) {
  if (edge->picture == nullptr) return 1;
  return rastOrImage(page->image, edge->picture, 1) != 0 ? 1 : 0;
}

// The scObjects must still be alive here, since their class decides what goes back. Pixels are
// returned before the picture holding them is freed; clearing the pointers and the class makes a
// second call harmless.
void freeEdgeSet(scPage* page) {
  if (page == nullptr || page->edgeSet == nullptr) return;
  for (EdgeObject* e = page->edgeSet->objects; e != nullptr; e = e->next) {
    // An object the border cleaning never reached is not lost with its picture.
    if (e->object != nullptr && e->object->objClass == kObjectEdge) {
      putEdgeObjectBack(page, e);
      e->object->objClass = 0;
    }
    if (e->picture != nullptr) rastFreeImage(e->picture);
    if (e->transposed != nullptr) FreeTPicture(e->transposed);
    e->picture = e->transposed = nullptr;
  }
}
