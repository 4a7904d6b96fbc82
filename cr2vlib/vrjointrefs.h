// The references of big blobs by record and by owner, for the joints of the
// polylines one pass makes: finding the reference that stands for a chain
// member and putting the joint's crossover in its place read a page-wide blob
// once per joint. An index is read when a blob is first asked about and read
// on over the references it has gained since. Between its calls a blob may
// gain references, and have one replaced only through replaceFirst, but lose
// none; its references may lose owners, and gain them only as records added.
// A failure to take memory leaves the blob read directly, as it was.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "cr2vlib/refpositions.h"
#include "cr2vlib/vrrecord.h"

class vrJointRefs {
 public:
  // Blobs of fewer references than `smallest` are read directly.
  explicit vrJointRefs(int smallest = 64) : smallest_(smallest) {}

  // As Get_blob_ref_corr_to_entity.
  vrRecord* corresponding(vrRecord* blob, vrRecord* record);
  // As V_Replace_topo_references.
  int replaceFirst(vrRecord* blob, vrRecord* from, vrRecord* to);

 private:
  struct Held {
    int32_t position;
    int32_t next;  // the next entry of the same owner, -1 after the last
  };
  struct Blob {
    int count = 0;
    vrRefPositions at;
    // Positions whose reference held the owner when read, rising; one that
    // has lost it since is passed over.
    std::vector<Held> held;
    std::unordered_map<vrRecord*, int32_t> owned;  // first entry in `held`
  };
  // Null for a blob read directly.
  Blob* of(vrRecord* blob);
  static bool read(vrRecord* blob, Blob& b);
  // The references past b.count, added since b was read.
  static bool readAdded(vrRecord* blob, Blob& b);
  static void appendHeld(Blob& b, vrRecord* owner, int32_t e);

  int smallest_;
  std::unordered_map<vrRecord*, Blob> blobs_;
};
