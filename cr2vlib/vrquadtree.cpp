// The spatial quadtree: creation, point codes, filing and removal in bucket
// chains, and rectangle queries that list buckets children first, in child
// index order, so that a query walks the cells in one fixed spatial order.
#include "cr2vlib/vrquadtree.h"

#include <bit>

#include "cr2vlib/vrerror.h"
#include "korvane/rastheap.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/vrquadtree";

void outOfMemory(const char* text, long line) {
  vrLogError(kSource, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, text, nullptr, 0);
}

// The zeroed memory leaves next and the other three slots null, which the chain walks rely on.
vrQuadBucket* newBucket(vrRecord* record) {
  auto* b = static_cast<vrQuadBucket*>(heap_alloc_zeroed(1, sizeof(vrQuadBucket)));
  if (b == nullptr) return nullptr;
  b->items[0] = record;
  b->count = 1;
  b->compacted = 1;
  return b;
}

// Closes up the holes of slots 0, 1 and 2, each looked at once in that order.
void squeeze(vrQuadBucket* b) {
  for (int slot = 0; slot < VR_QUAD_BUCKET_ITEMS - 1; ++slot) {
    if (b->items[slot] != nullptr) continue;
    // Moves the later items down one slot, keeping their order: A, hole, C, D becomes A, C, D,
    // hole with count 3.
    for (int k = slot; k < VR_QUAD_BUCKET_ITEMS - 1; ++k) b->items[k] = b->items[k + 1];
    b->items[VR_QUAD_BUCKET_ITEMS - 1] = nullptr;
    --b->count;
  }
  b->compacted = 1;
}

// Walks by the address of the link, so that an empty node and the end of a chain are extended in
// the same way. Nothing checks for duplicates: a record added twice is filed twice.
bool addToChain(vrQuadNode* node, vrRecord* record) {
  vrQuadBucket** link = &node->bucket;
  for (;;) {
    vrQuadBucket* b = *link;
    if (b == nullptr) return (*link = newBucket(record)) != nullptr;
    // A full bucket is worth squeezing only if something was removed since the last time;
    // otherwise the walk goes on to the next one.
    if (b->count == VR_QUAD_BUCKET_ITEMS && b->compacted == 0) squeeze(b);
    if (b->count < VR_QUAD_BUCKET_ITEMS) {
      b->items[b->count++] = record;
      return true;
    }
    link = &b->next;
  }
}

int childIndex(int32_t x, int32_t y, int32_t bit) {
  return ((y & bit) != 0 ? 1 : 0) + ((x & bit) != 0 ? 2 : 0);
}

struct Corner {
  int32_t x, y;
  int level;
};

// Unpacks a point code: level in bits 0-3, y origin in bits 8-19, x origin in bits 20-31, both in
// steps of unit. The quadrant then picks one of the four cells at that origin. The level indexes
// levelSize, so the code must have passed validCode.
Corner cornerOf(const vrQuadtree* tree, uint32_t code, uint32_t quadrant) {
  const int level = int(code & 15u);
  const int32_t s = tree->levelSize[level];
  const int32_t ox = int32_t(code >> 20) * tree->unit;
  const int32_t oy = int32_t((code >> 8) & 0xFFFu) * tree->unit;
  const bool right = quadrant == 0x20 || quadrant == 0x10;
  const bool below = quadrant == 0x40 || quadrant == 0x10;
  return {ox + (right ? s : 0), oy + (below ? s : 0), level};
}

// Levels stop at 11, so the outside code 15 can never be mistaken for one.
bool validCode(const vrQuadtree* tree, uint32_t code) {
  return code != VR_QUAD_OUTSIDE && int(code & 15u) <= tree->lastLevel;
}

// Looks at all slots and not at count, because a removal leaves a hole without lowering the count.
bool isEmpty(const vrQuadBucket* b) {
  for (const vrRecord* item : b->items)
    if (item != nullptr) return false;
  return true;
}

// Releases the run of empty buckets that ends the node's chain.
void releaseEmptyTail(vrQuadNode* node) {
  // Address of the link to the first bucket of the current empty run; a filled bucket starts the
  // search afresh. In filled, empty, filled, empty, empty only the last two go.
  vrQuadBucket** runStart = nullptr;
  for (vrQuadBucket** link = &node->bucket; *link != nullptr; link = &(*link)->next) {
    if (!isEmpty(*link)) {
      runStart = nullptr;
    } else if (runStart == nullptr) {
      runStart = link;
    }
  }
  if (runStart == nullptr) return;
  for (vrQuadBucket* b = *runStart; b != nullptr;) {
    vrQuadBucket* next = b->next;
    heap_free(b);
    b = next;
  }
  *runStart = nullptr;
}

// Frees what hangs below the node but not the node itself, since the root is part of the tree's
// own block.
void freeNodes(vrQuadNode* node) {
  for (vrQuadNode* c : node->child) {
    if (c == nullptr) continue;
    freeNodes(c);
    heap_free(c);
  }
  for (vrQuadBucket* b = node->bucket; b != nullptr;) {
    vrQuadBucket* next = b->next;
    heap_free(b);
    b = next;
  }
}

// Appends entries at the tail, so the list keeps the order of the walk. After a failure the
// entries made so far stay on first for the caller to free.
struct Collector {
  vrQuadEntry* first = nullptr;
  vrQuadEntry* last = nullptr;
  bool failed = false;

  void take(const vrQuadNode* node) {
    for (vrQuadBucket* b = node->bucket; b != nullptr && !failed; b = b->next) {
      auto* e = static_cast<vrQuadEntry*>(heap_alloc_zeroed(1, sizeof(vrQuadEntry)));
      if (e == nullptr) {
        failed = true;
        return;
      }
      e->bucket = b;
      (last != nullptr ? last->next : first) = e;
      last = e;
    }
  }
  void whole(const vrQuadNode* node) {
    for (const vrQuadNode* c : node->child)
      if (c != nullptr) whole(c);
    take(node);
  }
};

struct Rect {
  int32_t ax, ay, bx, by;  // relative, ordered
};

// Here s is the size of the node's children, half of what the node covers. Below minCell there are
// no children left to visit.
void collect(const vrQuadtree* tree, const vrQuadNode* node, int32_t ox, int32_t oy, int32_t s,
             const Rect& r, Collector& out) {
  if (s >= tree->minCell) {
    for (int i = 0; i < 4; ++i) {
      const vrQuadNode* c = node->child[i];
      if (c == nullptr) continue;
      const int32_t cx = ox + ((i & 2) != 0 ? s : 0);
      const int32_t cy = oy + ((i & 1) != 0 ? s : 0);
      // Cells that only touch the rectangle are kept, so points on its edge are not missed.
      if (cx > r.bx || cx + s < r.ax || cy > r.by || cy + s < r.ay) continue;
      // A cell strictly inside needs no more tests below it. A cell from 64 to 128 is taken whole
      // for 63..129, but for 63..128 its children are tested one by one.
      if (cx > r.ax && cx + s < r.bx && cy > r.ay && cy + s < r.by) {
        out.whole(c);
      } else {
        collect(tree, c, cx, cy, s / 2, r, out);
      }
    }
  }
  out.take(node);
}

void freeEntries(vrQuadEntry* e) {
  while (e != nullptr) {
    vrQuadEntry* next = e->next;
    heap_free(e);
    e = next;
  }
}

}  // namespace

vrQuadtree* Create_quadtree(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t minCellSize) {
  // Held to 1..32768 before rounding up, so the result is a power of two within that range: 100
  // becomes 128.
  const int32_t asked = minCellSize < 1 ? 1 : minCellSize > 32768 ? 32768 : minCellSize;
  const int32_t cell = int32_t(std::bit_ceil(uint32_t(asked)));
  auto* tree = static_cast<vrQuadtree*>(heap_alloc_zeroed(1, sizeof(vrQuadtree)));
  if (tree == nullptr) {
    outOfMemory("Create_quadtree - Insufficient memory", __LINE__);
    return nullptr;
  }
  const int32_t width = x1 - x0, height = y1 - y0;
  // Halved while both sides of the bounds are smaller. For 1000 by 600 and a cell of 16, root
  // stops at 512, since 1000 is no longer below it; two children of 512 still cover 1024.
  int32_t root = 32768;
  while (cell < root && width < root && height < root) root /= 2;
  tree->rootSize = root;
  int levels = 0;
  // That tree gets the sizes 512, 256, 128, 64, 32 and 16, so lastLevel is 5.
  for (int32_t size = root; size >= cell && levels < VR_QUAD_MAX_LEVELS; size /= 2)
    tree->levelSize[levels++] = size;
  tree->lastLevel = levels - 1;
  // The level limit may stop the sizes above the asked cell: root 32768 with cell 1 ends at 16,
  // which is 32768 >> 11. Codes must use that size.
  tree->minCell = (root >> 11) > cell ? (root >> 11) : cell;
  // Root 32768 gives 16, so origins below 65536 become at most 4095 and fit 12 bits. minCell is a
  // multiple of unit, so origins come back from a code exactly.
  tree->unit = 2 * (root / 4095) > 0 ? 2 * (root / 4095) : 1;
  tree->x0 = x0, tree->y0 = y0, tree->x1 = x1, tree->y1 = y1;
  tree->width = width, tree->height = height;
  return tree;
}

uint32_t Quadtree_point_code(const vrQuadtree* tree, int32_t x, int32_t y) {
  const int64_t rx = int64_t(x) - tree->x0, ry = int64_t(y) - tree->y0;
  if (rx < 0 || ry < 0 || rx > tree->width || ry > tree->height) return VR_QUAD_OUTSIDE;
  // Bounds wider than 65535 pixels reach past what the root covers.
  if (rx >= 2 * int64_t(tree->rootSize) || ry >= 2 * int64_t(tree->rootSize))
    return VR_QUAD_OUTSIDE;
  const int32_t cx = int32_t(rx / tree->minCell), cy = int32_t(ry / tree->minCell);
  static constexpr uint32_t kQuadrant[4] = {0x80, 0x40, 0x20, 0x10};  // by childIndex
  // The low bit of each cell number picks the quadrant, and the rest gives the origin of the pair.
  // With minCell 16 and unit 1, relative point (50, 20) is in cell (3, 1): quadrant 0x10, origin
  // (32, 0). cornerOf turns that into (48, 16).
  const uint32_t bit = kQuadrant[(cy & 1) + 2 * (cx & 1)];
  const uint32_t ox = uint32_t(cx & ~1) * uint32_t(tree->minCell);
  const uint32_t oy = uint32_t(cy & ~1) * uint32_t(tree->minCell);
  return uint32_t(tree->lastLevel) | bit | (oy / uint32_t(tree->unit)) << 8 |
         (ox / uint32_t(tree->unit)) << 20;
}

int Quadtree_insert(vrRecord* record, uint32_t code, vrQuadtree* tree) {
  // A point outside the bounds is not filed, yet this is no failure.
  if (!validCode(tree, code)) return 1;
  for (uint32_t quadrant = 0x80; quadrant >= 0x10; quadrant >>= 1) {
    if ((code & quadrant) == 0) continue;
    const Corner c = cornerOf(tree, code, quadrant);
    vrQuadNode* node = &tree->root;
    bool ok = true;
    // Each step reads one binary digit of the corner. For (48, 16) under root 512 the child
    // indexes are 0, 0, 0, 0, 2, 3.
    for (int step = 0, bit = tree->rootSize; step <= c.level; ++step, bit /= 2) {
      // A reference to the parent's slot, so a new node is already hung in the tree and is freed
      // with it even if a later step fails.
      vrQuadNode*& child = node->child[childIndex(c.x, c.y, bit)];
      if (child == nullptr) {
        child = static_cast<vrQuadNode*>(heap_alloc_zeroed(1, sizeof(vrQuadNode)));
        if (child == nullptr) {
          ok = false;
          break;
        }
      }
      node = child;
    }
    if (!ok || !addToChain(node, record)) {
      outOfMemory("Quadtree_insert - Insufficient memory", __LINE__);
      return 0;
    }
  }
  return 1;
}

void Quadtree_remove(vrRecord* record, uint32_t code, vrQuadtree* tree) {
  if (!validCode(tree, code)) return;
  for (uint32_t quadrant = 0x80; quadrant >= 0x10; quadrant >>= 1) {
    if ((code & quadrant) == 0) continue;
    const Corner c = cornerOf(tree, code, quadrant);
    vrQuadNode* node = &tree->root;
    for (int step = 0, bit = tree->rootSize; node != nullptr && step <= c.level; ++step, bit /= 2)
      node = node->child[childIndex(c.x, c.y, bit)];
    if (node == nullptr) continue;
    vrQuadBucket* hit = nullptr;
    // Only the first match goes; a second filing in the same cell would stay.
    for (vrQuadBucket* b = node->bucket; b != nullptr && hit == nullptr; b = b->next)
      for (int i = 0; i < b->count; ++i)
        if (b->items[i] == record) {
          b->items[i] = nullptr;
          // Tells addToChain that a squeeze may win a slot here.
          b->compacted = 0;
          hit = b;
          break;
        }
    // Only emptying the last bucket can lengthen the empty tail; one emptied in mid-chain stays
    // until then.
    if (hit != nullptr && hit->next == nullptr && isEmpty(hit)) releaseEmptyTail(node);
  }
}

vrQuadQuery* Quadtree_query_rect(vrQuadtree* tree, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
  const int64_t rxa = int64_t(xa) - tree->x0, rxb = int64_t(xb) - tree->x0;
  const int64_t rya = int64_t(ya) - tree->y0, ryb = int64_t(yb) - tree->y0;
  const int64_t ax = rxa < rxb ? rxa : rxb, bx = rxa < rxb ? rxb : rxa;
  const int64_t ay = rya < ryb ? rya : ryb, by = rya < ryb ? ryb : rya;
  // Null stands for no overlap as well as for a lack of memory; the functions below accept it as
  // an empty query.
  if (bx < 0 || by < 0 || ax > tree->width || ay > tree->height) return nullptr;
  // Clamped to the area the root covers; nothing is filed beyond it.
  auto clamp = [&](int64_t v) {
    // The lower limit is -1 and not 0, so that cells at origin 0 can still lie strictly inside a
    // rectangle that starts before the bounds.
    return int32_t(v < -1 ? -1 : v > 2 * int64_t(tree->rootSize) ? 2 * int64_t(tree->rootSize) : v);
  };
  const Rect r{clamp(ax), clamp(ay), clamp(bx), clamp(by)};
  auto* query = static_cast<vrQuadQuery*>(heap_alloc_zeroed(1, sizeof(vrQuadQuery)));
  Collector out;
  if (query != nullptr) collect(tree, &tree->root, 0, 0, tree->rootSize, r, out);
  if (query == nullptr || out.failed) {
    freeEntries(out.first);
    heap_free(query);
    outOfMemory("Quadtree_query_rect - Insufficient memory", __LINE__);
    return nullptr;
  }
  query->first = query->current = out.first;
  return query;
}

// Goes on from the saved slot at each call and keeps returning null after the end. A record filed
// under two cells comes up once for each that was collected, so callers must expect repeats.
vrRecord* Quadtree_next(vrQuadQuery* query) {
  if (query == nullptr) return nullptr;
  while (query->current != nullptr) {
    const vrQuadBucket* b = query->current->bucket;
    while (query->slot < b->count) {
      vrRecord* item = b->items[query->slot++];
      if (item != nullptr) return item;
    }
    query->current = query->current->next;
    query->slot = 0;
  }
  return nullptr;
}

void Quadtree_rewind(vrQuadQuery* query) {
  if (query == nullptr) return;
  query->current = query->first;
  query->slot = 0;
}

// Only the entries are freed: the buckets they point to belong to the tree.
void Quadtree_free_query(vrQuadQuery* query) {
  if (query == nullptr) return;
  freeEntries(query->first);
  heap_free(query);
}

void Free_quadtree(vrQuadtree* tree) {
  if (tree == nullptr) return;
  freeNodes(&tree->root);
  heap_free(tree);
}
