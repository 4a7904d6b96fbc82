// Fillets: a flat arc whose two end junctions carry lines meeting at about a
// right angle is the rounded corner between them, and becomes an arc.
#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrisect.h"
#include "cr2vlib/vrstruct.h"
#include "cr2vlib/vrsymbol.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace {

constexpr int64_t kFullTurn = 2147483647;

int64_t turnUp(int64_t a) { return a < 0 ? a + kFullTurn : a; }

// The angle code of the line at the junction met first turning from the
// direction toward the flat arc's centre; 0 when no line is there. A line met
// a second time at the junction (a loop) is seen from its end point.
int Nearest_line_angle_at_junction(vrRecord* record, vrRecord* junction, vrRecord** line,
                                   int32_t* angle) {
  if (junction == nullptr || !vrTypeIn(junction, VR_MASK_JUNCTIONS)) return 0;
  const vrPoint j{vrAsJunction(junction)->centreX, vrAsJunction(junction)->centreY};
  const int32_t a = angle_code(j, {vrAsLine(record)->centreX, vrAsLine(record)->centreY});
  // Read the references in one pass: looking back for an earlier one made big
  // junctions cubic, the blob's slot chain being walked again for each.
  const int n = V_Ref_count(junction);
  std::vector<vrRecord*> refs(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) refs[static_cast<std::size_t>(i)] = V_Get_topo_ref(junction, i);
  std::unordered_set<vrRecord*> seen;
  int64_t nearest = INT64_MAX;
  for (vrRecord* l : refs) {
    if (l == nullptr || vrType(l) != VR_LINE) continue;
    const bool met = !seen.insert(l).second;
    vrPoint s, e;
    vrGetEnds(vrAsLink(l), s.x, s.y, e.x, e.y);
    const vrPoint far = met || vrAsLink(l)->startJunction == junction ? e : s;
    const int32_t code = angle_code(j, far);
    const int64_t m = turnUp(int64_t(code) - a);
    if (m < nearest) {
      nearest = m;
      *line = l;
      *angle = code;
    }
  }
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
  V_Select_records(1u << VR_FLATARC, 1);
  for (vrRecord* r = V_Next_record(); r != nullptr; r = V_Next_record()) {
    vrLinkRecord* arc = vrAsLink(r);
    vrRecord* line;
    int32_t atStart, atEnd;
    if (!Nearest_line_angle_at_junction(r, arc->startJunction, &line, &atStart) ||
        !Nearest_line_angle_at_junction(r, arc->endJunction, &line, &atEnd))
      continue;
    const int64_t t = turnUp(int64_t(atEnd) - atStart);
    if (t < 477218589 || t > 596523234) continue;
    // The retyped record goes back into its own object's list.
    V_Set_current_object(r->holder);
    V_Set_record_type(r, VR_ARC);
    V_Set_current_object(scope.current);
  }
}
