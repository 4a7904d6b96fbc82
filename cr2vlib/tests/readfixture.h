// The fixture of the tests that read records back through the locational
// read: object memory, a scratch toolkit heap that must be empty again at the
// end, and an empty record store with one object current; the read, its tree
// and the selection are closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrquadtree.h"
#include "cr2vlib/vrstruct.h"
#include "korvane/rastheap.h"
#include "platform/heap.h"

namespace vrtest {

class WithReadObject : public WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    saved = rastHeap;
    rastHeap = HeapCreate(0, 0, 0);
    V_Set_root(nullptr);
    V_End_selection();
    object = V_Create_object();
    V_Set_current_object(object);
  }
  void TearDown() override {
    Close_locational_read();
    Set_read_tree(nullptr);
    Free_quadtree(tree);
    tree = nullptr;
    V_End_selection();
    V_Set_root(nullptr);
    EXPECT_EQ(HeapBytesInUse(rastHeap), 0u);
    HeapDestroy(rastHeap);
    rastHeap = saved;
    WithMemory::TearDown();
  }

  HeapHandle saved = nullptr;
  vrRecord* object = nullptr;
  vrQuadtree* tree = nullptr;
};

}  // namespace vrtest
