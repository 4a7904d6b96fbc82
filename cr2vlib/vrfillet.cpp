// Fillets: a flat arc whose two end junctions carry lines meeting at about a
// right angle is the rounded corner between them, and becomes an arc.
#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrsymbol.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr int64_t kFullTurn = 2147483647;

int64_t turnUp(int64_t a) { return a < 0 ? a + kFullTurn : a; }

// The angle code of each line at a junction, in reference order. A line met a
// second time at the junction (a loop) is seen from its end point.
template <class Visit>
void eachLineAngle(vrRecord* junction, const vrPoint& j, Visit visit) {
  // Read the references in one pass: looking back for an earlier one made big
  // junctions cubic, the blob's slot chain being walked again for each.
  const int n = V_Ref_count(junction);
  std::vector<vrRecord*> refs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) refs[static_cast<std::size_t>(i)] = V_Get_topo_ref(junction, i);
  std::unordered_set<vrRecord*> seen;
  for (int i = 0; i < n; ++i) {
    vrRecord* l = refs[static_cast<std::size_t>(i)];
    if (l == nullptr || vrType(l) != VR_LINE) continue;
    const bool met = !seen.insert(l).second;
    vrPoint s, e;
    vrGetEnds(vrAsLink(l), s.x, s.y, e.x, e.y);
    const vrPoint far = met || vrAsLink(l)->startJunction == junction ? e : s;
    visit(angle_code(j, far), i);
  }
}

// The angles of the lines at the big junctions of one pass, each junction
// read once (the pass retypes only flat arcs, so its lines stay as they were),
// sorted by code and then by reference order.
class JunctionAngles {
 public:
  using Angle = std::pair<int32_t, int>;  // code, reference position

  // Null when the junction is small enough to read directly.
  const std::vector<Angle>* of(vrRecord* junction, const vrPoint& j) {
    if (V_Ref_count(junction) < kIndexedRefs) return nullptr;
    const auto emplaced = junctions_.try_emplace(junction);
    std::vector<Angle>& angles = emplaced.first->second;
    if (emplaced.second) {
      eachLineAngle(junction, j, [&](int32_t code, int i) { angles.push_back({code, i}); });
      std::sort(angles.begin(), angles.end());
    }
    return &angles;
  }

 private:
  static constexpr int kIndexedRefs = 64;
  std::unordered_map<vrRecord*, std::vector<Angle>> junctions_;
};

// The angle code of the line at the junction met first turning from the
// direction toward the flat arc's centre (the first in reference order among
// lines as near); 0 when no line is there.
int Nearest_line_angle_at_junction(vrRecord* record, vrRecord* junction, JunctionAngles& cache,
                                   int32_t* angle) {
  if (junction == nullptr || !vrTypeIn(junction, VR_MASK_JUNCTIONS)) return 0;
  const vrPoint j{vrAsJunction(junction)->centreX, vrAsJunction(junction)->centreY};
  const int32_t a = angle_code(j, {vrAsLine(record)->centreX, vrAsLine(record)->centreY});
  if (const auto* angles = cache.of(junction, j)) {
    if (angles->empty()) return 0;
    // The nearest turn is the smallest code from a on, or past the full turn
    // the smallest code of all; equal turns go to the earlier reference.
    using Angle = JunctionAngles::Angle;
    const auto from = std::lower_bound(angles->begin(), angles->end(), Angle{a, INT32_MIN});
    const Angle* best = nullptr;
    int64_t nearest = INT64_MAX;
    for (const Angle* c : {from != angles->end() ? &*from : nullptr, &angles->front()}) {
      if (c == nullptr) continue;
      const int64_t m = turnUp(int64_t(c->first) - a);
      if (m < nearest || (m == nearest && c->second < best->second)) nearest = m, best = c;
    }
    *angle = best->first;
    return 1;
  }
  int64_t nearest = INT64_MAX;
  eachLineAngle(junction, j, [&](int32_t code, int) {
    const int64_t m = turnUp(int64_t(code) - a);
    if (m < nearest) {
      nearest = m;
      *angle = code;
    }
  });
  return nearest != INT64_MAX;
}

struct SelectionScope {
  vrRecord* current = V_Get_current_object();
  ~SelectionScope() {
    V_End_selection();
    V_Set_current_object(current);
  }
};

}  // namespace

void Mark_right_angle_records() {
  SelectionScope scope;
  JunctionAngles cache;
  V_Select_records(1u << VR_FLATARC, 1);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    vrLinkRecord* arc = vrAsLink(r);
    int32_t atStart, atEnd;
    if (!Nearest_line_angle_at_junction(r, arc->startJunction, cache, &atStart) ||
        !Nearest_line_angle_at_junction(r, arc->endJunction, cache, &atEnd))
      continue;
    const int64_t t = turnUp(int64_t(atEnd) - atStart);
    if (t < 477218589 || t > 596523234) continue;
    // The retyped record goes back into its own object's list.
    V_Set_current_object(r->holder);
    V_Set_record_type(r, VR_ARC);
    V_Set_current_object(scope.current);
  }
}
