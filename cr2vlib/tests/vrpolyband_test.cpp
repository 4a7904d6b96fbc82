// Closing rings on shared bands with their end junctions read through the
// line index against read whole, on generated rows of band scenes: a band
// taken by a curve's polyline or by none, more lines between the band's two
// blobs (owned or not, either way round), a ring that the band closes or
// meets at a corner, ending at a blob of a hundred references or at a small
// one. Both leave the same blobs, references and polylines, also when the
// index's memory runs out at any step (operator new failing in turn).
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "cr2vlib/tests/mapgraph.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrlcread.h"
#include "cr2vlib/vrpolyjoin.h"
#include "tests/support/failing_new.h"

namespace {

using vrtest::blobAt;
using vrtest::P;
using vrtest::straight;

// Builds the same scenes afresh for each run and writes the resulting database as text. Records
// are named by the order they were made in, not by address, so runs on separately built databases
// can be compared.
class SharedBands : public vrtest::WithObject {
 protected:
  void SetUp() override {
    WithObject::SetUp();
    Set_clip_window(0, 0, 65535, 65535);
    const uint8_t widths[] = {2, 255};
    Set_snap_widths(widths);
  }

  template <class R>
  R* known(R* r) {
    // The right side is evaluated first, so the number is the map's size before the record is
    // added: 0, 1, 2 and so on.
    numbers[r] = int(numbers.size());
    return r;
  }

  // Draws from rng in a fixed order, so one seed gives the same scenes each time. All x values are
  // shifted by ox.
  void scene(std::mt19937& rng, int32_t ox) {
    vrRecord* a = known(blobAt(ox, 180));
    vrRecord* b = known(blobAt(ox + 700, 180));
    vrRecord* left = known(blobAt(ox + 300, 200));
    vrRecord* right = known(blobAt(ox + 400, 200));
    auto pad = [&](int n) {
      for (int i = 0; i < n; ++i)
        known(straight(right, {ox + 400, 200}, known(blobAt(ox + 380 + i % 40, 100 + i)),
                       {ox + 380 + i % 40, 100 + i}, 2));
    };
    // Some of the short lines at the right blob come before the band and the rest after it: 0 to
    // 59 here and 61 to 100 further down, while the left blob stays small.
    pad(int(rng() % 60));
    vrLine* west = known(straight(a, {ox, 180}, left, {ox + 300, 200}, 2));
    vrLine* band = known(straight(left, {ox + 300, 200}, right, {ox + 400, 200}, 4));
    vrLine* east = known(straight(right, {ox + 400, 200}, b, {ox + 700, 180}, 2));
    if (rng() % 10 < 7) {
      vrRecord* members[3] = {west, band, east};
      // All three members run from a towards b, so each is marked as forward.
      const uint32_t forward[3] = {1, 1, 1};
      vrPolyChain header{};
      header.startNode = a;
      header.endNode = b;
      header.pixelCount = uint16_t(west->pixelCount + band->pixelCount + east->pixelCount);
      known(Make_compound_chain(members, 3, forward, &header, 0));
    }
    // Adds up to two more lines between the same two blobs, rivals that a search for the band has
    // to tell apart from it.
    for (int k = int(rng() % 3); k > 0; --k) {
      vrLine* other = rng() % 2 != 0
                          ? straight(left, {ox + 300, 200}, right, {ox + 400, 200}, 4)
                          : straight(right, {ox + 400, 200}, left, {ox + 300, 200}, 4);
      if (rng() % 2 != 0) other->flags |= 0x0400;
      known(other);
    }
    pad(100 - int(rng() % 40));
    // From (225, 222) the ring comes in at a shallow angle and the band carries it on; from (300,
    // 260) it comes straight up and meets the band at a corner.
    const P arrival = rng() % 4 != 0 ? P{ox + 225, 222} : P{ox + 300, 260};
    std::vector<P> ring{{ox + 400, 201}, {ox + 450, 212}, {ox + 490, 260}, {ox + 470, 330},
                        {ox + 350, 360}, {ox + 240, 335}, {ox + 205, 280}, arrival,
                        {ox + 300, 201}};
    if (rng() % 3 != 0) {
      // The points have to be turned round together with the blobs, because a curve's first point
      // belongs to its start blob.
      std::reverse(ring.begin(), ring.end());
      known(vrtest::curve(left, ring, right, 2));
    } else {
      known(vrtest::curve(right, ring, left, 2));
    }
  }

  std::string name(vrRecord* r) const {
    if (r == nullptr) return "-";
    const auto found = numbers.find(r);
    if (found != numbers.end()) return std::to_string(found->second);
    // A record the pass itself made has no number. Its type and end points name it instead, so
    // equal copies from two runs read the same.
    std::string out = "t" + std::to_string(vrType(r));
    if (vrTypeIn(r, VR_MASK_LINKS)) {
      const vrPoint s = End_point(r, 1), e = End_point(r, 0);
      out += "(" + std::to_string(s.x) + "," + std::to_string(s.y) + "-" + std::to_string(e.x) +
             "," + std::to_string(e.y) + ")";
    }
    return out;
  }

  // Blobs with their references, polylines with their members.
  std::string seen() const {
    std::string out;
    for (vrRecord* b : vrtest::listOf(V_Get_current_object(), VR_BLOB)) {
      out += "B" + name(b) + ":";
      // References are written in their stored order, so a mere change of order also counts as a
      // difference.
      for (int i = 0; i < V_Ref_count(b); ++i) out += " " + name(V_Get_topo_ref(b, i));
      out += "\n";
    }
    for (vrRecord* p : vrtest::listOf(V_Get_current_object(), VR_POLYLINE)) {
      out += "P " + name(End_junction(p, 1)) + "-" + name(End_junction(p, 0)) + ":";
      for (auto [member, bit] : vrtest::ringOf(p)) out += " " + name(member) + "/" + std::to_string(bit);
      out += "\n";
    }
    return out;
  }

  void rows(unsigned seed, int count) {
    TearDown();
    SetUp();
    // The old records went with the old object, so their addresses must not stay in the map.
    numbers.clear();
    std::mt19937 rng(seed);
    // A scene is 700 wide, so at 800 apart neighbours do not touch; 24 of them end at x 19100,
    // within the clip window.
    for (int k = 0; k < count; ++k) scene(rng, 800 * k);
  }

  std::unordered_map<vrRecord*, int> numbers;
};

TEST_F(SharedBands, ClosingThroughTheLineIndexAsReadWhole) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::vector<std::string> seen;
    std::vector<int> closed;
    // The value is the number of references from which a junction is read through the index:
    // INT_MAX leaves all of them read whole, 1 indexes each one, and 64 mixes both.
    for (int indexedRefs : {INT_MAX, 1, 64}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " from " << indexedRefs);
      rows(seed, 24);
      closed.push_back(Close_chains_on_shared_bands(indexedRefs));
      EXPECT_EQ(vrtest::consistent(), 1);
      seen.push_back(this->seen());
    }
    // Without at least one closed ring the comparisons below would prove nothing.
    EXPECT_GT(closed[0], 0);
    EXPECT_EQ(closed[1], closed[0]);
    EXPECT_EQ(closed[2], closed[0]);
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[2], seen[0]);
  }
}

TEST_F(SharedBands, AFailedIndexReadLeavesTheJunctionReadWhole) {
  rows(5, 3);
  const int closed = Close_chains_on_shared_bands(INT_MAX);
  ASSERT_GT(closed, 0);
  const std::string expected = seen();
  rows(5, 3);
  testsupport::allocationsLeft = LONG_MAX;
  Close_chains_on_shared_bands(1);
  // The counter falls by one with each allocation, so the difference is the number one run needs.
  const long needed = LONG_MAX - testsupport::allocationsLeft;
  testsupport::allocationsLeft = -1;
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    rows(5, 3);
    bool threw = false;
    // Set only after the rows are built, so n - 1 allocations of the pass succeed and the nth
    // fails.
    testsupport::allocationsLeft = n - 1;
    try {
      EXPECT_EQ(Close_chains_on_shared_bands(1), closed);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    // Turned off before the checks, as building their strings allocates too.
    testsupport::allocationsLeft = -1;
    EXPECT_EQ(vrtest::consistent(), 1);
    // After an exception the work may be half done, so only consistency is asked for. A run that
    // returned must match the one read whole.
    if (!threw) EXPECT_EQ(seen(), expected);
  }
}

}  // namespace
