// The text method of page uncurving: the tops of the text lines in an upper
// corner box and their bottoms in a lower one give the two edges, each bent
// into a parabola that flattens where the lines stop rising.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cleantool/uncurve.h"
#include "cleantool/uncurvemap.h"

namespace {

constexpr int32_t kSampleInset = 20;  // first sample inside the box's minx
constexpr int32_t kSampleStep = 10;
constexpr int32_t kMaxSamples = 60;

scCornerBox cornerBoxes[4];

bool present(const scCornerBox& box) { return box.minx != box.maxx; }

struct Point {
  int64_t x, depth;
};

// The edge of the text in one box as a depth per picture column: from the top
// for an upper box, from the bottom for a lower one. False when the box lies
// outside the picture or leaves no sample column.
bool textEdge(const uint8_t* map, int64_t rows, int64_t columns, const scCornerBox& box, bool lower,
              int32_t* edge) {
  const int64_t x0 = std::max<int64_t>(0, std::min(box.minx, box.maxx));
  const int64_t x1 = std::min<int64_t>(columns - 1, std::max(box.minx, box.maxx));
  const int64_t y0 = std::max<int64_t>(0, std::min(box.miny, box.maxy));
  const int64_t y1 = std::min<int64_t>(rows - 1, std::max(box.miny, box.maxy));
  if (x0 > x1 || y0 > y1) return false;
  std::vector<Point> samples;
  for (int64_t x = x0 + kSampleInset; x <= x1 && int32_t(samples.size()) < kMaxSamples; x += kSampleStep) {
    int64_t depth = lower ? rows - 1 - y0 : y1;  // nothing black: the box's far side
    for (int64_t i = 0; i <= y1 - y0; ++i) {
      const int64_t y = lower ? y1 - i : y0 + i;
      if (map[y * columns + x] != 0) {
        depth = lower ? rows - 1 - y : y;
        break;
      }
    }
    samples.push_back({x, depth});
  }
  if (samples.empty()) return false;
  std::vector<Point> smoothed = samples;
  for (size_t i = 1; i + 1 < samples.size(); ++i)
    smoothed[i].depth = (samples[i - 1].depth + samples[i].depth + samples[i + 1].depth) / 3;

  // Successive new minima: walked left to right in the upper box, right to
  // left in the lower one, then held in column order.
  std::vector<Point> tops;
  auto visit = [&](const Point& p) {
    if (tops.empty() || p.depth < tops.back().depth) tops.push_back(p);
  };
  if (lower) {
    std::for_each(smoothed.rbegin(), smoothed.rend(), visit);
    std::reverse(tops.begin(), tops.end());
  } else {
    std::for_each(smoothed.begin(), smoothed.end(), visit);
  }
  for (int64_t x = 0; x < columns; ++x) {
    if (x <= tops.front().x) {
      edge[x] = int32_t(tops.front().depth);
    } else if (x >= tops.back().x) {
      edge[x] = int32_t(tops.back().depth);
    } else {
      size_t i = 1;
      while (tops[i].x < x) ++i;
      const Point& a = tops[i - 1];
      const Point& b = tops[i];
      edge[x] = int32_t(std::llround(double(a.depth) + double(b.depth - a.depth) * double(x - a.x) / double(b.x - a.x)));
    }
  }
  // The parabola with its vertex where the edge stops changing, through the
  // point at the other end of the curved part.
  const Point vertex = lower ? tops.front() : tops.back();
  const Point end = lower ? tops.back() : tops.front();
  if (vertex.x != end.x) {
    const double a = double(end.depth - vertex.depth) / double((end.x - vertex.x) * (end.x - vertex.x));
    for (int64_t x = std::min(vertex.x, end.x); x <= std::max(vertex.x, end.x); ++x)
      edge[x] = int32_t(std::llround(a * double((x - vertex.x) * (x - vertex.x)) + double(vertex.depth)));
  }
  return true;
}

}  // namespace

void setCornerTextBox(int corner, const scCornerBox* box) {
  if (corner < SC_CORNER_NE || corner > SC_CORNER_SW) return;
  cornerBoxes[corner] = box != nullptr ? *box : scCornerBox{};
}

bool uncurveImageUsingText(scPage*, TPicture* picture, int side) {
  if (picture == nullptr || (side != 1 && side != 2)) return false;
  const scCornerBox& upper = cornerBoxes[side == 1 ? SC_CORNER_NE : SC_CORNER_NW];
  const scCornerBox& lower = cornerBoxes[side == 1 ? SC_CORNER_SE : SC_CORNER_SW];
  if (!present(upper) || !present(lower)) return false;
  const uint64_t rows = picture->rows, columns = picture->columns;
  if (rows == 0 || columns == 0) return false;
  uncurve::CBuffer<uint8_t> map = uncurve::byteMapOf(picture);
  uncurve::CBuffer<int32_t> top = uncurve::allocate<int32_t>(columns);
  uncurve::CBuffer<int32_t> bottom = uncurve::allocate<int32_t>(columns);
  if (!map || !top || !bottom) return false;
  if (!textEdge(map.get(), int64_t(rows), int64_t(columns), upper, false, top.get()) ||
      !textEdge(map.get(), int64_t(rows), int64_t(columns), lower, true, bottom.get()))
    return false;
  const uncurve::EdgePair edges{top.get(), *std::min_element(top.get(), top.get() + columns),
                                bottom.get(), *std::min_element(bottom.get(), bottom.get() + columns)};
  return uncurve::rebuildStretched(picture, map.get(), edges, false);
}
