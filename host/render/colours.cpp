// The colour index table, computed once at compile time from its rule so
// that the 240 hue entries are data, not 240 hand-typed lines.
#include "host/render/colours.h"

namespace host {

namespace {

constexpr Rgba named[10] = {
    {0, 0, 0, 255},       {255, 0, 0, 255},   {255, 255, 0, 255}, {0, 255, 0, 255},     {0, 255, 255, 255},
    {0, 0, 255, 255},     {255, 0, 255, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {192, 192, 192, 255},
};

// Hue h in [0, 360), saturation s and value v in [0, 1], each channel
// truncated to a byte as the published table does.
constexpr Rgba hsv(double h, double s, double v) {
  const int sector = int(h / 60) % 6;
  const double f = h / 60 - int(h / 60);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (sector) {
  case 0: r = v, g = t, b = p; break;
  case 1: r = q, g = v, b = p; break;
  case 2: r = p, g = v, b = t; break;
  case 3: r = p, g = q, b = v; break;
  case 4: r = t, g = p, b = v; break;
  default: r = v, g = p, b = q; break;
  }
  return {uint8_t(r * 255), uint8_t(g * 255), uint8_t(b * 255), 255};
}

constexpr std::array<Rgba, 256> makeTable() {
  std::array<Rgba, 256> t{};
  for (int i = 0; i < 10; ++i) t[i] = named[i];
  // Shades of a hue: value 1, 0.65, 0.5, 0.3 and 0.15, the odd index of
  // each pair the pale (half-saturated) one.
  constexpr double values[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  for (int i = 10; i < 250; ++i) {
    const int hue = (i - 10) / 10, shade = i % 10;
    t[i] = hsv(hue * 15.0, shade % 2 ? 0.5 : 1.0, values[shade / 2]);
  }
  constexpr uint8_t greys[6] = {51, 80, 105, 130, 190, 255};
  for (int i = 0; i < 6; ++i) t[250 + i] = {greys[i], greys[i], greys[i], 255};
  return t;
}

} // namespace

const std::array<Rgba, 256> kAciColours = makeTable();

Rgba aciColour(int index) {
  if (index == 7) return {0, 0, 0, 255};
  return index >= 1 && index <= 255 ? kAciColours[size_t(index)] : Rgba{0, 0, 0, 255};
}

} // namespace host
