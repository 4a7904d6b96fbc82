// A colour image under the colour tools: its attributes, the counts of its
// colours (bitonal, palette, true colour, the 260 limit), its reduction in
// every model, the two-colour conversion's choice of the set colour, and
// requests of no colours.
#include "plugin/images/tests/colortest.h"

#include "plugin/images/colorimage.h"

using colortest::attach;
using colortest::picture;
using imagetest::Session;

namespace {

// For grey and palette pictures only the red value counts: it is the grey level or the palette
// index.
host::Rgba rgb(int r, int g, int b) { return {uint8_t(r), uint8_t(g), uint8_t(b), 255}; }

} // namespace

TEST(ColorImage, InitReadsTheAttributesOfImageAndDefinition) {
  Session s;
  const auto dir = imagetest::scratch("colour-init");
  host::PixelBuffer p = picture(host::PixelModel::Rgb24, 40, 30, [](int x, int) { return rgb(x, 0, 0); });
  p.setResolution(200, 200, host::ResolutionUnit::Inch);
  const host::ObjectId id = attach(s, dir, "plan.png", p);
  CZevColorImage image;
  ASSERT_EQ(image.Init(id), 1) << s.out;
  EXPECT_EQ(image.widthPx, 40);
  EXPECT_EQ(image.heightPx, 30);
  EXPECT_EQ(image.colorDepth, 24);
  EXPECT_EQ(image.organization, OrgRgb);
  EXPECT_EQ(image.fileName, "plan.png");
  // The folder keeps its closing slash, so folder and fileName join into the full path.
  EXPECT_EQ(image.folder, dir.string() + "/");
  // 200 dpi is 7874.02 dots per metre, stored as 7874, which reads back as 199.9996; hence the
  // tolerance.
  EXPECT_NEAR(image.dpi, 200, 0.01) << "PNG keeps dots per metre";
  EXPECT_EQ(image.defId, colortest::defOf(id));
  EXPECT_EQ(image.Pixels(), nullptr) << "Init leaves the image closed";
  // A null id is refused with 0 and a message, not an exception.
  EXPECT_EQ(image.Init(host::ObjectId()), 0);
  EXPECT_NE(s.out.find("Can't open NULL image def"), std::string::npos) << s.out;
}

TEST(ColorImage, CountsByKind) {
  Session s;
  const auto dir = imagetest::scratch("colour-count");
  // 300 colours: counting stops at the 260th.
  const host::ObjectId many = attach(s, dir, "many.png", picture(host::PixelModel::Rgb24, 30, 10, [](int x, int y) {
                                       // x + 30 * y runs from 0 to 299. Red keeps its low byte and
                                       // green takes the high one, so no two pixels share a
                                       // colour.
                                       return rgb(x + 30 * y, (x + 30 * y) >> 8, 7);
                                     }));
  // Three greys of 1, 2 and 3 pixels.
  const host::ObjectId greys = attach(s, dir, "grey.png", picture(host::PixelModel::Grey8, 6, 1, [](int x, int) {
                                        // One pixel of 10, two of 20 and three of 30, so each
                                        // count differs and a mix-up would show.
                                        return rgb(x < 1 ? 10 : x < 3 ? 20 : 30, 0, 0);
                                      }));
  const host::ObjectId bitonal = imagetest::attachAt(s, imagetest::writeTiff(dir / "b.tif", 64, 32, 200), 0);
  CZevColorImage image;
  ASSERT_EQ(image.Init(many), 1);
  // The result is the limit itself, so 260 means "at least 260" and not an exact count.
  EXPECT_EQ(image.CountImageColors(), 260);
  EXPECT_EQ(image.counts[0], 1);
  // Colours are packed with red in the lowest byte, then green, blue and alpha. Pixel 259 has red
  // 3 and green 1; 259 already contains the bit 1 << 8, so the OR changes nothing.
  EXPECT_EQ(image.colors[259], int(259 | (1 << 8) | (7 << 16) | (255u << 24)));
  ASSERT_EQ(image.Init(greys), 1);
  ASSERT_EQ(image.colorDepth, 8);
  EXPECT_EQ(image.CountImageColors(), 3);
  // Packs three counts into one number: 1, 2 and 3 pixels read as 123.
  EXPECT_EQ(image.counts[0] * 100 + image.counts[1] * 10 + image.counts[2], 123);
  // A grey is reported with its level in all three channels.
  EXPECT_EQ(image.colors[1], int(20 | (20 << 8) | (20 << 16) | (255u << 24)));
  ASSERT_EQ(image.Init(bitonal), 1);
  EXPECT_EQ(image.colorDepth, 1);
  EXPECT_EQ(image.CountImageColors(), 2);
}

TEST(ColorImage, APaletteImageCountsTheEntriesItUsesInIndexOrder) {
  Session s;
  const auto dir = imagetest::scratch("colour-palette");
  // Indexes 200, 3, 255, 7, 100 used 1, 2, 3, 4, 5 times.
  const int used[] = {200, 3, 3, 255, 255, 255, 7, 7, 7, 7, 100, 100, 100, 100, 100};
  // The red value is the palette index here, not a colour; the colours come from the entries set
  // below.
  host::PixelBuffer p = picture(host::PixelModel::Palette8, 15, 1, [&](int x, int) { return rgb(used[x], 0, 0); });
  std::vector<host::Rgba> entries;
  // Red equals the index, so every entry is distinct and a counted colour shows which entry it
  // came from.
  for (int i = 0; i < 256; ++i) entries.push_back(rgb(i, 255 - i, i / 2));
  ASSERT_EQ(p.setPalette(entries), host::PixelStatus::Ok);
  const host::ObjectId id = attach(s, dir, "pal.png", p);
  CZevColorImage image;
  ASSERT_EQ(image.Init(id), 1);
  ASSERT_EQ(image.organization, OrgPalette) << "the PNG came back as a palette image";
  // The size of the whole palette, whereas CountImageColors() below gives only the five entries
  // that pixels use.
  EXPECT_EQ(image.colorCount, 256);
  EXPECT_EQ(image.CountImageColors(), 5);
  // Ascending by index, though 200 comes first in the picture; the pixel counts below follow the
  // same order.
  const int order[] = {3, 7, 100, 200, 255};
  const int pixels[] = {2, 4, 5, 1, 3};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(image.indexes[k], order[k]);
    EXPECT_EQ(image.counts[k], pixels[k]);
    const host::Rgba e = entries[size_t(order[k])];
    EXPECT_EQ(image.colors[k], int(e.r | (e.g << 8) | (e.b << 16) | (255u << 24)));
  }
}

TEST(ColorImage, ReductionKeepsTheModelAndAtMostTheColoursAsked) {
  const struct {
    host::PixelModel model;
    int asked;
  } cases[] = {{host::PixelModel::Rgb24, 8}, {host::PixelModel::Rgba32, 5},
               {host::PixelModel::Palette8, 4}, {host::PixelModel::Grey8, 6}, {host::PixelModel::Rgb24, 40}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(int(c.model)) + " to " + std::to_string(c.asked));
    Session s;
    const auto dir = imagetest::scratch("colour-reduce");
    // Fifty colours in bands.
    host::PixelBuffer p = picture(c.model, 50, 20, [&](int x, int) {
      // With x up to 49, x * 5 ends at 245 and never wraps, so each column has its own index,
      // level or colour.
      return c.model == host::PixelModel::Palette8 || c.model == host::PixelModel::Grey8
                 ? rgb(x * 5, 0, 0)
                 : rgb(x * 5, 255 - x * 3, (x * 37) & 255);
    });
    if (c.model == host::PixelModel::Palette8) {
      std::vector<host::Rgba> entries;
      for (int i = 0; i < 256; ++i) entries.push_back(rgb(i, (i * 7) & 255, 255 - i));
      p.setPalette(entries);
    }
    const host::ObjectId id = attach(s, dir, "c.png", p);
    const auto before = colortest::pixelsOf(s, id);
    // The picture went through a PNG file; if it came back in another model, the case would test
    // the wrong reduction.
    ASSERT_EQ(before->model(), c.model);
    CZevColorImage image;
    ASSERT_EQ(image.Init(id), 1);
    ASSERT_EQ(image.ReduceImageColors(c.asked), 1) << s.out;
    const auto after = colortest::pixelsOf(s, id);
    EXPECT_NE(after, before) << "a new picture, the old one left to undo";
    EXPECT_EQ(after->model(), c.model);
    EXPECT_EQ(after->width(), 50);
    EXPECT_TRUE(colortest::modifiedOf(s, id));
    const size_t colours = colortest::distinctColours(*after).size();
    EXPECT_LE(colours, size_t(c.asked));
    // The lower bound catches a reduction that collapses the picture: a request for 40 may give
    // fewer, but never below four.
    EXPECT_GE(colours, size_t(std::min(c.asked, 4)));
    if (c.model == host::PixelModel::Palette8) {
      // The palette itself must shrink; leaving unused entries in it is not enough.
      EXPECT_LE(after->palette().size(), size_t(c.asked));
    }
    if (c.model == host::PixelModel::Rgba32) {
      EXPECT_EQ(after->colour(3, 3).a, 255) << "alpha is the source's";
    }
    // Every pixel went to a colour near its own: bands keep their order.
    EXPECT_LE(after->colour(0, 0).r, after->colour(49, 0).r);
  }
}

TEST(ColorImage, TwoColoursSetTheDarkerAndColourZeroOnEqualLuminance) {
  const struct {
    host::Rgba a, b;
    // Whether colour a, the left seven columns, ends up as the set bits. Against white the red is
    // darker, so a stays clear; (10, 10, 120) is darker than yellow, so a is set.
    bool aSet;
  } cases[] = {
      {rgb(255, 255, 255), rgb(200, 0, 0), false},
      {rgb(10, 10, 120), rgb(250, 250, 0), true},
      // Luminance 11 both; (0, 18, 4) comes first in the tree.
      {rgb(0, 0, 100), rgb(0, 18, 4), false},
  };
  for (const auto &c : cases) {
    // Writes colour a as one decimal number for the trace: (10, 10, 120) becomes 10010120.
    SCOPED_TRACE(int(c.a.r) * 1000000 + c.a.g * 1000 + c.a.b);
    Session s;
    const auto dir = imagetest::scratch("colour-two");
    const host::ObjectId id =
        attach(s, dir, "t.png", picture(host::PixelModel::Rgb24, 20, 4, [&](int x, int) { return x < 7 ? c.a : c.b; }));
    CZevColorImage image;
    ASSERT_EQ(image.Init(id), 1);
    // Asking for two switches to a bitonal picture, unlike larger counts, which keep the model.
    ASSERT_EQ(image.ReduceImageColors(2), 1) << s.out;
    const auto after = colortest::pixelsOf(s, id);
    ASSERT_EQ(after->model(), host::PixelModel::Bitonal);
    EXPECT_EQ(after->bit(0, 0), c.aSet);
    // The far corner belongs to b and must be the opposite, so a picture set or cleared throughout
    // fails.
    EXPECT_EQ(after->bit(19, 3), !c.aSet);
  }
}

TEST(ColorImage, ASingleColourIsSetOnlyWhenDark) {
  for (int grey : {255, 200, 40}) {
    SCOPED_TRACE(grey);
    Session s;
    const auto dir = imagetest::scratch("colour-one");
    const auto flat = [&](int, int) { return rgb(grey, grey, grey); };
    const host::ObjectId id = attach(s, dir, "one.png", picture(host::PixelModel::Rgb24, 9, 9, flat));
    CZevColorImage image;
    ASSERT_EQ(image.Init(id), 1);
    ASSERT_EQ(image.ReduceImageColors(2), 1);
    // With no second colour to compare, the level decides by itself: 40 is set, 200 and 255 stay
    // clear.
    EXPECT_EQ(colortest::pixelsOf(s, id)->bit(4, 4), grey < 128);
  }
}

TEST(ColorImage, NoColoursOrFewerAreRefusedAndLeaveTheImage) {
  for (int asked : {0, -1, -256}) {
    SCOPED_TRACE(asked);
    Session s;
    const auto dir = imagetest::scratch("colour-none");
    const host::ObjectId id = attach(s, dir, "n.png", picture(host::PixelModel::Rgb24, 30, 30, [](int x, int y) {
                                       // Gives 900 different colours, so a refusal can only come
                                       // from the count asked for and not from a lack of colours.
                                       return rgb(x * 8, y * 8, 0);
                                     }));
    const auto before = colortest::pixelsOf(s, id);
    CZevColorImage image;
    ASSERT_EQ(image.Init(id), 1);
    EXPECT_EQ(image.ReduceImageColors(asked), 0);
    // Compares pointers: the definition must still hold the same buffer, not an equal copy.
    EXPECT_EQ(colortest::pixelsOf(s, id), before);
    EXPECT_FALSE(colortest::modifiedOf(s, id));
  }
}
