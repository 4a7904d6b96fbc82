// The octree colour quantizer: colours added one pixel at a time descend a
// tree by one bit of red, green and blue per level; equal colours meet in a
// leaf that sums them, and whenever there are more leaves than allowed the
// deepest, most recently made inner node is folded into a leaf. The palette
// is each leaf's mean colour.
#pragma once

#include <cstdint>

class CQuantizer {
public:
  // At most requested colours (16 leaves are kept below 16 and the palette
  // merged down); colourBits levels, 8 at most. A request of 0 or below
  // gives an empty palette.
  CQuantizer(int requested, int colourBits);
  virtual ~CQuantizer();
  CQuantizer(const CQuantizer &) = delete;
  CQuantizer &operator=(const CQuantizer &) = delete;

  // One pixel (red, green, blue, alpha). Throws std::bad_alloc when a node
  // cannot be made; the tree then keeps the nodes it had.
  void AddColor(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
  // Writes the reduced colours as blue, green, red, alpha bytes (blue in
  // byte 0) and returns how many; never more than the request, so a
  // destination of max(requested, 0) entries suffices.
  int GetPalette(uint32_t *destination) const;

  int LeafCount() const { return leafCount_; }

private:
  struct Node;
  Node *makeNode(int level);
  void reduceTree();
  static void freeTree(Node *node);

  Node *root_ = nullptr;
  int leafCount_ = 0;
  Node *reducible_[9] = {};
  int maxLeaves_ = 16;
  int requested_ = 0;
  int colourBits_ = 8;
  // The leaf the last colour reached; valid until the tree changes.
  Node *lastLeaf_ = nullptr;
  uint32_t lastColour_ = 0;
};
