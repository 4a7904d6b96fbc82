// Merging blobs: the merged blob's references and continuation records, a
// refused merge under every allocation failure, and which fields naming the
// released junction are renamed, checked against a scan of every record.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstate.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"

namespace {

using vrtest::blobAt;
using vrtest::continuations;
using vrtest::linkBetween;

class Merge : public vrtest::WithObject {
 protected:
  // A blob holding n fresh lines that start there.
  vrRecord* blobWith(int n, std::vector<vrRecord*>& lines) {
    vrRecord* blob = blobAt(int32_t(lines.size()), 0);
    for (int i = 0; i < n; ++i) {
      lines.push_back(V_Create_record(VR_LINE));
      vrAsLink(lines.back())->startJunction = blob;
      V_Add_topo_ref(blob, lines.back());
    }
    return blob;
  }
  static std::vector<vrRecord*> refsOf(vrRecord* blob) {
    std::vector<vrRecord*> refs;
    for (int i = 0; i < V_Ref_count(blob); ++i) refs.push_back(V_Get_topo_ref(blob, i));
    return refs;
  }
  static int needed(int n) { return n <= 11 ? 0 : (n - 11 + 18) / 19; }
  // Whether every slot of the blob's records past its count is empty.
  static bool clearPastCount(vrRecord* blob) {
    vrJunction* j = vrAsJunction(blob);
    for (int i = j->refCount; i < 11; ++i)
      if (j->refs[i] != nullptr) return false;
    int at = 11;
    for (vrContinuation* c = j->continuation; c != nullptr; c = c->next)
      for (vrRecord* r : c->refs)
        if (at++ >= j->refCount && r != nullptr) return false;
    return true;
  }
};

// Counts on both sides of the inline slots and of continuation records,
// with a's cursor left anywhere: a's references then b's, in order, and
// exactly the records they need.
TEST_F(Merge, ReferencesOfBothInOrderInTheRecordsTheyNeed) {
  const int sizes[] = {0, 1, 10, 11, 12, 29, 30, 31, 48, 49, 50, 68, 69, 70, 200};
  for (int na : sizes)
    for (int nb : sizes)
      for (int readAt : {-1, 0, na / 2, na - 1}) {
        SCOPED_TRACE(testing::Message() << na << " + " << nb << ", read at " << readAt);
        std::vector<vrRecord*> lines;
        vrRecord* a = blobWith(na, lines);
        vrRecord* b = blobWith(nb, lines);
        if (readAt >= 0 && readAt < na) V_Get_topo_ref(a, readAt);
        V_Merge_blobs(a, b);
        ASSERT_EQ(refsOf(a), lines);
        EXPECT_EQ(continuations(a), needed(na + nb));
        EXPECT_TRUE(clearPastCount(a));
        for (vrRecord* r : lines) EXPECT_EQ(vrAsLink(r)->startJunction, a);
        // The merged blob grows and reads on from where the merge left it.
        vrRecord* more = V_Create_record(VR_LINE);
        V_Add_topo_ref(a, more);
        lines.push_back(more);
        EXPECT_EQ(refsOf(a), lines);
        EXPECT_EQ(continuations(a), needed(na + nb + 1));
        EXPECT_EQ(vrtest::listLength(V_Get_current_object(), VR_BLOB), 1);
        vrtest::freshObject();
      }
}

// A big blob merged into a small one and the other way round, again and
// again, against a model of their references.
TEST_F(Merge, BlobsMergedInTurnKeepTheirReferences) {
  std::mt19937 random(5);
  std::vector<vrRecord*> lines, model;
  vrRecord* kept = blobWith(1, lines);
  model = lines;
  for (int step = 0; step < 60; ++step) {
    std::vector<vrRecord*> added;
    vrRecord* other = blobWith(int(random() % 700), added);
    if (random() % 2 == 0) {
      V_Merge_blobs(kept, other);
      model.insert(model.end(), added.begin(), added.end());
    } else {
      V_Merge_blobs(other, kept);
      model.insert(model.begin(), added.begin(), added.end());
      kept = other;
    }
    if (!model.empty() && random() % 3 == 0) {
      vrRecord* gone = model[random() % model.size()];
      V_Remove_topo_references(kept, gone);
      std::erase(model, gone);
    }
    ASSERT_EQ(refsOf(kept), model) << step;
    ASSERT_EQ(continuations(kept), needed(int(model.size()))) << step;
    ASSERT_TRUE(clearPastCount(kept)) << step;
    lines.insert(lines.end(), added.begin(), added.end());
  }
}

// Every allocation of a merge failed in turn, under both handlers: the merge
// is refused whole, both blobs as they were.
TEST_F(Merge, RefusedWholeWhenMemoryRunsOut) {
  const std::pair<int, int> cases[] = {{5, 300}, {30, 300}, {315, 5}, {310, 40}};
  for (std::pair<int, int> sizes : cases) {
    const int na = sizes.first, nb = sizes.second;
    SCOPED_TRACE(testing::Message() << na << " + " << nb);
    std::vector<vrRecord*> lines;
    vrRecord *a = nullptr, *b = nullptr;
    std::vector<vrRecord*> aRefs, bRefs;
    auto prepare = [&] {
      vrtest::freshObject();
      lines.clear();
      a = blobWith(na, lines);
      b = blobWith(nb, lines);
      aRefs = refsOf(a);
      bRefs = refsOf(b);
    };
    prepare();
    heapFailAt(0);
    const long before = heapAllocationCount();
    V_Merge_blobs(a, b);
    const long used = heapAllocationCount() - before;
    ASSERT_EQ(refsOf(a), lines);
    vrtest::failEachAllocationBothWays(
        used, prepare, [&] { return vrRunGuarded([&] { V_Merge_blobs(a, b); }); },
        [&](bool) {
          EXPECT_EQ(refsOf(a), aRefs);
          EXPECT_EQ(refsOf(b), bRefs);
          EXPECT_EQ(continuations(a), needed(na));
          EXPECT_EQ(continuations(b), needed(nb));
          EXPECT_EQ(vrtest::listLength(V_Get_current_object(), VR_BLOB), 2);
          for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(vrAsLink(lines[i])->startJunction, int(i) < na ? a : b);
        });
  }
}

// Junction processing: a references a line that only passes it and whose
// end at b b no longer references, a piece whose owner still ends at b, and
// a crossover naming b. The merge renames them all from a's side.
TEST_F(Merge, RenamesWhatOnlyTheKeptBlobReferences) {
  vrRecord* a = blobAt(0, 0);
  vrRecord* b = blobAt(5, 0);
  vrRecord* c = blobAt(9, 0);
  vrLine* passing = linkBetween(c, b);
  V_Remove_topo_references(b, passing);
  V_Add_topo_ref(a, passing);
  vrLine* piece = linkBetween(a, c);
  vrRecord* owner = V_Create_record(VR_JOINED_LINE);
  V_Link_record(owner);
  vrAsLink(owner)->startJunction = c;
  vrAsLink(owner)->endJunction = b;
  piece->own.owners[0] = owner;
  vrCrossover* cross = vrAsCrossover(V_Create_record(VR_CROSSOVER));
  V_Link_record(cross);
  cross->blob = b;
  V_Add_topo_ref(a, cross);
  linkBetween(b, c);
  V_Merge_blobs(a, b);
  EXPECT_EQ(passing->endJunction, a);
  EXPECT_EQ(vrAsLink(owner)->endJunction, a);
  EXPECT_EQ(cross->blob, a);
}

// Where every field naming a junction belongs to a record it references or
// to an owner of a piece it references, as in the line stages: random
// junctions with lines, loops, curves, crossovers and owners over one or two
// pieces, their links collapsed one by one. Each collapse renames exactly the
// fields that named the released junction, found by reading every record.
class Collapse : public Merge {
 protected:
  using Fields = std::vector<std::pair<vrRecord**, vrRecord*>>;

  Fields allFields() {
    Fields fields;
    vrRecord* object = V_Get_current_object();
    for (int type = 0; type < 15; ++type)
      for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) {
        if (type == VR_CROSSOVER)
          fields.push_back({&vrAsCrossover(r)->blob, vrAsCrossover(r)->blob});
        if (!vrTypeIn(r, VR_MASK_LINKS)) continue;
        fields.push_back({&vrAsLink(r)->startJunction, vrAsLink(r)->startJunction});
        fields.push_back({&vrAsLink(r)->endJunction, vrAsLink(r)->endJunction});
        if (type != VR_CURVE) continue;
        for (vrLine* end : {vrAsCurve(r)->line1, vrAsCurve(r)->line2})
          fields.push_back({&end->endJunction, end->endJunction});
      }
    return fields;
  }

  void build(std::mt19937& random) {
    std::vector<vrRecord*> blobs;
    for (int i = 0; i < 8; ++i)
      blobs.push_back(blobAt(int32_t(random() % 50), int32_t(random() % 50)));
    auto any = [&] { return blobs[random() % blobs.size()]; };
    const uint16_t kinds[] = {VR_LINE, VR_FLATARC, VR_ARC};
    for (int i = 0; i < 40; ++i) {
      vrRecord* s = any();
      links.push_back(linkBetween(s, random() % 10 == 0 ? s : any(), kinds[random() % 3]));
    }
    for (int i = 0; i < 5; ++i) {
      vrCurve* k = vrAsCurve(V_Create_record(VR_CURVE));
      k->startJunction = any();
      k->endJunction = any();
      V_Link_record(k);
      V_Add_topo_ref(k->startJunction, k);
      V_Add_topo_ref(k->endJunction, k);
      k->line1 = vrAsLine(V_Create_record(VR_LINE));
      k->line2 = vrAsLine(V_Create_record(VR_LINE));
      k->line1->startJunction = k->line2->startJunction = k;
      k->line1->endJunction = k->startJunction;
      k->line2->endJunction = k->endJunction;
    }
    for (int i = 0; i < 4; ++i) {
      vrCrossover* x = vrAsCrossover(V_Create_record(VR_CROSSOVER));
      x->blob = any();
      V_Link_record(x);
      V_Add_topo_ref(x->blob, x);
      V_Add_topo_ref(x->blob, x);
    }
    auto room = [](vrLine* l) { return l->own.owners[3] == nullptr; };
    auto own = [](vrLine* l, vrRecord* owner) {
      int k = 0;
      while (l->own.owners[k] != nullptr) ++k;
      l->own.owners[k] = owner;
    };
    for (int i = 0; i < 10; ++i) {
      vrLine* p = links[random() % links.size()];
      if (!room(p)) continue;
      vrLine* q = nullptr;
      for (vrLine* l : links)
        if (l != p && room(l) && l->startJunction == p->endJunction && random() % 3 == 0) q = l;
      vrRecord* owner = V_Create_record(VR_JOINED_LINE);
      V_Link_record(owner);
      vrAsLink(owner)->startJunction = p->startJunction;
      vrAsLink(owner)->endJunction = q != nullptr ? q->endJunction : p->endJunction;
      own(p, owner);
      if (q != nullptr) own(q, owner);
    }
  }

  std::vector<vrLine*> links;
};

TEST_F(Collapse, RenamesExactlyTheFieldsNamingTheReleasedJunction) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    vrtest::freshObject();
    links.clear();
    build(random);
    for (int step = 0; step < 20; ++step) {
      std::vector<vrLine*> free;
      for (vrLine* l : links)
        if (l->startJunction != l->endJunction && l->own.owners[0] == nullptr) free.push_back(l);
      if (free.empty()) break;
      vrLine* l = free[random() % free.size()];
      vrRecord* a = l->startJunction;
      vrRecord* b = l->endJunction;
      std::vector<vrRecord*> expected;
      for (vrRecord* j : {a, b})
        for (vrRecord* r : refsOf(j))
          if (r != l) expected.push_back(r);
      Fields before;
      for (auto field : allFields())
        if (field.first != &l->startJunction && field.first != &l->endJunction)
          before.push_back(field);
      V_Collapse_link(l);
      std::erase(links, l);
      ASSERT_EQ(refsOf(a), expected) << step;
      for (auto [field, was] : before) ASSERT_EQ(*field, was == b ? a : was) << step;
    }
  }
}

}  // namespace
