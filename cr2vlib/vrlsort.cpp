// List sort. The items are sorted in a scratch array (std::sort: not stable)
// and the nodes relinked in item order. Not reentrant: one static area.
#include "cr2vlib/vrlsort.h"

#include <algorithm>
#include <cstddef>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"

namespace {

constexpr const char* kSource = "cr2vlib/source/lsort";
constexpr size_t kAreaBytes = 2048;
alignas(OGMM_ALIGN) unsigned char scratchArea[kAreaBytes];

size_t countNodes(vrRecord* first) {
  size_t n = 0;
  for (vrRecord* r = first; r != nullptr; r = r->next) ++n;
  return n;
}

// The static area when the list fits, else one from the object memory.
template <class Item>
Item* areaFor(size_t n, const char* who, long line) {
  // With 8-byte pointers a vrSortItem takes 16 bytes, so 128 items still fit in the 2048 bytes,
  // while 129 ask the object memory for 2064.
  if (n <= kAreaBytes / sizeof(Item)) return reinterpret_cast<Item*>(scratchArea);
  auto* area = static_cast<Item*>(ogmmAlloc(uint64_t(n) * sizeof(Item)));
  if (area == nullptr) vrLogError(kSource, line, VR_LEVEL_FATAL, VR_ERR_NOMEM, who, nullptr, 0);
  return area;
}

template <class Item>
void releaseArea(Item* area) {
  // The address alone tells where the area came from; the static one must never reach ogmmFree.
  if (reinterpret_cast<unsigned char*>(area) != scratchArea) ogmmFree(area);
}

// Neighbours are taken from the sorted array, not from the old links, so overwriting prev and next
// on the way loses nothing. Needs n of at least 1, since items[0] gives the new head.
template <class NodeOf, class Item>
vrRecord* relink(Item* items, size_t n, NodeOf nodeOf) {
  for (size_t i = 0; i < n; ++i) {
    vrRecord* node = nodeOf(items[i]);
    node->prev = i == 0 ? nullptr : nodeOf(items[i - 1]);
    node->next = i + 1 == n ? nullptr : nodeOf(items[i + 1]);
  }
  return nodeOf(items[0]);
}

vrRecord* swapPair(vrRecord* first) {
  vrRecord* second = first->next;
  second->prev = nullptr;
  second->next = first;
  first->prev = second;
  first->next = nullptr;
  return second;
}

// Keeps the low half of the key and reads it as signed: 0xFFFFFFFF becomes -1, and 0x100000005
// becomes 5.
int32_t low32(int64_t key) { return int32_t(uint32_t(uint64_t(key))); }

}  // namespace

vrRecord* Sort_list_by_key(vrRecord* first, vrSortKeyFunc key, vrSortItemCompare compare) {
  size_t n = countNodes(first);
  if (n == 0) return nullptr;
  if (n == 1) return first;
  if (n == 2) {
    vrSortItem a{first, key(first)}, b{first->next, key(first->next)};
    // Two nodes need no scratch area, and a tie keeps their order, which the std::sort path does
    // not promise.
    return compare(&a, &b) <= 0 ? first : swapPair(first);
  }
  auto* items = areaFor<vrSortItem>(n, "Sort_list_by_key - Insufficient memory", 70);
  if (items == nullptr) return first;
  size_t i = 0;
  // Each key is computed once here, so the comparator works on stored values however often the
  // sort calls it.
  for (vrRecord* r = first; r != nullptr; r = r->next) items[i++] = {r, key(r)};
  std::sort(items, items + n,
            [compare](const vrSortItem& a, const vrSortItem& b) { return compare(&a, &b) < 0; });
  vrRecord* head = relink(items, n, [](const vrSortItem& it) { return it.node; });
  releaseArea(items);
  return head;
}

vrRecord* Sort_list(vrRecord* first, vrSortNodeCompare compare) {
  size_t n = countNodes(first);
  if (n == 0) return nullptr;
  if (n == 1) return first;
  if (n == 2) {
    vrRecord* a = first;
    vrRecord* b = first->next;
    return compare(&a, &b) <= 0 ? first : swapPair(first);
  }
  auto* nodes = areaFor<vrRecord*>(n, "Sort_list - Insufficient memory", 118);
  if (nodes == nullptr) return first;
  size_t i = 0;
  for (vrRecord* r = first; r != nullptr; r = r->next) nodes[i++] = r;
  // The comparator receives the addresses of array slots, and only a negative result counts as
  // before. It must order the nodes consistently, as std::sort requires a strict weak ordering.
  std::sort(nodes, nodes + n,
            [compare](vrRecord* const& a, vrRecord* const& b) { return compare(&a, &b) < 0; });
  vrRecord* head = relink(nodes, n, [](vrRecord* r) { return r; });
  releaseArea(nodes);
  return head;
}

int Compare_key_ascending(const vrSortItem* a, const vrSortItem* b) {
  int32_t x = low32(a->key), y = low32(b->key);
  // Compared rather than subtracted, because a difference such as INT32_MIN - 1 would overflow.
  return x < y ? -1 : x > y ? 1 : 0;
}

int Compare_key_descending(const vrSortItem* a, const vrSortItem* b) {
  return -Compare_key_ascending(a, b);
}
