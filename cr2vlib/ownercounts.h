// Per big junction, the positions of the references that hold each owner, for
// the owner clean-up, read once; an owner deleted clears them all. A piece
// losing an owner leaves the positions of the owner at its end junctions,
// where every piece is referenced, so that a page-wide blob is not read again
// for each loss. Cutting a piece leaves them as they were: the copy takes the
// piece's place at the far junction with the same owners, and the new node is
// small. A junction that references a piece not ending there is read again
// after each loss there instead.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "cr2vlib/vrrecord.h"

class OwnerCounts {
 public:
  using Positions = std::vector<int>;

  // As V_Owner_passes_junction.
  bool passes(vrRecord* owner, vrRecord* junction);
  // In rising order, where the junction's references holding the owner sit;
  // null when the junction is small enough to read directly.
  const Positions* holding(vrRecord* junction, vrRecord* owner);
  // The reference at position i of a junction holding() answered for.
  vrRecord* at(vrRecord* junction, int i) { return *junctions_.at(junction).slots[size_t(i)]; }
  // After V_Remove_owner(piece, owner).
  void lostOwner(vrRecord* piece, vrRecord* owner);
  // After the first reference of `far` to the piece went to its copy.
  void cut(vrRecord* piece, vrRecord* far);
  void clear() { junctions_.clear(); }

 private:
  static constexpr int kIndexedRefs = 64;

  struct Junction {
    std::vector<vrRecord**> slots;
    std::unordered_map<vrRecord*, Positions> owners;
    bool endsOnly = true;  // every piece referenced there ends there
  };
  Junction* indexed(vrRecord* junction);
  static bool read(vrRecord* junction, Junction& j);

  std::unordered_map<vrRecord*, Junction> junctions_;
  const Positions none_{};
};
