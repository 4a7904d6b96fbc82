// Dash recognition: an owner's members are gathered, ordered along the owner
// and measured; the longest regular run of equal dashes and gaps decides
// whether the owner is a dashed line as a whole or is cut into dashed and
// solid pieces.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <unordered_map>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrstruct.h"
#include "r2vtool/r2valign.h"
#include "r2vtool/r2vgrow.h"

namespace {

// Finds dashed lines and arcs among records that share an owner, and marks the owner or replaces
// it with dashed and solid pieces. r2vFindDashes lists every owner and member pair, groups them by
// owner and passes each group to r2vAnalyseRuns. That function orders and measures the members,
// takes mean dash and gap lengths from the longest regular run, and hands them to Splitter. New
// pieces go straight into the store, but the pairs are gathered beforehand, so pieces are not
// analysed again. Owned records are deleted last, once no group needs them.
struct Owned {
  vrRecord* owner;
  vrRecord* member;
  size_t order;      // keeps members in the store's order within an owner
  size_t ownerRank;  // where the owner was first met
};

struct PointD {
  double x, y;
};

int roundInt(double v) { return int(std::lround(v)); }

bool circular(const vrRecord* owner) {
  return vrType(owner) == VR_JOINED_ARC || vrType(owner) == VR_JOINED_CIRCLE;
}

// Angle of a point about a centre, counter-clockwise with y pointing up.
double angleAbout(const vrLine* owner, double x, double y) {
  return std::atan2(-(y - owner->centreY), x - owner->centreX);
}

// Signed turn from angle a to angle b, the shorter way round.
double turn(double a, double b) { return std::remainder(b - a, 2 * std::numbers::pi); }

double radiusOf(const vrLine* owner) { return owner->shape.radius; }

double distance(double x1, double y1, double x2, double y2) {
  return std::hypot(x2 - x1, y2 - y1);
}

// Leaves length and gap alone, so it must be used before they are measured.
void reverse(r2vMember& m) {
  std::swap(m.x1, m.x2);
  std::swap(m.y1, m.y2);
}

void orderAlongLine(r2vMember* m, size_t n) {
  int minX = m[0].x1, maxX = minX, minY = m[0].y1, maxY = minY;
  for (size_t i = 0; i < n; ++i) {
    for (int x : {m[i].x1, m[i].x2}) minX = std::min(minX, x), maxX = std::max(maxX, x);
    for (int y : {m[i].y1, m[i].y2}) minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  // The longer side of the box round all ends is the sorting axis, so a nearly upright owner is
  // not ordered by tiny differences in x.
  const bool alongX = maxX - minX >= maxY - minY;
  auto start = [alongX](const r2vMember& v) { return alongX ? v.x1 : v.y1; };
  for (size_t i = 0; i < n; ++i)
    if (alongX ? m[i].x2 < m[i].x1 : m[i].y2 < m[i].y1) reverse(m[i]);
  for (size_t i = 0; i < n; ++i) {
    size_t least = i;
    for (size_t j = i + 1; j < n; ++j)
      if (start(m[j]) < start(m[least])) least = j;
    std::swap(m[i], m[least]);
  }
  // Measured only once order and direction are final, since a gap runs from one member's second
  // end to the next one's first. The last member has no next and gets 0.
  for (size_t i = 0; i < n; ++i) {
    m[i].length = roundInt(distance(m[i].x1, m[i].y1, m[i].x2, m[i].y2));
    m[i].gap = i + 1 < n ? roundInt(distance(m[i].x2, m[i].y2, m[i + 1].x1, m[i + 1].y1)) : 0;
  }
}

// Chains the members from the owner's start, each next the one with an end
// nearest the current end; lengths are arc lengths from the true angles.
void orderAlongCircle(r2vMember* m, size_t n, const vrLine* owner) {
  int32_t sx, sy, ex, ey;
  vrGetEnds(owner, sx, sy, ex, ey);
  double atX = sx, atY = sy;
  for (size_t i = 0; i < n; ++i) {
    size_t best = i;
    bool flip = false;
    double nearest = INFINITY;
    for (size_t j = i; j < n; ++j) {
      const double d1 = distance(atX, atY, m[j].x1, m[j].y1);
      const double d2 = distance(atX, atY, m[j].x2, m[j].y2);
      // Strict comparisons keep the earlier candidate on a tie, and a member's first end ahead of
      // its second.
      if (d1 < nearest) nearest = d1, best = j, flip = false;
      if (d2 < nearest) nearest = d2, best = j, flip = true;
    }
    std::swap(m[i], m[best]);
    if (flip) reverse(m[i]);
    // The chain goes on from the far end of the member just placed, which is why the flip has to
    // come first.
    atX = m[i].x2, atY = m[i].y2;
  }
  const double r = radiusOf(owner);
  auto arc = [&](double x1, double y1, double x2, double y2) {
    // Radius times the angle turned: at radius 100 a quarter turn measures 157.
    return roundInt(r * std::fabs(turn(angleAbout(owner, x1, y1), angleAbout(owner, x2, y2))));
  };
  for (size_t i = 0; i < n; ++i) {
    m[i].length = arc(m[i].x1, m[i].y1, m[i].x2, m[i].y2);
    m[i].gap = i + 1 < n ? arc(m[i].x2, m[i].y2, m[i + 1].x1, m[i + 1].y1) : 0;
  }
}

// Half the value, at most 20: 10 allows 5, 30 allows 15, and 60 allows 20.
int tolerance(int v) { return std::min(v / 2, 20); }

// Besides the absolute limits, a dash may be at most six gaps long and a gap at most two dashes. A
// dash of 40 with a gap of 6 fails, since 40 > 36; with a gap of 7 it passes.
bool irregular(int d0, int g0) {
  return d0 < 10 || d0 > 250 || g0 < 5 || g0 > 125 || d0 > 6 * g0 || g0 > 2 * d0;
}

// Works with the mean dash a, the mean gap b and the slack c, about two thirds of a. For a = 30, c
// is 20: lengths 10 to 50 count as dashes, longer ones as solid line, shorter ones as fragments.
// The member array is borrowed, must already be ordered and measured, and must not be empty.
class Splitter {
 public:
  Splitter(const r2vMember* m, size_t n, vrLine* owner, int a, int b)
      : m_(m), n_(n), owner_(owner), a_(a), b_(b), c_(roundInt(0.66 * a)) {}

  void run() {
    bool anyLong = false;
    for (size_t i = 0; i < n_; ++i) anyLong |= m_[i].length > a_ + c_;
    if (!anyLong) {
      // Without a long member there is nothing solid to cut out, so the owner stays whole and is
      // marked 1, the same state its dashed pieces would get.
      owner_->snapState = 1;
      return;
    }
    PointD previous{double(m_[0].x1), double(m_[0].y1)};
    size_t k = 0;
    // Tells whether the last member belonged to a dashed stretch; if not, the rest up to the last
    // member's end still needs a solid piece.
    bool endedOnDashes = false;
    while (k < n_) {
      if (!dash(k)) {
        ++k;
        endedOnDashes = false;
        continue;
      }
      size_t last = k;
      while (last + 1 < n_ && dash(last + 1)) ++last;
      // The stretch grows outward over the neighbouring gap, by at most one dash plus one gap.
      // With a = 30, b = 10 and a gap of 12 after a long line, min(40, 12) moves the start back
      // 12, to where the line ends.
      const PointD from = move(k, true, std::min<double>(a_ + b_, back(k)));
      const PointD to = move(last, false, std::min<double>(a_ + b_, forward(last)));
      emit(previous, from, 0);
      emit(from, to, 1);
      // The next solid piece starts at the widened end, so neighbouring pieces meet without a
      // hole.
      previous = to;
      k = last + 1;
      endedOnDashes = true;
    }
    if (!endedOnDashes) emit(previous, PointD{double(m_[n_ - 1].x2), double(m_[n_ - 1].y2)}, 0);
    owner_->snapState = 255;
  }

 private:
  bool dash(size_t i) const { return std::abs(m_[i].length - a_) <= c_; }

  // Gaps and the short members before member i, up to one that reaches a - c.
  double back(size_t i) const {
    double sum = 0;
    // A member's gap is the one after it, so the gap of t is added before t's own length decides
    // whether to stop.
    for (size_t t = i; t-- > 0;) {
      sum += m_[t].gap;
      if (m_[t].length >= a_ - c_) break;
      sum += m_[t].length;
    }
    return sum;
  }
  double forward(size_t i) const {
    // The mirror of back: it starts with member i's own gap and passes over fragments, stopping
    // before a member of at least a - c. After the last member it is 0.
    double sum = m_[i].gap;
    for (size_t t = i + 1; t < n_ && m_[t].length < a_ - c_; ++t) sum += m_[t].length + m_[t].gap;
    return sum;
  }

  // Member i's start moved back, or its end moved forward, along the owner.
  PointD move(size_t i, bool fromStart, double s) const {
    // q is the end to move and p the opposite one, so q - p points outward. Moving the start of
    // (0,0)-(30,0) by 10 gives (-10,0).
    const r2vMember& v = m_[i];
    const double qx = fromStart ? v.x1 : v.x2, qy = fromStart ? v.y1 : v.y2;
    const double px = fromStart ? v.x2 : v.x1, py = fromStart ? v.y2 : v.y1;
    if (!circular(owner_)) {
      const double len = distance(px, py, qx, qy);
      // A member without length has no direction to follow, and dividing by it would fail.
      if (len == 0) return PointD{qx, qy};
      return PointD{std::round(qx + s * (qx - px) / len), std::round(qy + s * (qy - py) / len)};
    }
    const double r = radiusOf(owner_);
    if (r <= 0) return PointD{qx, qy};
    // The sign says which way round the member runs. The start moves against that sense and the
    // end with it, by s / r radians: 10 along radius 100 is 0.1.
    const double sense = turn(angleAbout(owner_, v.x1, v.y1), angleAbout(owner_, v.x2, v.y2));
    const double step = (sense < 0 ? -1 : 1) * (fromStart ? -1 : 1) * s / r;
    const double phi = angleAbout(owner_, qx, qy) + step;
    return PointD{std::round(owner_->centreX + r * std::cos(phi)),
                  std::round(owner_->centreY - r * std::sin(phi))};
  }

  void emit(PointD p, PointD q, uint8_t state) {
    // Drops the empty solid piece that arises, for instance, when a straight owner begins with a
    // dash.
    if (p.x == q.x && p.y == q.y) return;
    const int type = vrType(owner_) == VR_JOINED_ARC      ? VR_ARC
                     : vrType(owner_) == VR_JOINED_CIRCLE ? VR_CIRCLE
                                                          : VR_LINE;
    vrRecord* r = V_Create_record(uint16_t(type));
    if (r == nullptr) return;
    vrLine* piece = vrAsLine(r);
    if (!V_Set_compact_ends(piece, int32_t(p.x), int32_t(p.y), int32_t(q.x), int32_t(q.y))) {
      // The record is not linked yet, so it can simply be freed when the ends cannot be stored.
      V_Free_record(r);
      return;
    }
    piece->width = owner_->width;
    piece->snapState = state;
    if (type == VR_LINE) {
      piece->centreX = int32_t(p.x + q.x) / 2;
      piece->centreY = int32_t(p.y + q.y) / 2;
      // The direction is taken from end to start, p - q.
      Unit_direction_vector(int32_t(p.x - q.x), int32_t(p.y - q.y), &piece->shape.d.dirX,
                            &piece->shape.d.dirY);
    } else {
      piece->centreX = owner_->centreX;
      piece->centreY = owner_->centreY;
      piece->shape.radius = owner_->shape.radius;
    }
    // Linked last, so the store receives only pieces that are filled in.
    V_Link_record(r);
  }

  const r2vMember* m_;
  size_t n_;
  vrLine* owner_;
  int a_, b_, c_;
};

}  // namespace

// Reorders the caller's array in place and fills in length, gap and run.
void r2vAnalyseRuns(r2vMember* m, size_t n, vrRecord* ownerRecord) {
  if (n < 3) return;
  vrLine* owner = vrAsLine(ownerRecord);
  if (circular(owner))
    orderAlongCircle(m, n, owner);
  else
    orderAlongLine(m, n);
  size_t bestStart = 0, bestCount = 0;
  for (size_t i = 0; i < n;) {
    // Each candidate is compared with the member that opened the run, not with its neighbour, so
    // slow growth cannot stretch a run. The last member's gap of 0 keeps it out of any run: five
    // even dashes give a run of four. Splitter still judges that member by length.
    const int d0 = m[i].length, g0 = m[i].gap;
    size_t j = i + 1;
    if (!irregular(d0, g0))
      while (j < n && std::abs(m[j].length - d0) <= tolerance(d0) &&
             std::abs(m[j].gap - g0) <= tolerance(g0))
        ++j;
    m[i].run = int(j - i);
    // Of equally long runs the first is kept.
    if (j - i > bestCount) bestStart = i, bestCount = j - i;
    i = j;
  }
  if (bestCount <= 2) return;
  double lengths = 0, gaps = 0;
  for (size_t i = bestStart; i < bestStart + bestCount; ++i) {
    lengths += m[i].length;
    // The gap after the run's last dash may lead to something else, so it is left out. Lengths 30,
    // 32, 28 with inner gaps 10, 12 give a = 30 and b = 11.
    if (i + 1 < bestStart + bestCount) gaps += m[i].gap;
  }
  const int a = roundInt(lengths / double(bestCount));
  const int b = roundInt(gaps / double(bestCount - 1));
  Splitter(m, n, owner, a, b).run();
}

void r2vFindDashes() {
  // Counts an upper bound for the pair list: one owner for an extended record, four for a compact
  // one. Both passes must visit the same lists, or the second could write past the array.
  size_t slots = 0;
  for (vrRecord* object = V_Get_root()->next; object != nullptr; object = object->next)
    for (int type : {VR_LINE, VR_FLATARC, VR_ARC, VR_CIRCLE})
      for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next)
        slots += vrIsExtended(r) ? 1 : 4;
  auto* owned = slots != 0 ? static_cast<Owned*>(ogmmHeapMalloc(slots * sizeof(Owned))) : nullptr;
  if (owned != nullptr) {
    size_t count = 0;
    for (vrRecord* object = V_Get_root()->next; object != nullptr; object = object->next)
      for (int type : {VR_LINE, VR_FLATARC, VR_ARC, VR_CIRCLE})
        for (vrRecord* r = vrAsObject(object)->lists[type]; r != nullptr; r = r->next) {
          vrLine* l = vrAsLine(r);
          if (vrIsExtended(r)) {
            if (l->own.x.owner != nullptr) owned[count] = {l->own.x.owner, r, count, 0}, ++count;
            continue;
          }
          // A compact member with several owners is entered once for each and so takes part in
          // every one's analysis.
          for (vrRecord* o : l->own.owners)
            if (o != nullptr) owned[count] = {o, r, count, 0}, ++count;
        }
    // Owners are taken in the order they are first met, never by address, so
    // the records the splitter makes come out the same wherever memory lies.
    std::unordered_map<vrRecord*, size_t> firstMet;
    // try_emplace leaves an existing entry alone, so the map keeps the lowest index for each
    // owner.
    for (size_t k = 0; k < count; ++k) firstMet.try_emplace(owned[k].owner, k);
    for (size_t k = 0; k < count; ++k) owned[k].ownerRank = firstMet.at(owned[k].owner);
    // No two pairs share an order value, so the result is fully determined although std::sort is
    // not stable.
    std::sort(owned, owned + count, [](const Owned& x, const Owned& y) {
      return x.ownerRank != y.ownerRank ? x.ownerRank < y.ownerRank : x.order < y.order;
    });
    for (size_t i = 0; i < count;) {
      size_t j = i;
      r2vGrowArray members = r2vGrowInit(sizeof(r2vMember), 2800);
      for (; j < count && owned[j].owner == owned[i].owner; ++j) {
        int32_t sx, sy, ex, ey;
        vrGetEnds(vrAsLink(owned[j].member), sx, sy, ex, ey);
        const r2vMember m{sx, sy, ex, ey, 0, 0, 0};
        r2vGrowAppend(&members, &m);
      }
      if (members.count != 0)
        r2vAnalyseRuns(static_cast<r2vMember*>(r2vGrowAt(&members, 0)), members.count,
                       owned[i].owner);
      r2vGrowRelease(&members);
      i = j;
    }
    ogmmHeapFree(owned);
  }
  // Runs even when there was nothing to gather or the allocation failed.
  r2vDeleteOwnedRecords();
}
