// The octree reduction beside ImageMagick's `-colors N` on a photograph (its
// built-in rose, enlarged), a photograph-like fractal and a scanned plan:
// the mean colour error of our reduction (mean RGB distance of each pixel to
// its reduced colour) is no worse than ImageMagick's. The figures are
// printed for the record.
#include "plugin/images/tests/colortest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "plugin/images/colorimage.h"

namespace fs = std::filesystem;

namespace {

void convert(const std::string &arguments) {
  const std::string command = "/usr/bin/convert " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

host::PixelBuffer read(const fs::path &path) {
  host::PixelBuffer b;
  std::string error;
  EXPECT_TRUE(host::readImageFile(path.string(), &b, nullptr, &error)) << error;
  return b;
}

double meanError(const host::PixelBuffer &a, const host::PixelBuffer &b) {
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const host::Rgba p = a.colour(x, y), q = b.colour(x, y);
      const double dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
      sum += std::sqrt(dr * dr + dg * dg + db * db);
    }
  return sum / (double(a.width()) * a.height());
}

// A scanned plan: tinted paper with scanner noise, lines of four inks with
// soft edges.
host::PixelBuffer scannedPlan() {
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0, 4);
  const double ink[][3] = {{20, 20, 25}, {190, 35, 40}, {35, 80, 185}, {40, 150, 60}};
  return colortest::picture(host::PixelModel::Rgb24, 480, 320, [&](int x, int y) {
    double c[3] = {246, 242, 228};
    // Horizontal and vertical lines, each ink its own spacing and width.
    for (int k = 0; k < 4; ++k) {
      const int step = 37 + 11 * k, width = 1 + k;
      const double d = std::min(std::abs((y + 7 * k) % step - width), std::abs((x + 13 * k) % (step + 20) - width));
      const double cover = std::clamp(1.5 - d, 0.0, 1.0);
      for (int i = 0; i < 3; ++i) c[i] = c[i] * (1 - cover) + ink[k][i] * cover;
    }
    const auto channel = [&](double v) { return uint8_t(std::clamp(v + noise(random), 0.0, 255.0)); };
    return host::Rgba{channel(c[0]), channel(c[1]), channel(c[2]), 255};
  });
}

} // namespace

TEST(ColorQuantPeer, MeanColourErrorNoWorseThanImageMagick) {
  const fs::path dir = imagetest::scratch("quant-peer");
  convert("rose: -filter Lanczos -resize 400% -depth 8 " + (dir / "photo.png").string());
  convert("-size 320x240 -seed 4 plasma:fractal -depth 8 " + (dir / "fractal.png").string());
  std::string error;
  ASSERT_TRUE(host::writeImageFile(scannedPlan(), (dir / "plan.png").string(), host::ImageWriteOptions{}, &error))
      << error;
  for (const char *name : {"photo", "fractal", "plan"}) {
    for (int colours : {8, 16, 64}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(colours));
      const fs::path source = dir / (std::string(name) + ".png");
      const host::PixelBuffer original = read(source);
      ASSERT_EQ(original.model(), host::PixelModel::Rgb24);
      const fs::path theirs = dir / "theirs.png", plain = dir / "plain.png";
      convert(source.string() + " -colors " + std::to_string(colours) + " -type TrueColor " + theirs.string());
      convert(source.string() + " +dither -colors " + std::to_string(colours) + " -type TrueColor " + plain.string());
      imagetest::Session s;
      const host::ObjectId id = imagetest::attachAt(s, source.string(), 0);
      CZevColorImage image;
      ASSERT_EQ(image.Init(id), 1);
      ASSERT_EQ(image.ReduceImageColors(colours), 1) << s.out;
      const auto ours = colortest::pixelsOf(s, id);
      EXPECT_LE(colortest::distinctColours(*ours).size(), size_t(colours));
      const double e = meanError(original, *ours), t = meanError(original, read(theirs)),
                   u = meanError(original, read(plain));
      std::printf("%-8s %3d colours: mean colour error ours %6.2f, -colors %6.2f, +dither -colors %6.2f\n", name,
                  colours, e, t, u);
      EXPECT_LE(e, t);
    }
  }
}
