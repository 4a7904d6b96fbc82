// A generated run of the short-link pass's steps on blobs of every size, from
// a few references to hundreds: loops and links taken off and deleted, counts
// asked, blobs read and merged. It runs through the deferred remover or with
// the store's direct calls and notes what each step saw, as record numbers.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "cr2vlib/vrrefdrop.h"
#include "cr2vlib/vrstruct.h"

namespace refdrop {

class Script {
 public:
  // Blobs and records in the current object; most records meet blob 0.
  explicit Script(unsigned seed, int records = 500, int steps = 600) : rng_(seed), steps_(steps) {
    for (int i = 0; i < 7; ++i) {
      vrRecord* b = V_Create_record(VR_BLOB);
      V_Link_record(b);
      blobs_.push_back(b);
      blobAlive_.push_back(true);
    }
    for (int i = 0; i < records; ++i) {
      vrRecord* r = V_Create_record(VR_FLATARC);
      V_Link_record(r);
      vrRecord* s = pickBlob();
      vrRecord* e = rng_() % 3 == 0 ? s : pickBlob();
      vrAsLink(r)->startJunction = s;
      vrAsLink(r)->endJunction = e;
      V_Add_topo_ref(s, r);
      V_Add_topo_ref(e, r);
      number_[r] = int(records_.size());
      records_.push_back(r);
      alive_.push_back(true);
    }
  }

  // Every step; `refs` null: the direct calls. What was seen goes to `seen`.
  void run(vrRefDropper* refs, std::vector<std::vector<int>>& seen) {
    for (int step = 0; step < steps_; ++step) {
      const unsigned op = rng_() % 5;
      if (op <= 1) {
        const int i = int(rng_() % records_.size());
        if (!alive_[size_t(i)]) continue;
        vrRecord* r = records_[size_t(i)];
        vrRecord* s = vrAsLink(r)->startJunction;
        vrRecord* e = vrAsLink(r)->endJunction;
        remove(refs, s, r);
        if (e != s) remove(refs, e, r);
        V_Delete_record(r);
        alive_[size_t(i)] = false;
      } else if (op == 2) {
        vrRecord* b = liveBlob();
        seen.push_back({refs != nullptr ? refs->count(b) : V_Ref_count(b)});
      } else if (op == 3) {
        vrRecord* a = liveBlob();
        vrRecord* b = liveBlob();
        if (a == b) continue;
        const int n = refs != nullptr ? refs->count(a) : V_Ref_count(a);
        seen.push_back({n});
        if (n >= 50) continue;
        seen.push_back(read(refs, a));
        // Not looked at again even when the merge fails before deleting it.
        blobAlive_[size_t(blobNumber(b))] = false;
        if (refs != nullptr)
          refs->merge(a, b);
        else
          V_Merge_blobs(a, b);
      } else {
        seen.push_back(read(refs, liveBlob()));
      }
    }
    if (refs != nullptr) refs->settleAll();
    for (size_t i = 0; i < blobs_.size(); ++i)
      if (blobAlive_[i]) seen.push_back(read(nullptr, blobs_[i]));
  }

  // Every reference of a blob left is to a record not deleted that ends there.
  void expectSound() const {
    for (size_t i = 0; i < blobs_.size(); ++i) {
      if (!blobAlive_[i]) continue;
      vrRecord* b = blobs_[i];
      for (int k = 0; k < V_Ref_count(b); ++k) {
        vrRecord* r = V_Get_topo_ref(b, k);
        auto found = number_.find(r);
        ASSERT_NE(found, number_.end());
        ASSERT_TRUE(alive_[size_t(found->second)]);
        EXPECT_TRUE(vrAsLink(r)->startJunction == b || vrAsLink(r)->endJunction == b);
      }
    }
  }

 private:
  vrRecord* pickBlob() {
    const unsigned k = rng_() % 16;
    return blobs_[k < 10 ? 0 : k - 9];
  }
  vrRecord* liveBlob() {
    for (;;) {
      const size_t i = rng_() % blobs_.size();
      if (blobAlive_[i]) return blobs_[i];
    }
  }
  int blobNumber(vrRecord* b) const {
    for (size_t i = 0; i < blobs_.size(); ++i)
      if (blobs_[i] == b) return int(i);
    return -1;
  }
  static void remove(vrRefDropper* refs, vrRecord* j, vrRecord* r) {
    if (refs != nullptr)
      refs->remove(j, r);
    else
      V_Remove_topo_references(j, r);
  }
  std::vector<int> read(vrRefDropper* refs, vrRecord* b) {
    if (refs != nullptr) refs->settle(b);
    std::vector<int> all;
    for (int k = 0; k < V_Ref_count(b); ++k) all.push_back(number_.at(V_Get_topo_ref(b, k)));
    return all;
  }

  std::mt19937 rng_;
  int steps_;
  std::vector<vrRecord*> blobs_, records_;
  std::vector<bool> blobAlive_, alive_;
  std::unordered_map<vrRecord*, int> number_;
};

}  // namespace refdrop
