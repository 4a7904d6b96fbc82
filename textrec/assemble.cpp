// String assembly: the characters of one orientation are turned to the
// horizontal, ordered into lines and then into reading order within a line,
// and joined into strings, with spaces counted from the gaps in units of the
// characters' sizes.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "korvane/rasterror.h"
#include "textrec/assemble.h"
#include "textrec/extract.h"
#include "textrec/verifywords.h"

namespace {

constexpr const char* kNoMemory = "ERROR: Memory allocation error\n";

// One character's nodes from the two parallel lists. The pointers are borrowed, and sorting moves
// whole pairs, so a blob never parts from its reading.
struct Pair {
  textCharNode* ch;
  textCharResult* r;
};

double xmin(const Pair& p) { return p.r->extents[0]; }
double xmax(const Pair& p) { return p.r->extents[1]; }
double ymin(const Pair& p) { return p.r->extents[2]; }
double ymax(const Pair& p) { return p.r->extents[3]; }
double boxWidth(const Pair& p) { return xmax(p) - xmin(p); }
double boxHeight(const Pair& p) { return ymax(p) - ymin(p); }
// Strict on both sides: rows 0 to 10 and 10 to 20 only touch and do not overlap.
bool overlapVertically(const Pair& a, const Pair& b) {
  return ymin(a) < ymax(b) && ymin(b) < ymax(a);
}

// Bubble passes until nothing moves. The orders are not transitive, so the
// passes are bounded by the count, which is all a consistent order needs.
template <class MovesForward>
void passes(std::vector<Pair>& v, MovesForward movesForward) {
  for (size_t pass = 0; pass <= v.size(); ++pass) {
    bool swapped = false;
    for (size_t j = 1; j < v.size(); ++j)
      if (movesForward(v, j)) {
        std::swap(v[j - 1], v[j]);
        swapped = true;
      }
    if (!swapped) return;
  }
}

// Writes the sorted order back into both lists and ends each with null, so the nth nodes still
// belong together.
void relink(const std::vector<Pair>& v, textCharNode** chars, textCharResult** results) {
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].ch->next = i + 1 < v.size() ? v[i + 1].ch : nullptr;
    v[i].r->next = i + 1 < v.size() ? v[i + 1].r : nullptr;
  }
  *chars = v.empty() ? nullptr : v[0].ch;
  *results = v.empty() ? nullptr : v[0].r;
}

// A string being built. add() grows text and boxes together, so boxes[i] belongs to text[i], and a
// space gets a zero box.
struct Assembled {
  std::string text;
  std::vector<textWordBox> boxes;  // one a character, in the orientation's frame
  long long heightSum = 0;
  long long members = 0;
  double height = 0;
  textPoint position{};
  void add(char c, int32_t h, const textWordBox& box) {
    text.push_back(c);
    boxes.push_back(box);
    heightSum += h;
    ++members;
  }
  // The mean is cut to a whole number before it becomes a double: heights 10, 11 and 11 give 32 /
  // 3 = 10.
  void close() { height = members ? double(heightSum / members) : 0; }
};

// Pairs that fail this stay in the lists and in the sorted order; join only steps over them.
bool takesPart(const Pair& p, int16_t o) {
  return p.r->orientation == o && p.r->label[0] != 0;
}

// The strings of the ordered characters of orientation o.
std::vector<Assembled> join(const std::vector<Pair>& v, int16_t o, double overlap, double f,
                            int32_t m) {
  std::vector<Assembled> out;
  const Pair* p = nullptr;
  double F = f, E = -100, D = -100;
  long long n = 0;
  for (size_t ci = 0; ci < v.size(); ++ci) {
    const Pair& c = v[ci];
    if (!takesPart(c, o)) continue;
    bool fresh = true;
    double unit = 0;
    if (p) {
      // The last gap that got no space pulls the space width towards the spacing actually seen: f
      // = 1 and D = 0.4 give F = 0.8.
      F = D > 0 ? (2 * f + D) / 3 : f;
      // A narrow character on either side needs a wider gap for a space: a gap of 12 at unit 10
      // and F = 1 counts 1, but 0 once F is 1.9.
      if (boxWidth(c) < 0.3 * boxHeight(c) || boxWidth(*p) < 0.3 * boxHeight(*p)) F *= 1.9;
      const double gap = std::fabs(xmin(c) - xmax(*p));
      unit = std::max(p->r->size, c.r->size);
      // The gap is taken without its sign, so a jump far back to the left, as at the start of the
      // next line, also ends the string.
      if (std::trunc(gap / (unit * F)) <= m) {
        E = gap / unit;
        fresh = false;
        // Compared with the earlier characters of every string, not just the current one. Those
        // sharing no rows with c are passed over.
        for (size_t bi = 0; bi < ci; ++bi) {
          const Pair& b = v[bi];
          if (!takesPart(b, o) || !overlapVertically(c, b)) continue;
          const double h1 = boxHeight(c), h2 = boxHeight(b);
          const double ov = std::min(ymax(c), ymax(b)) - std::max(ymin(c), ymin(b));
          // With overlap 0.5, rows 10 to 30 against 22 to 42 share 8 of 20, which is 0.4, and a
          // new string starts.
          if (h1 > 0 && h2 > 0 && (ov / h1 < overlap || ov / h2 < overlap)) {
            fresh = true;
            break;
          }
        }
      }
    }
    if (fresh) {
      if (!out.empty()) out.back().close();
      out.emplace_back();
      out.back().position = {c.r->corner[0], c.r->corner[1]};
    } else {
      // Signed this time: a small overlap truncates to zero and adds no space, while one of a
      // whole unit or more gives a negative count and adds one.
      const double spaces = std::trunc((xmin(c) - xmax(*p)) / (unit * F));
      n = spaces < 0 || spaces > m ? 1 : (long long)spaces;
      for (long long k = 0; k < n; ++k) out.back().add(' ', c.r->height, textWordBox{});
    }
    D = n == 0 ? E : -100;
    const textWordBox box{xmin(c), xmax(c), ymin(c), ymax(c)};
    // A label holds up to 8 bytes and need not end in a zero when full; each byte gets the same
    // box.
    for (int i = 0; i < 8 && c.r->label[i] != 0; ++i)
      out.back().add(char(c.r->label[i]), c.r->height, box);
    p = &c;
  }
  if (!out.empty()) out.back().close();
  return out;
}

// The boxes turned back from the orientation's frame into the image: each
// corner less the shifts of the frame, turned by +o about the origin.
void boxesToImage(std::vector<Assembled>& strings, int16_t o) {
  double shiftX, shiftY;
  lastExtentShifts(&shiftX, &shiftY);
  // Narrowed through float just as rotateCharExtents does, so this turn is the exact opposite of
  // that one.
  const double a = double(float(o / 360.0 * 6.283185307));
  const double c = std::cos(a), s = std::sin(a);
  for (Assembled& string : strings)
    for (textWordBox& b : string.boxes) {
      double x0, y0, x1, y1;
      // Only two opposite corners are turned, so x0 may exceed x1 afterwards, as it does at 180
      // degrees.
      rotatePointAbout(c, s, 0, 0, b.x0 - shiftX, b.y0 - shiftY, &x0, &y0);
      rotatePointAbout(c, s, 0, 0, b.x1 - shiftX, b.y1 - shiftY, &x1, &y1);
      b = {x0, x1, y0, y1};
    }
}

}  // namespace

int32_t assembleStrings(textCharNode** chars, textCharResult** results, char*** strings,
                        int32_t* count, double** heights, textPoint** positions,
                        int32_t alignment, double spaceSize, int16_t orientation,
                        int32_t maxSpaces, int32_t wordFlag, int32_t forceFit, int32_t verify,
                        void* wordCallback) {
  *strings = nullptr;
  *heights = nullptr;
  *positions = nullptr;
  *count = 0;
  // A percentage: 50 becomes 0.5. Zero or less switches the shared-height test in join off.
  const double overlap = alignment < 0 ? 0 : alignment / 100.0;
  const double f = spaceSize <= 0 ? 1 : spaceSize;
  // Must come first: the sorting and joining read the extents written here, and boxesToImage reads
  // the shifts this call leaves in module state, so no other call may come between.
  rotateCharExtents(*chars, *results, orientation);
  try {
    std::vector<Pair> v;
    textCharNode* ch = *chars;
    for (textCharResult* r = *results; ch && r; ch = ch->next, r = r->next) v.push_back({ch, r});
    // Lines first: a character moves ahead only of one lying wholly below it.
    passes(v, [](const std::vector<Pair>& w, size_t j) { return ymax(w[j]) < ymin(w[j - 1]); });
    // Then reading order: a character steps forward while any earlier one on its line has both
    // edges further right. It moves one place at a time, so it can pass characters of other lines
    // on the way.
    passes(v, [](const std::vector<Pair>& w, size_t j) {
      for (size_t b = 0; b < j; ++b)
        if (ymin(w[j]) < ymax(w[b]) && ymin(w[b]) < ymax(w[j]) && xmin(w[j]) < xmin(w[b]) &&
            xmax(w[j]) < xmax(w[b]))
          return true;
      return false;
    });
    relink(v, chars, results);
    std::vector<Assembled> joined = join(v, orientation, overlap, f, maxSpaces);
    boxesToImage(joined, orientation);
    const size_t n = joined.size();
    // Zeroed, so that the guard can delete every entry even when an allocation fails halfway.
    std::unique_ptr<char*[]> texts(new char*[n]());
    std::unique_ptr<double[]> hs(new double[n]);
    std::unique_ptr<textPoint[]> ps(new textPoint[n]);
    // Frees the single strings on an early exit; the unique_ptr frees only the array of pointers.
    // Declared after texts, it is destroyed while that array still exists.
    struct Texts {
      char** t;
      size_t n;
      ~Texts() {
        if (t)
          for (size_t i = 0; i < n; ++i) delete[] t[i];
      }
    } guard{texts.get(), n};
    for (size_t i = 0; i < n; ++i) {
      texts[i] = new char[joined[i].text.size() + 1];
      joined[i].text.copy(texts[i], joined[i].text.size());
      texts[i][joined[i].text.size()] = 0;
      hs[i] = joined[i].height;
      ps[i] = joined[i].position;
    }
    // The box pointers reach into joined, which has to stay unchanged during the call. A refusal
    // returns 0 and the guard cleans up.
    if (wordFlag) {
      std::vector<const textWordBox*> boxes(n);
      for (size_t i = 0; i < n; ++i) boxes[i] = joined[i].boxes.data();
      if (!verifyWords(texts.get(), boxes.data(), int32_t(n),
                       reinterpret_cast<textWordVerifyFunc>(wordCallback), hs.get(), orientation,
                       verify, forceFit))
        return 0;
    }
    // Disarmed only once nothing can fail any more; from here the caller owns the arrays, which
    // exist even when n is 0.
    guard.t = nullptr;
    *strings = texts.release();
    *heights = hs.release();
    *positions = ps.release();
    *count = int32_t(n);
    return 1;
  } catch (const std::bad_alloc&) {
    rastFail(RAST_ERR_FAILED, kNoMemory);
    return 0;
  }
}
