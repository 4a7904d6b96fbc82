// Test helpers: glyphs with known contents, files read and written whole,
// and a scratch folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "textrec/icrfont.h"

namespace icrtest {

// CTest runs each test in its own process, side by side: the folder is named
// for the running test as well, so no two tests clear each other's files.
inline std::filesystem::path scratch(const std::string& name) {
  std::string owner = "outside-tests";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    owner = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : owner)
    if (c == '/') c = '_';
  auto dir = std::filesystem::path(KORVANE_TEST_TMP) / "textrec" / owner / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A glyph whose cells, label and words all derive from seed.
inline icrGlyph* makeGlyph(int seed, const char* label) {
  auto* g = new icrGlyph{};
  for (int c = 0; c < ICR_CELLS; ++c)
    for (int r = 0; r < ICR_CELLS; ++r) g->cells[c][r] = static_cast<uint8_t>((seed * 31 + c * 7 + r * 13) & 0xff);
  std::strncpy(g->id, label, ICR_LABEL);
  g->orient = static_cast<int16_t>(seed % 4 * 90);
  g->size = static_cast<int16_t>(10 + seed);
  g->gorient = static_cast<int16_t>(-seed);
  g->gsize = static_cast<int16_t>(300 + seed);
  icrComputeSumSquares(g);
  return g;
}

inline std::vector<const icrGlyph*> glyphsOf(const icrFont* f) {
  std::vector<const icrGlyph*> v;
  for (const icrGlyph* g = f->glyphs; g; g = g->next) v.push_back(g);
  return v;
}

inline icrFont* findFont(int32_t id) {
  for (icrFont* f = icrFontList(); f; f = f->next)
    if (f->fileID == id) return f;
  return nullptr;
}

// Closes every font and frees the tables after each test.
class IcrTest : public ::testing::Test {
 protected:
  void TearDown() override { icrShutdown(); }
};

}  // namespace icrtest
