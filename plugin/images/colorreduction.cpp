// Reducing a colour image's colours with the octree quantizer: one pass feeds
// every pixel to the quantizer, a second maps every pixel to its nearest
// reduced colour in a new picture (two colours: a bitonal one, the darker
// colour set). The definition receives the new picture only when all of it
// was made, so a reduction that fails leaves the image as it was.
#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/db/database.h"
#include "host/db/imagedef.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/colorimage.h"
#include "plugin/images/colorrows.h"
#include "plugin/images/imageentity.h"
#include "plugin/images/quantizer.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"

namespace {

constexpr int kRefinePasses = 6;

// The status bar's meter over one pass, put back however the pass ends.
class PassMeter {
public:
  explicit PassMeter(int rows) : step_(rows > 0 ? 50.0 / rows : 0) {
    acedSetStatusBarProgressMeter(PromptText(1094), 0, 50);
  }
  ~PassMeter() {
    // The host's restore allocates; a destructor must not throw.
    try {
      acedRestoreStatusBar();
    } catch (const std::exception &) {
    }
  }
  PassMeter(const PassMeter &) = delete;
  PassMeter &operator=(const PassMeter &) = delete;
  void row(int y) const {
    if (y % 5 == 0) acedSetStatusBarProgressMeterPos(static_cast<int>(step_ * y));
  }

private:
  double step_;
};

// NearestPaletteColor remembered for the colours met lately: scans repeat
// few colours, and the search over the palette dominates the mapping pass.
class NearestCache {
public:
  NearestCache(const uint32_t *palette, int count) : keys_(kSlots, kEmpty), found_(kSlots, 0) {
    reset(palette, count);
  }
  // Forgets what was found: the palette changed.
  void reset(const uint32_t *palette, int count) {
    palette_ = palette;
    count_ = count;
    std::fill(keys_.begin(), keys_.end(), kEmpty);
  }
  // The reduced colour's index; *pixel takes its colour (alpha kept).
  int map(uint32_t *pixel) {
    const uint32_t rgb = *pixel & 0xFFFFFFu;
    const size_t slot = (rgb * 2654435761u) >> (32 - kBits);
    if (keys_[slot] != rgb) {
      uint32_t probe = *pixel;
      found_[slot] = NearestPaletteColor(&probe, palette_, count_);
      keys_[slot] = rgb;
    }
    const int index = found_[slot];
    const uint32_t e = palette_[index];
    *pixel = ((e >> 16) & 0xFF) | (e & 0xFF00) | ((e & 0xFF) << 16) | (*pixel & 0xFF000000u);
    return index;
  }

private:
  static constexpr int kBits = 12;
  static constexpr size_t kSlots = size_t(1) << kBits;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // no colour word without alpha is this
  const uint32_t *palette_ = nullptr;
  int count_ = 0;
  std::vector<uint32_t> keys_;
  std::vector<int> found_;
};

int paletteLuminance(uint32_t entry) {
  return ColorLuminance(((entry >> 16) & 0xFF) | (entry & 0xFF00) | ((entry & 0xFF) << 16));
}

// The quantizer's palette of the whole picture; empty for a picture without
// pixels.
std::vector<uint32_t> reducedColours(const host::PixelBuffer &source, int target) {
  CQuantizer quantizer(target, 8);
  std::vector<uint32_t> row(static_cast<size_t>(source.width()));
  {
    PassMeter meter(source.height());
    for (int y = 0; y < source.height(); ++y) {
      ReadColourRow(source, y, row.data());
      for (uint32_t v : row) quantizer.AddColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
      meter.row(y);
    }
  }
  std::vector<uint32_t> palette(static_cast<size_t>(std::max(target, 1)));
  palette.resize(static_cast<size_t>(quantizer.GetPalette(palette.data())));
  return palette;
}

// One pass over the picture: visit (y, x, colour read, index of the nearest
// reduced colour, that colour with the pixel's alpha) for every pixel.
template <class Visit> void mapPass(const host::PixelBuffer &source, NearestCache &nearest, Visit visit) {
  std::vector<uint32_t> row(static_cast<size_t>(source.width()));
  PassMeter meter(source.height());
  for (int y = 0; y < source.height(); ++y) {
    ReadColourRow(source, y, row.data());
    for (int x = 0; x < source.width(); ++x) {
      uint32_t mappedColour = row[size_t(x)];
      const int index = nearest.map(&mappedColour);
      visit(y, x, row[size_t(x)], index, mappedColour);
    }
    meter.row(y);
  }
}

// A cleared picture of the source's size and resolution in the model.
std::shared_ptr<host::PixelBuffer> blankLike(const host::PixelBuffer &source, host::PixelModel model) {
  auto out = std::make_shared<host::PixelBuffer>();
  if (out->create(model, source.width(), source.height()) != host::PixelStatus::Ok) throw std::bad_alloc();
  out->setResolution(source.xResolution(), source.yResolution(), source.resolutionUnit());
  return out;
}

// Moves each reduced colour to the mean of the pixels nearest to it, pass by
// pass, until no colour moves or the passes run out. The octree's palette
// follows the order in which colours arrive and the tree's fixed cells, so
// a noisy paper tone can take the place of an ink; these passes give every
// colour back to the pixels it stands for.
void refineColours(const host::PixelBuffer &source, std::vector<uint32_t> &palette, int passes) {
  const size_t count = palette.size();
  std::vector<int64_t> sums(count * 5);
  NearestCache nearest(palette.data(), static_cast<int>(count));
  for (int pass = 0; pass < passes; ++pass) {
    std::fill(sums.begin(), sums.end(), 0);
    nearest.reset(palette.data(), static_cast<int>(count));
    mapPass(source, nearest, [&](int, int, uint32_t v, int index, uint32_t) {
      int64_t *s = &sums[size_t(index) * 5];
      s[0] += v & 0xFF, s[1] += (v >> 8) & 0xFF, s[2] += (v >> 16) & 0xFF, s[3] += v >> 24, ++s[4];
    });
    bool moved = false;
    for (size_t i = 0; i < count; ++i) {
      const int64_t *s = &sums[i * 5];
      if (s[4] == 0) continue; // no pixel chose it: it stays
      const auto mean = [&](int c) { return static_cast<uint32_t>((s[c] + s[4] / 2) / s[4]); };
      const uint32_t entry = mean(2) | (mean(1) << 8) | (mean(0) << 16) | (mean(3) << 24);
      moved = moved || entry != palette[i];
      palette[i] = entry;
    }
    if (!moved) break;
  }
}

// Pixels nearest to the darker of the first two reduced colours become set.
// A single reduced colour is set only when it is darker than mid grey, so a
// blank page stays blank.
std::shared_ptr<host::PixelBuffer> twoColours(const host::PixelBuffer &source, const std::vector<uint32_t> &palette) {
  const int count = static_cast<int>(palette.size());
  int selected = count > 1 && paletteLuminance(palette[1]) < paletteLuminance(palette[0]) ? 1 : 0;
  if (count == 1 && paletteLuminance(palette[0]) >= 128) selected = -1;
  auto out = blankLike(source, host::PixelModel::Bitonal);
  NearestCache nearest(palette.data(), count);
  mapPass(source, nearest, [&](int y, int x, uint32_t, int index, uint32_t) {
    if (index == selected) out->row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  });
  return out;
}

// Every pixel its nearest reduced colour, in the source's model; a palette
// picture gets the reduced colours as its palette and their indexes.
std::shared_ptr<host::PixelBuffer> mapped(const host::PixelBuffer &source, const std::vector<uint32_t> &palette) {
  auto out = blankLike(source, source.model());
  if (source.model() == host::PixelModel::Palette8) {
    std::vector<host::Rgba> entries;
    for (uint32_t e : palette)
      entries.push_back({uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e), uint8_t(e >> 24)});
    if (out->setPalette(std::move(entries)) != host::PixelStatus::Ok) throw std::bad_alloc();
  }
  NearestCache nearest(palette.data(), static_cast<int>(palette.size()));
  mapPass(source, nearest, [&](int y, int x, uint32_t, int index, uint32_t v) {
    uint8_t *p = out->row(y);
    switch (source.model()) {
    case host::PixelModel::Bitonal:
      if (ColorLuminance(v) < 128) p[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      break;
    case host::PixelModel::Grey8: p[x] = static_cast<uint8_t>(v); break;
    case host::PixelModel::Palette8: p[x] = static_cast<uint8_t>(index); break;
    case host::PixelModel::Rgb24:
      p[3 * x] = uint8_t(v), p[3 * x + 1] = uint8_t(v >> 8), p[3 * x + 2] = uint8_t(v >> 16);
      break;
    case host::PixelModel::Rgba32:
      p[4 * x] = uint8_t(v), p[4 * x + 1] = uint8_t(v >> 8), p[4 * x + 2] = uint8_t(v >> 16);
      p[4 * x + 3] = uint8_t(v >> 24);
      break;
    }
  });
  return out;
}

// The reduced picture, or null (said why) when it cannot be made.
std::shared_ptr<host::PixelBuffer> ColorReduction(const host::PixelBuffer &source, int target) {
  std::vector<uint32_t> palette = reducedColours(source, target);
  if (palette.empty()) {
    acutPrintf("\n ColorReduction - Cannot reduce image\n");
    return nullptr;
  }
  refineColours(source, palette, kRefinePasses);
  // A palette picture holds 256 colours at most, and so does the quantizer
  // fed by one.
  return target <= 2 ? twoColours(source, palette) : mapped(source, palette);
}

// The definition takes the reduced picture, unless its pixels are no longer
// those reduced.
bool replacePixels(host::ObjectId defId, const std::shared_ptr<const host::PixelBuffer> &was,
                   const std::shared_ptr<host::PixelBuffer> &reduced) {
  host::Database *db = WorkingDatabase();
  DefReactorsOff off;
  auto def = db ? db->open<host::ImageDef>(defId, host::OpenMode::ForWrite) : host::Opened<host::ImageDef>();
  if (!def) return false;
  if (def->pixels() != was || def->setPixels(reduced, reduced->width(), reduced->height()) != host::Es::Ok) {
    def.abandon();
    return false;
  }
  def->modified = true;
  return true;
}

} // namespace

int ColorLuminance(uint32_t rgba) {
  return (30 * int(rgba & 0xFF) + 59 * int((rgba >> 8) & 0xFF) + 11 * int((rgba >> 16) & 0xFF)) / 100;
}

int NearestPaletteColor(uint32_t *pixel, const uint32_t *palette, int count) {
  const int red = int(*pixel & 0xFF), green = int((*pixel >> 8) & 0xFF), blue = int((*pixel >> 16) & 0xFF);
  int best = 0, bestDistance = 200000;
  for (int i = 0; i < count; ++i) {
    const uint32_t e = palette[i];
    const int db = int(e & 0xFF) - blue, dg = int((e >> 8) & 0xFF) - green, dr = int((e >> 16) & 0xFF) - red;
    const int distance = db * db + dg * dg + dr * dr;
    if (distance == 0) {
      best = i;
      break;
    }
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  const uint32_t e = palette[best];
  *pixel = ((e >> 16) & 0xFF) | (e & 0xFF00) | ((e & 0xFF) << 16) | (*pixel & 0xFF000000u);
  return best;
}

int CZevColorImage::ReduceImageColors(int count) {
  if (count < 1) {
    acutPrintf("\n ReduceImageColors - %d colours asked: at least one is needed\n", count);
    return 0;
  }
  if (!_openReadImage()) return 0;
  std::shared_ptr<host::PixelBuffer> reduced;
  try {
    reduced = ColorReduction(*Pixels(), count);
    if (reduced != nullptr && !replacePixels(defId, image_, reduced)) {
      PromptLine(PromptText(884));
      acutPrintf(" Can't open image def\n");
      reduced.reset();
    }
  } catch (const std::bad_alloc &) {
    reduced.reset();
    ReportError(27);
  } catch (const std::exception &e) {
    reduced.reset();
    acutPrintf("\n\n ColorReduction : %s\n", e.what());
  }
  CloseImage();
  return reduced != nullptr ? 1 : 0;
}
