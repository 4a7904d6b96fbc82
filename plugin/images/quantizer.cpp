// The octree colour quantizer. Memory stays bounded by the leaf limit: the
// tree is folded after every colour that passes it.
#include "plugin/images/quantizer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Colours pass from AddColor down the tree to a leaf, where their channel sums and pixel count
// grow, and GetPalette later divides the one by the other. Inner nodes are also chained, newest
// first, in one reducible list per level, from which reduceTree takes the next node to fold. The
// tree owns its nodes, while those lists and the remembered last leaf only point into it, so code
// that deletes a node must leave neither pointing at it.
struct CQuantizer::Node {
  bool leaf = false;
  int64_t count = 0;
  int64_t sum[4] = {};
  Node *child[8] = {};
  Node *next = nullptr; // in its level's reducible list
};

namespace {

int childCode(uint8_t c0, uint8_t c1, uint8_t c2, int level) {
  // Level 0 looks at the top bit: c0 = 0x80, c1 = 0, c2 = 0xFF gives 4 + 0 + 1 = child 5.
  const int shift = 7 - level;
  return (((c0 >> shift) & 1) << 2) | (((c1 >> shift) & 1) << 1) | ((c2 >> shift) & 1);
}

uint32_t entry(const int64_t sum[4], int64_t count) {
  // Blue first: the palette's byte order.
  const auto mean = [&](int c) { return static_cast<uint32_t>(count > 0 ? sum[c] / count : 0) & 0xFFu; };
  return mean(2) | (mean(1) << 8) | (mean(0) << 16) | (mean(3) << 24);
}

} // namespace

CQuantizer::CQuantizer(int requested, int colourBits)
    : maxLeaves_(requested < 16 ? 16 : requested), requested_(requested),
      colourBits_(colourBits > 7 ? 8 : std::max(colourBits, 1)) {}

CQuantizer::~CQuantizer() {
  freeTree(root_);
  root_ = nullptr;
}

void CQuantizer::freeTree(Node *node) {
  if (node == nullptr) return;
  for (Node *c : node->child) freeTree(c);
  delete node;
}

CQuantizer::Node *CQuantizer::makeNode(int level) {
  Node *node = new Node;
  lastLeaf_ = nullptr;
  if (level == colourBits_) {
    node->leaf = true;
    ++leafCount_;
  } else {
    node->next = reducible_[level];
    reducible_[level] = node;
  }
  return node;
}

void CQuantizer::AddColor(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
  const uint32_t colour = c0 | (uint32_t(c1) << 8) | (uint32_t(c2) << 16);
  // A repeat of the last colour skips the descent; c3 is not compared because it does not steer
  // the path.
  Node *node = lastLeaf_ != nullptr && lastColour_ == colour ? lastLeaf_ : nullptr;
  if (node == nullptr) {
    Node **slot = &root_;
    for (int level = 0;; ++level) {
      if (*slot == nullptr) *slot = makeNode(level);
      node = *slot;
      if (node->leaf) break;
      slot = &node->child[childCode(c0, c1, c2, level)];
    }
  }
  ++node->count;
  node->sum[0] += c0, node->sum[1] += c1, node->sum[2] += c2, node->sum[3] += c3;
  lastLeaf_ = node;
  lastColour_ = colour;
  while (leafCount_ > maxLeaves_) reduceTree();
}

void CQuantizer::reduceTree() {
  // Starting at the deepest level that has an inner node means the children folded below are
  // leaves, so no subtree is lost when they are deleted.
  int level = colourBits_ - 1;
  while (level > 0 && reducible_[level] == nullptr) --level;
  Node *node = reducible_[level];
  if (node == nullptr) return;
  reducible_[level] = node->next;
  node->next = nullptr;
  int children = 0;
  for (Node *&c : node->child) {
    if (c == nullptr) continue;
    node->count += c->count;
    for (int k = 0; k < 4; ++k) node->sum[k] += c->sum[k];
    delete c;
    c = nullptr;
    ++children;
  }
  node->leaf = true;
  // Three children folded into one leaf change the count by 1 - 3 = -2; a single child changes
  // nothing, which is why AddColor repeats the fold in a loop.
  leafCount_ += 1 - children;
  lastLeaf_ = nullptr;
}

int CQuantizer::GetPalette(uint32_t *destination) const {
  if (requested_ <= 0 || root_ == nullptr) return 0;
  std::vector<const Node *> leaves;
  leaves.reserve(static_cast<size_t>(leafCount_));
  std::vector<const Node *> stack{root_};
  while (!stack.empty()) {
    const Node *n = stack.back();
    stack.pop_back();
    if (n->leaf) {
      leaves.push_back(n);
      continue;
    }
    // Pushed from 7 down so that child 0 is popped first and the leaves come out in tree order,
    // which puts related colours side by side for the merge below.
    for (int c = 7; c >= 0; --c)
      if (n->child[c] != nullptr) stack.push_back(n->child[c]);
  }
  const int total = static_cast<int>(leaves.size());
  if (total <= requested_) {
    for (int i = 0; i < total; ++i) destination[i] = entry(leaves[i]->sum, leaves[i]->count);
    return total;
  }
  // Fewer colours than the 16 leaves kept: runs of neighbouring leaves merged
  // by pixel-weighted means.
  const int64_t n = requested_;
  for (int64_t i = 0; i < n; ++i) {
    int64_t sum[4] = {}, count = 0;
    // With 16 leaves and 5 requested the runs are 0-2, 3-5, 6-8, 9-11 and 12-15; none is empty
    // because total exceeds n.
    for (int64_t k = i * total / n; k < (i + 1) * total / n; ++k) {
      const Node &leaf = *leaves[size_t(k)];
      if (leaf.count == 0) continue;
      count += leaf.count;
      // Each leaf's mean colour weighted by its pixels.
      for (int c = 0; c < 4; ++c) sum[c] += leaf.sum[c] / leaf.count * leaf.count;
    }
    destination[i] = entry(sum, count);
  }
  return requested_;
}
