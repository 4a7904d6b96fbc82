// The border method of page uncurving: how deep the dark border reaches into
// the page at every column (or row), smoothed, and the stretch that makes it a
// straight line.
#include <algorithm>
#include <cstdlib>

#include "cleantool/uncurve.h"
#include "cleantool/uncurvegutter.h"
#include "cleantool/uncurvemap.h"

namespace {

constexpr int32_t kFirstBlackSearch = 60;  // rows looked at for the border's start
constexpr int32_t kMinimumReach = 40;      // a border reaches this far below its start

// One side of the byte map seen from that side: depth counts inward from the
// edge, along runs beside it.
struct SideView {
  const uint8_t* map;
  int64_t columns;  // of the byte map
  int32_t depthCount, alongCount;
  bool turned;  // left or right side
  bool far;     // bottom or right side

  bool black(int64_t depth, int64_t along) const {
    if (depth < 0 || depth >= depthCount || along < 0 || along >= alongCount) return false;
    const int64_t d = far ? depthCount - 1 - depth : depth;
    return (turned ? map[along * columns + d] : map[d * columns + along]) != 0;
  }
  // The border ends at depth l when that spot, its two neighbours further
  // along and the two spots further inward are white.
  bool endsAt(int64_t l, int64_t j) const {
    const int64_t last = alongCount - 1;
    return !black(l, j) && !black(l, std::min(j + 1, last)) && !black(l, std::min(j + 2, last)) &&
           !black(l + 1, j) && !black(l + 2, j);
  }
};

int32_t borderDepth(const SideView& v, int32_t j) {
  const int32_t third = v.depthCount / 3, sixth = v.depthCount / 6;
  int32_t k = 0;
  for (int32_t l = 0; l < std::min(kFirstBlackSearch, v.depthCount); ++l)
    if (v.black(l, j)) {
      k = l;
      break;
    }
  // Black that runs on past the first third without ending is a side border
  // or the binding's band running across, not the edge of the page: no depth.
  int32_t d = 0;
  for (int32_t l = k; l < third; ++l)
    if (v.endsAt(l, j)) {
      d = l == k ? 0 : l - 1;
      break;
    }
  const int32_t depth = std::min(d, sixth);
  return std::abs(depth - k) < kMinimumReach ? 0 : depth;
}

// The smoothed depth profile of one side and its height (the smallest depth);
// false when too few positions show a border. A profile that keeps within
// `straight` of its height is a straight border and is made exactly flat, so
// that specks along it stretch nothing.
bool sideProfile(const SideView& v, int32_t straight, int32_t* profile, int32_t* height) {
  const int32_t n = v.alongCount;
  int32_t without = 0, minimum = INT32_MAX;
  for (int32_t j = 0; j < n; ++j) {
    profile[j] = borderDepth(v, j);
    if (profile[j] == 0)
      ++without;
    else
      minimum = std::min(minimum, profile[j]);
  }
  if (int64_t(without) >= 2 * int64_t(n) / 3) return false;
  for (int32_t j = 0; j < n; ++j)
    if (profile[j] == 0) profile[j] = minimum;
  smoothProfile(profile, n, height);
  if (*std::max_element(profile, profile + n) - *height <= straight)
    std::fill(profile, profile + n, *height);
  return true;
}

bool uncurveByBorders(scPage* page, bool turned) {
  if (page == nullptr || page->image == nullptr) return false;
  TPicture* picture = page->image;
  const uint32_t rows = picture->rows, columns = picture->columns;
  if (rows == 0 || columns == 0 || rows > INT32_MAX || columns > INT32_MAX) return false;
  uncurve::CBuffer<uint8_t> map = uncurve::allocate<uint8_t>(uint64_t(rows) * columns);
  uncurve::CBuffer<int32_t> runs = uncurve::allocate<int32_t>(uint64_t(columns) + 5);
  const uint64_t entries = uint64_t(std::max(rows, columns)) + 3;
  uncurve::CBuffer<int32_t> nearProfile = uncurve::allocate<int32_t>(entries);
  uncurve::CBuffer<int32_t> farProfile = uncurve::allocate<int32_t>(entries);
  if (!map || !runs || !nearProfile || !farProfile) return false;
  pictureToBytes(page, map.get(), runs.get());

  const int32_t depthCount = int32_t(turned ? columns : rows);
  const int32_t alongCount = int32_t(turned ? rows : columns);
  const SideView nearSide{map.get(), columns, depthCount, alongCount, turned, false};
  const SideView farSide{map.get(), columns, depthCount, alongCount, turned, true};
  // Bends within a thirtieth of an inch are what specks along a straight
  // border make after smoothing, and would be invisible in the text anyway.
  const int32_t straight = std::max(2, scPageDpi(picture) / 30);
  int32_t nearHeight = 0, farHeight = 0;
  const bool nearFound = sideProfile(nearSide, straight, nearProfile.get(), &nearHeight);
  const bool farFound = sideProfile(farSide, straight, farProfile.get(), &farHeight);
  if (!nearFound && !farFound) return false;
  uncurve::EdgePair edges{nearProfile.get(), nearHeight, farProfile.get(), farHeight};
  if (!nearFound) edges.nearProfile = edges.farProfile, edges.nearHeight = farHeight;
  if (!farFound) edges.farProfile = edges.nearProfile, edges.farHeight = nearHeight;
  return uncurve::rebuildStretched(picture, map.get(), edges, turned);
}

}  // namespace

void pictureToBytes(const scPage* page, uint8_t* byteMap, int32_t* sline) {
  uncurve::fillByteMap(page->image, byteMap, sline);
}

void smoothProfile(int32_t* profile, int32_t length, int32_t* minimum) {
  int32_t* p = profile;
  const int32_t n = std::max(length, 0);
  // Single jumps are halved, then a three-point and a nine-point running mean.
  for (int32_t i = 1; i < n; ++i)
    if (std::abs(p[i] - p[i - 1]) > 10) p[i] = (p[i] + p[i - 1]) / 2;
  for (int32_t i = 1; i + 1 < n; ++i) p[i] = (p[i - 1] + p[i] + p[i + 1]) / 3;
  if (n > 9)
    for (int32_t i = 4; i <= n - 6; ++i) {
      int64_t sum = 0;
      for (int32_t k = i - 4; k <= i + 4; ++k) sum += p[k];
      p[i] = int32_t(sum / 9);
    }
  if (n >= 2) {
    p[0] = p[1];
    p[n - 1] = p[n - 2];
  }
  int32_t least = 1000000;
  for (int32_t i = 0; i < n; ++i) least = std::min(least, p[i]);
  if (minimum != nullptr) *minimum = least;
}

bool uncurveImageUsingBorders(scPage* page) {
  if (page == nullptr || pageGutterKind(page) == 1) return false;
  return uncurveByBorders(page, false);
}

bool uncurveImageUsingBordersTurned(scPage* page) {
  if (page == nullptr || pageGutterKind(page) != 1) return false;
  return uncurveByBorders(page, true);
}
