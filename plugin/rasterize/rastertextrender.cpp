// Burning a raster text item: its box clipped to the active raster, widened
// for turned text and squared, the text drawn alone off screen by the host's
// text renderer into a picture of the box's pixel size on the model-space
// background, and every run of pixels that differ from the background drawn
// into the raster as a line.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "host/app/facade.h"
#include "host/app/facadetext.h"
#include "host/render/colours.h"
#include "host/render/textrender.h"
#include "engine/rasteredit.h"
#include "plugin/commands/enginecalls.h"
#include "plugin/commands/errorreport.h"
#include "plugin/images/activeimage.h"
#include "plugin/rasterize/rasterizestatus.h"
#include "plugin/rasterize/rastertextitem.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-10;

// The device's palette by colour index: the host's hues and shades, white
// for 0, 7, 8 and 9, and six greys.
std::array<host::Rgba, 256> makePalette() {
  std::array<host::Rgba, 256> p = host::kAciColours;
  for (int i : {0, 7, 8, 9}) p[size_t(i)] = {255, 255, 255, 255};
  constexpr uint8_t greys[6] = {84, 118, 152, 186, 220, 255};
  for (int i = 0; i < 6; ++i) p[size_t(250 + i)] = {greys[i], greys[i], greys[i], 255};
  return p;
}
const std::array<host::Rgba, 256> kTextPalette = makePalette();

bool near(double a, double b) { return std::fabs(a - b) <= kTolerance * std::max(1.0, std::fabs(a)); }

// Steps 1 to 3 of the box: corners, clip, margin and square. -1 when the box
// misses the raster, 0 when the raster's extents cannot be read.
int prepareBox(CGtext &item) {
  host::Extents3d box = item.m_extents;
  if (item.m_useCorners) {
    for (const VyrPoint &c : item.m_corners) box.add(host::Point3d{c.x, c.y, 0});
    item.setItemExtents(box);
  }
  double image[4];
  if (!GetEntityExtents(GetZevState().GetImageId(), image)) return 0;
  if (box.min.x > image[2] || image[0] > box.max.x || box.min.y > image[3] || box.max.y < image[1]) return -1;
  host::Extents3d clipped = box;
  clipped.min.x = std::max(box.min.x, image[0]), clipped.min.y = std::max(box.min.y, image[1]);
  clipped.max.x = std::min(box.max.x, image[2]), clipped.max.y = std::min(box.max.y, image[3]);
  if (!near(clipped.min.x, box.min.x) || !near(clipped.min.y, box.min.y) || !near(clipped.max.x, box.max.x) ||
      !near(clipped.max.y, box.max.y))
    item.setItemExtents(clipped);
  box = item.m_extents;
  const double f = FoldTextAngle(item.m_angle);
  const double m = f < 0.1 ? 0 : f / (kPi / 2) * 0.1;
  const double a = (box.max.x - box.min.x) * m;
  box.min = {box.min.x - a, box.min.y, 0}, box.max = {box.max.x + a, box.max.y, 0};
  const double w = box.max.x - box.min.x, h = box.max.y - box.min.y, g = std::fabs(w - h) / 2;
  if (w > h) box.min.y -= g, box.max.y += g;
  else box.min.x -= g, box.max.x += g;
  item.setItemExtents(box);
  return 1;
}

// The model-space background as red, green, blue, 255.
host::Rgba background() {
  uint32_t colours[4] = {};
  acedGetCurrentColors(colours);
  return {uint8_t(colours[0]), uint8_t(colours[0] >> 8), uint8_t(colours[0] >> 16), 255};
}

// The picture's non-background runs into the raster: the picture's bottom
// row to raster row r0 + H + 1, its top row to r0 + 2. 1 when drawn; 0
// when a run failed (reported): a bracket of its own is then taken back,
// and inside the caller's bracket the caller takes its run back. A bracket
// that erases the selection first is dropped by the engine at its end when
// a run failed, erase included.
int pasteRgba(const host::RgbaImage &image, host::Rgba bg, int c0, int r0, bool wrap, int width, bool erase) {
  wrap = wrap || erase;
  if (wrap) {
    if (const int32_t status = ReditBeginRasterize(erase); status != 0) {
      ReportError(status);
      return 0;
    }
  }
  uint32_t bgWord;
  const uint8_t bgBytes[4] = {bg.r, bg.g, bg.b, bg.a};
  std::memcpy(&bgWord, bgBytes, 4);
  const int w = image.width, h = image.height;
  bool failed = false;
  for (int k = 0; k < h && !failed; ++k) {
    const uint8_t *row = image.row(h - 1 - k);
    const int rasterRow = r0 + h + 1 - k;
    int start = -1;
    for (int i = 0; i <= w && !failed; ++i) {
      uint32_t word = bgWord;
      if (i < w) std::memcpy(&word, row + size_t(i) * 4, 4);
      if (word != bgWord && start < 0) start = i;
      if (word == bgWord && start >= 0) {
        failed = ReportBurnStatus(ReditDrawLine(c0 + start, rasterRow, c0 + i - 1, rasterRow, width)) != 0;
        start = -1;
      }
    }
  }
  if (wrap) {
    const int32_t status = ReditEndRasterize();
    if (status != 0) {
      // The engine kept the raster as it was; a failed run was reported.
      if (!failed) ReportError(status);
      return 0;
    }
    if (failed) RasterEdit(REDIT_UNDO, nullptr);
  }
  return failed ? 0 : 1;
}

} // namespace

int MakeTextPicture(CGtext &item, TextPicture *picture) {
  const int box = prepareBox(item);
  if (box <= 0) return box < 0 ? kTextOutsideRaster : kTextNotRendered;
  const host::Extents3d &screen = item.m_extentsScreen;
  const int w = std::max(3, static_cast<int>(screen.max.x - screen.min.x + 1));
  const int h = std::max(3, static_cast<int>(screen.max.y - screen.min.y + 1));
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return kTextNotRendered;
  host::TextRenderRequest request;
  request.viewMin = item.m_extents.min, request.viewMax = item.m_extents.max;
  request.width = w, request.height = h;
  request.background = background();
  request.palette = &kTextPalette;
  switch (host::renderTextEntity(*db, item.m_mtextId, request, &picture->image)) {
  case host::TextRenderStatus::Ok: break;
  case host::TextRenderStatus::NoMemory:
    ReportError(1);
    return kTextNotRendered;
  default: ShowMessage("Error : Failed to create rendering image..."); return kTextNotRendered;
  }
  picture->background = request.background;
  picture->c0 = static_cast<int>((screen.min.x + screen.max.x) / 2 - w / 2.0);
  picture->r0 = static_cast<int>((screen.min.y + screen.max.y) / 2 - h / 2.0 - 1);
  picture->runWidth = item.m_runWidth == 1 && item.m_shapeFont ? 2 : item.m_runWidth;
  picture->wrap = item.m_wrapRasterize;
  return kTextRendered;
}

int PasteTextPicture(const TextPicture &picture, bool eraseSelection) {
  return pasteRgba(picture.image, picture.background, picture.c0, picture.r0, picture.wrap, picture.runWidth,
                   eraseSelection);
}

int RenderTextToRasterStatus(CGtext &item) {
  TextPicture picture;
  const int made = MakeTextPicture(item, &picture);
  if (made != kTextRendered) return made;
  return PasteTextPicture(picture) ? kTextRendered : kTextNotRendered;
}

int RenderTextToRaster(CGtext &item) { return RenderTextToRasterStatus(item) == kTextRendered ? 1 : 0; }
