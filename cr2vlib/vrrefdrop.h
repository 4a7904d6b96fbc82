// References taken off big blobs in one pass per blob instead of one pass per
// record: the short-link pass drops every short loop of the page-wide blob,
// and removing each at once read that blob whole for every loop. The records
// whose references wait are listed; how many references each record has is
// counted once per blob, so that the blob's count stays known while they wait.
// A blob's waiting references go before anything else reads or changes it,
// and all of them when the remover goes.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cr2vlib/vrrecord.h"

class vrRefDropper {
 public:
  // Blobs of fewer references than `smallest` lose theirs at once.
  explicit vrRefDropper(int smallest = 64) : smallest_(smallest) {}
  ~vrRefDropper() { settleAll(); }
  vrRefDropper(const vrRefDropper&) = delete;
  vrRefDropper& operator=(const vrRefDropper&) = delete;

  // As V_Remove_topo_references: every reference of the blob to the record goes.
  void remove(vrRecord* blob, vrRecord* record);
  // The blob's reference count once the waiting references are gone.
  int count(vrRecord* blob) const;
  // Takes the waiting references off the blob, before its references are read.
  void settle(vrRecord* blob);
  void settleAll();
  // V_Merge_blobs(a, b), the counts of a big b carried over to a.
  void merge(vrRecord* a, vrRecord* b);

 private:
  struct Blob {
    std::unordered_map<vrRecord*, int32_t> counts;  // of the references not waiting
    std::vector<vrRecord*> waiting;
    int32_t count = 0;
  };
  Blob* counted(vrRecord* blob);  // null for a small blob not yet counted

  int smallest_;
  std::unordered_map<vrRecord*, Blob> blobs_;
};
