// The two canvases: one that measures what would be drawn, and one that
// paints it with cairo through the map from model to device pixels.
#pragma once

#include <cairo.h>

#include <array>

#include "host/db/extents.h"
#include "host/render/canvas.h"
#include "host/render/imagesurface.h"

namespace host {

// The four corners of a text run's box, a quarter em below the baseline to
// the cap height.
std::array<Point3d, 4> textBox(const TextRun &run, double advance, double capHeight);

class ExtentsCanvas : public Canvas {
public:
  void polyline(const std::vector<Point3d> &points, bool closed, Rgba colour) override;
  void area(const std::vector<std::vector<Point3d>> &rings, Rgba colour, bool outline) override;
  void dot(Point3d p, Rgba colour) override;
  void text(const TextRun &run, Rgba colour) override;
  void image(const PixelBuffer &pixels, const Matrix3d &pixelToModel, const std::vector<Point3d> &clip,
             Rgba colour) override;

  bool empty() const { return !box_.valid; }
  Point3d min() const { return box_.min; }
  Point3d max() const { return box_.max; }

private:
  void add(Point3d p);
  Extents3d box_;
};

// Device x = scale (model x - origin x) + offset x, device y = offset y -
// scale (model y - origin y): model y runs up, device y down.
struct DeviceMap {
  double scale = 1;
  Point3d origin;
  double offsetX = 0, offsetY = 0;
  double x(Point3d p) const { return scale * (p.x - origin.x) + offsetX; }
  double y(Point3d p) const { return offsetY - scale * (p.y - origin.y); }
};

class CairoCanvas : public Canvas {
public:
  // scratch (may be null): kept by a caller that paints often, see imagesurface.h.
  CairoCanvas(cairo_t *cr, const DeviceMap &map, SurfaceScratch *scratch = nullptr)
      : cr_(cr), map_(map), scratch_(scratch) {}
  void polyline(const std::vector<Point3d> &points, bool closed, Rgba colour) override;
  void area(const std::vector<std::vector<Point3d>> &rings, Rgba colour, bool outline) override;
  void dot(Point3d p, Rgba colour) override;
  void text(const TextRun &run, Rgba colour) override;
  void image(const PixelBuffer &pixels, const Matrix3d &pixelToModel, const std::vector<Point3d> &clip,
             Rgba colour) override;

private:
  void path(const std::vector<Point3d> &points, bool closed);
  void source(Rgba colour);
  cairo_t *cr_;
  DeviceMap map_;
  SurfaceScratch *scratch_;
};

} // namespace host
