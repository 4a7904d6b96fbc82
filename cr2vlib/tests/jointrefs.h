// A generated run of the polyline joints' steps on one blob of hundreds of
// references: pieces with up to four owners (some listed twice, some owned by
// one owner through the extended form), crossovers, owners lost, copies
// added, and joint crossovers put in the place of the first reference to a
// record. Each answer of the joint index is set against a plain model of the
// blob's references read in order, as the walk does.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/vrjointrefs.h"
#include "cr2vlib/vrpolyjoin.h"
#include "cr2vlib/vrstruct.h"

namespace jointrefs {

class Script {
 public:
  explicit Script(unsigned seed, int refs = 300) : rng_(seed) {
    // Room for every step, so that only the index takes memory while it runs.
    model_.reserve(size_t(refs) * 2 + 1000);
    crossovers_.reserve(size_t(refs) + 1000);
    blob_ = vrtest::blobAt(0, 0);
    for (int i = 0; i < 24; ++i) {
      vrRecord* o = V_Create_record(VR_JOINED_LINE);
      V_Link_record(o);
      owners_.push_back(o);
    }
    add(crossover());
    for (int i = 1; i < refs; ++i) add(rng_() % 10 == 0 ? crossover() : piece());
    for (int i = 0; i < refs / 10; ++i) {
      vrRecord* r = model_[rng_() % model_.size()];
      V_Add_topo_ref(blob_, r);
      model_.push_back(r);
    }
  }

  vrRecord* blob() const { return blob_; }

  // `steps` steps (1000 at most) through the index; what the model expects
  // is checked at each.
  void run(vrJointRefs& index, int steps) {
    for (int step = 0; step < steps; ++step) {
      const unsigned op = rng_() % 8;
      if (op <= 2) {
        vrRecord* asked = rng_() % 2 != 0 ? owners_[rng_() % owners_.size()]
                                          : model_[rng_() % model_.size()];
        vrRecord* expected = corresponding(asked);
        if (expected == nullptr) continue;  // the walk reports an error there
        ASSERT_EQ(index.corresponding(blob_, asked), expected);
      } else if (op <= 4) {
        vrRecord* from = model_[rng_() % model_.size()];
        vrRecord* to = rng_() % 3 != 0 ? crossover() : crossoverSeen();
        int expected = 0;
        for (vrRecord*& r : model_)
          if (r == from) {
            r = to;
            expected = 1;
            break;
          }
        ASSERT_EQ(index.replaceFirst(blob_, from, to), expected);
      } else if (op == 5) {
        // A piece left with one of its owners, as a detached joint leaves it.
        vrRecord* r = model_[rng_() % model_.size()];
        if (vrType(r) != VR_LINE || vrIsExtended(r)) continue;
        vrLine* l = vrAsLine(r);
        for (int k = 1; k < 4; ++k) l->own.owners[k] = nullptr;
      } else if (op == 6) {
        add(piece());
      } else {
        expectSame();
      }
    }
    expectSame();
  }

  // The blob's references are the model's.
  void expectSame() const {
    ASSERT_EQ(V_Ref_count(blob_), int(model_.size()));
    for (int i = 0; i < V_Ref_count(blob_); ++i) ASSERT_EQ(V_Get_topo_ref(blob_, i), model_[size_t(i)]);
  }

 private:
  vrRecord* piece() {
    vrRecord* r = V_Create_record(VR_LINE);
    V_Link_record(r);
    vrLine* l = vrAsLine(r);
    if (rng_() % 6 == 0) {
      r->flags |= VR_FLAG_EXTENDED;
      l->own.x.owner = owners_[rng_() % owners_.size()];
      return r;
    }
    const int n = int(rng_() % 5);
    for (int k = 0; k < n; ++k) l->own.owners[k] = owners_[rng_() % owners_.size()];
    return r;
  }
  vrRecord* crossover() {
    vrRecord* r = V_Create_record(VR_CROSSOVER);
    V_Link_record(r);
    crossovers_.push_back(r);
    return r;
  }
  vrRecord* crossoverSeen() { return crossovers_[rng_() % crossovers_.size()]; }
  void add(vrRecord* r) {
    V_Add_topo_ref(blob_, r);
    model_.push_back(r);
  }
  // The walk's answer, or null where it finds none.
  vrRecord* corresponding(vrRecord* record) const {
    for (vrRecord* r : model_)
      if (r == record) return record;
    for (vrRecord* r : model_)
      if (V_Has_owner(r, record)) return r;
    return nullptr;
  }

  std::mt19937 rng_;
  vrRecord* blob_ = nullptr;
  std::vector<vrRecord*> owners_, crossovers_, model_;
};

}  // namespace jointrefs
