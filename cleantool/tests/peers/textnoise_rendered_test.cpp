// Despeckle on small text that ImageMagick renders in a real font (DejaVu
// Sans, 8 point at 300 dpi) with patches of scanner speckle laid over part of
// it: no letter, i-dot or period of the text is lost (an area filter that
// drops objects under 10 pixels loses none either), while most of the
// speckle goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cleantool/pageclean.h"
#include "cr2vlib/tests/vrtest.h"
#include "korvane/rasterror.h"
#include "cleantool/tests/peers/renderedtext.h"
#include "tests/support/pbm.h"

namespace {

using testsupport::BitmapModel;

constexpr int kWidth = 1500, kHeight = 1300;
constexpr const char* kLines[] = {
    "six taxis. mix it, fix it; exits six: sixty axes in six boxes.",
    "this is it. sits in his kiss; its list is mixed, his is six.",
    "Despeckling keeps the text: periods, commas, i-dots and x.",
    "ticks, tints, mists: it is his visit; sixth site, sixth kit.",
};

// Four paragraphs of the lines, one bit at half grey.
std::optional<BitmapModel> render() {
  const std::string out = renderedtext::scratch("despeckle_rendered", "text.pbm");
  std::vector<renderedtext::Line> lines;
  for (int paragraph = 0; paragraph < 4; ++paragraph)
    for (int k = 0; k < 4; ++k) lines.push_back({100, 150 + paragraph * 290 + k * 50, kLines[(paragraph + k) % 4]});
  std::string command = renderedtext::drawCommand(kWidth, kHeight, 8, lines);
  command += " -threshold 50% '" + out + "'";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return testsupport::readPbm(out);
}

// The 8-connected objects of a picture model, as lists of pixels.
std::vector<std::vector<std::pair<uint32_t, uint32_t>>> objectsOf(const BitmapModel& m) {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> objects;
  std::vector<uint8_t> seen(size_t(m.rows) * m.columns, 0);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) {
      if (!m.get(x, y) || seen[size_t(y) * m.columns + x]) continue;
      std::vector<std::pair<uint32_t, uint32_t>> object, stack{{x, y}};
      seen[size_t(y) * m.columns + x] = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        object.push_back({px, py});
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int64_t qx = int64_t(px) + dx, qy = int64_t(py) + dy;
            if (qx < 0 || qy < 0 || qx >= m.columns || qy >= m.rows) continue;
            if (!m.get(uint32_t(qx), uint32_t(qy)) || seen[size_t(qy) * m.columns + size_t(qx)]) continue;
            seen[size_t(qy) * m.columns + size_t(qx)] = 1;
            stack.push_back({uint32_t(qx), uint32_t(qy)});
          }
      }
      objects.push_back(std::move(object));
    }
  return objects;
}

TEST(DespeckleRendered, SmallTextInNoisePatchesKeepsEveryLetter) {
  testsupport::ScratchHeap heap;
  vrtest::RecordReports record;
  const auto text = render();
  ASSERT_TRUE(text.has_value());
  BitmapModel page = *text;
  // Patches of single pixels and pairs, an inch and a half wide, over the
  // left half of every paragraph and over the margin.
  std::mt19937 rng(38);
  BitmapModel noise(kHeight, kWidth);
  for (int patch = 0; patch < 4; ++patch) {
    const uint32_t x0 = 40 + uint32_t(patch % 2) * 200, y0 = 100 + uint32_t(patch) * 290;
    std::uniform_int_distribution<uint32_t> x(x0, x0 + 450), y(y0, y0 + 200);
    for (int k = 0; k < 2500; ++k) {
      const uint32_t px = x(rng), py = y(rng);
      if (text->get(px, py) || text->get(px + 1, py)) continue;
      noise.set(px, py, 1);
      if (k % 3 == 0) noise.set(px + 1, py, 1);
    }
  }
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      if (noise.get(x, y)) page.set(x, y, 1);
  TPicture* p = testsupport::pictureFromModel(page);
  p->columnDPI = p->rowDPI = 300;
  rastLastError = RAST_OK;
  ASSERT_EQ(Despeckle(p, nullptr, 0), p);
  ASSERT_EQ(rastLastError, RAST_OK);
  const BitmapModel out = testsupport::modelFromPicture(p);
  FreeTPicture(p);
  freePickPool();

  // Every object of the text keeps its pixels.
  int lost = 0;
  for (const auto& object : objectsOf(*text)) {
    size_t kept = 0;
    for (const auto& [x, y] : object) kept += out.get(x, y) ? 1 : 0;
    if (kept < object.size()) {
      ++lost;
      ADD_FAILURE() << "text object at " << object[0].first << "," << object[0].second << " of " << object.size()
                    << " pixels keeps " << kept;
    }
  }
  EXPECT_EQ(lost, 0);
  // Most of the speckle goes (what stays is mostly the pixels that touch
  // letters and the specks standing on base lines as heavily as periods).
  size_t speckle = 0, speckleLeft = 0;
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x)
      if (noise.get(x, y)) {
        ++speckle;
        speckleLeft += out.get(x, y) ? 1 : 0;
      }
  EXPECT_LT(speckleLeft * 100, speckle * 15) << speckleLeft << " of " << speckle;
}

}  // namespace
