// The touching-character reference data: the two match weights of the cost
// file, and the reference patterns of the reference file, each a drawing of
// '*' rows under a '-' line and its quoted name, kept as their features.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "textrec/linereader.h"
#include "textrec/touching.h"

namespace {

constexpr size_t kLineBytes = 1023;

struct References {
  touchWeights weights{0.4, 1.4};
  std::vector<touchRefPattern> patterns;
};

References& references() {
  static References r;
  return r;
}

// A number at the start of the line, or false.
bool numberOf(const std::string& line, double* value) {
  char* end = nullptr;
  *value = std::strtod(line.c_str(), &end);
  return end != line.c_str();
}

// The id between the first single quote and the next one or the line end.
void readId(const std::string& line, char* id) {
  std::memset(id, 0, TOUCH_ID_BYTES);
  const size_t open = line.find('\'');
  if (open == std::string::npos) return;
  const size_t close = line.find('\'', open + 1);
  const std::string text = line.substr(open + 1, close == std::string::npos ? close : close - open - 1);
  std::memcpy(id, text.data(), std::min(text.size(), size_t(TOUCH_ID_BYTES - 1)));
}

}  // namespace

touchWeights touchMatchWeights() { return references().weights; }

int32_t readTouchCosts(const char* path) {
  FILE* f = path && path[0] ? std::fopen(path, "r") : nullptr;
  if (!f) return 1;
  double penalty = 0, stretch = 0;
  bool read = false;
  try {
    std::string line;
    read = readTextLine(f, line, kLineBytes) && numberOf(line, &penalty) &&
           readTextLine(f, line, kLineBytes) && numberOf(line, &stretch);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  std::fclose(f);
  if (!read) return 1;
  references().weights = touchWeights{penalty, stretch};
  return 0;
}

int32_t parseRefPattern(FILE* file, touchBitmap* bitmap) {
  std::memset(bitmap, 0, sizeof *bitmap);
  std::string line;
  do {
    if (!readTextLine(file, line, kLineBytes)) return 0;
  } while (line.empty() || line[0] != '-');
  if (!readTextLine(file, line, kLineBytes)) return 0;
  readId(line, bitmap->id);
  if (!readTextLine(file, line, kLineBytes)) return 0;
  do {
    if (!readTextLine(file, line, kLineBytes)) return 1;
  } while (line.empty() || line[0] != '|');
  // Rows are kept from the first with ink, at most as many as the grid has;
  // columns from the first with ink.
  int32_t first = -1, row = 0, left = TOUCH_GRID_COLUMNS, right = -1, bottom = -1;
  for (bool more = true; more && !line.empty() && line[0] == '|'; ++row) {
    const size_t end = std::min(line.size(), size_t(TOUCH_GRID_COLUMNS));
    for (size_t i = 1; i < end; ++i) {
      if (line[i] != '*') continue;
      if (first < 0) first = row;
      if (row - first >= TOUCH_GRID_ROWS) break;
      bitmap->cells[i - 1][row - first] = 1;
      left = std::min(left, int32_t(i - 1));
      right = std::max(right, int32_t(i - 1));
      bottom = std::max(bottom, row - first);
    }
    more = readTextLine(file, line, kLineBytes);
  }
  if (first < 0) return 1;
  // The ink moves to the left edge.
  for (int32_t x = left; x <= right; ++x)
    std::memmove(bitmap->cells[x - left], bitmap->cells[x], TOUCH_GRID_ROWS);
  for (int32_t x = right - left + 1; x <= right; ++x) std::memset(bitmap->cells[x], 0, TOUCH_GRID_ROWS);
  bitmap->cols = right - left + 1;
  bitmap->rows = bottom + 1;
  return 1;
}

int32_t readRefPatterns(const char* path) {
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return 1;
  try {
    std::string line;
    int32_t marks = 0;
    while (readTextLine(f, line, kLineBytes))
      if (!line.empty() && line[0] == '-') ++marks;
    std::vector<touchRefPattern> patterns;
    if (marks > 0) {
      std::rewind(f);
      patterns.reserve(size_t(std::min(marks, TOUCH_MAX_REFERENCES)));
      auto bitmap = std::make_unique<touchBitmap>();
      touchRefPattern features;
      while (int32_t(patterns.size()) < TOUCH_MAX_REFERENCES && parseRefPattern(f, bitmap.get()))
        if (patternFeatures(bitmap.get(), &features)) patterns.push_back(features);
    }
    std::fclose(f);
    if (patterns.empty()) return 1;
    references().patterns.swap(patterns);
    return 0;
  } catch (const std::bad_alloc&) {
    std::fclose(f);
    return 2;
  }
}

void freeRefPatterns() { std::vector<touchRefPattern>().swap(references().patterns); }

int32_t touchReferenceCount() { return int32_t(references().patterns.size()); }

const touchRefPattern* touchReference(int32_t index) {
  return index >= 0 && index < touchReferenceCount() ? &references().patterns[size_t(index)] : nullptr;
}
