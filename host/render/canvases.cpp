// The measuring canvas and the cairo canvas.
#include "host/render/canvases.h"

#include <algorithm>
#include <cmath>

#include "host/render/imagesurface.h"

namespace host {

namespace {

constexpr const char *kFont = "DejaVu Sans";

// Unhinted: hinted metrics round advances to whole units, which at one em
// a unit would make every character an em wide.
cairo_font_options_t *fontOptions() {
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  return options;
}

// The font at one em = 1 unit, for measuring.
cairo_scaled_font_t *unitFont() {
  cairo_font_face_t *face = cairo_toy_font_face_create(kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t unit, identity;
  cairo_matrix_init_identity(&unit);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t *options = fontOptions();
  cairo_scaled_font_t *font = cairo_scaled_font_create(face, &unit, &identity, options);
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
  return font;
}

} // namespace

// The four corners of a text run's box, descender to cap height.
std::array<Point3d, 4> textBox(const TextRun &run, double advance, double capHeight) {
  const Point3d a = run.origin - 0.25 * run.yAxis, b = run.origin + capHeight * run.yAxis;
  const Vector3d along = advance * run.xAxis;
  return {a, a + along, b + along, b};
}

double Canvas::advanceEm(const std::string &text) const { return textAdvanceEm(text); }
double Canvas::capHeightEm() const { return kCapHeightEm; }

double textAdvanceEm(const std::string &text) {
  cairo_scaled_font_t *font = unitFont();
  cairo_text_extents_t extents{};
  cairo_scaled_font_text_extents(font, text.c_str(), &extents);
  const bool ok = cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS;
  cairo_scaled_font_destroy(font);
  return ok ? extents.x_advance : 0.6 * double(text.size());
}

void ExtentsCanvas::add(Point3d p) {
  if (std::isfinite(p.x) && std::isfinite(p.y)) box_.add(p);
}

void ExtentsCanvas::polyline(const std::vector<Point3d> &points, bool, Rgba) {
  for (Point3d p : points) add(p);
}

void ExtentsCanvas::area(const std::vector<std::vector<Point3d>> &rings, Rgba, bool) {
  for (const auto &ring : rings)
    for (Point3d p : ring) add(p);
}

void ExtentsCanvas::dot(Point3d p, Rgba) { add(p); }

void ExtentsCanvas::text(const TextRun &run, Rgba) {
  for (Point3d p : textBox(run, advanceEm(run.text), capHeightEm())) add(p);
}

void ExtentsCanvas::image(const PixelBuffer &pixels, const Matrix3d &pixelToModel, const std::vector<Point3d> &clip,
                          Rgba) {
  if (!clip.empty()) {
    for (Point3d p : clip) add(pixelToModel.apply(p));
    return;
  }
  const double w = pixels.width(), h = pixels.height();
  for (Point3d p : {Point3d{0, 0, 0}, Point3d{w, 0, 0}, Point3d{w, h, 0}, Point3d{0, h, 0}})
    add(pixelToModel.apply(p));
}

void CairoCanvas::source(Rgba c) {
  cairo_set_source_rgba(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void CairoCanvas::path(const std::vector<Point3d> &points, bool closed) {
  for (size_t i = 0; i < points.size(); ++i) {
    const double x = map_.x(points[i]), y = map_.y(points[i]);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (i == 0) cairo_move_to(cr_, x, y);
    else cairo_line_to(cr_, x, y);
  }
  if (closed) cairo_close_path(cr_);
}

void CairoCanvas::polyline(const std::vector<Point3d> &points, bool closed, Rgba colour) {
  if (points.empty()) return;
  cairo_new_path(cr_);
  path(points, closed);
  source(colour);
  cairo_set_line_width(cr_, 1.0);
  cairo_stroke(cr_);
}

void CairoCanvas::area(const std::vector<std::vector<Point3d>> &rings, Rgba colour, bool outline) {
  cairo_new_path(cr_);
  for (const auto &ring : rings) {
    cairo_new_sub_path(cr_);
    path(ring, true);
  }
  source(colour);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  if (!outline) {
    cairo_fill(cr_);
    return;
  }
  cairo_fill_preserve(cr_);
  cairo_set_line_width(cr_, 1.0);
  cairo_stroke(cr_);
}

void CairoCanvas::dot(Point3d p, Rgba colour) {
  cairo_new_path(cr_);
  cairo_arc(cr_, map_.x(p), map_.y(p), 1.0, 0, 2 * M_PI);
  source(colour);
  cairo_fill(cr_);
}

void CairoCanvas::text(const TextRun &run, Rgba colour) {
  const double s = map_.scale;
  cairo_matrix_t font;
  cairo_matrix_init(&font, s * run.xAxis.x, -s * run.xAxis.y, -s * run.yAxis.x, s * run.yAxis.y, 0, 0);
  // Text thinner than a tenth of a pixel shows nothing, and a singular font
  // matrix would stop every later drawing call of the context.
  const double det = font.xx * font.yy - font.xy * font.yx;
  if (!(std::abs(det) > 1e-2) || !(std::abs(det) < 1e10)) return;
  cairo_save(cr_);
  cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_matrix(cr_, &font);
  cairo_font_options_t *options = fontOptions();
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  cairo_new_path(cr_);
  cairo_move_to(cr_, map_.x(run.origin), map_.y(run.origin));
  source(colour);
  cairo_show_text(cr_, run.text.c_str());
  cairo_restore(cr_);
}

void CairoCanvas::image(const PixelBuffer &pixels, const Matrix3d &pixelToModel, const std::vector<Point3d> &clip,
                        Rgba colour) {
  const Point3d o = pixelToModel.apply({0, 0, 0});
  const Vector3d u = pixelToModel.applyVector({1, 0, 0}), v = pixelToModel.applyVector({0, 1, 0});
  const double s = map_.scale;
  // One surface pixel for at least one device pixel: a reduced pixel drawn
  // smaller than a device pixel could fall between samples, and the thin
  // lines the reduction kept would vanish again.
  const double edge = s * std::min(std::hypot(u.x, u.y), std::hypot(v.x, v.y));
  int k = edge > 0 && edge < 1 ? int(std::min(65536.0, std::ceil(1 / edge - 1e-9))) : 1;
  // The surface covers the visible area only: reduce further when even that
  // would pass cairo's side limit.
  double vx0, vy0, vx1, vy1;
  cairo_clip_extents(cr_, &vx0, &vy0, &vx1, &vy1);
  if (edge > 0)
    while (k < 65536 && std::max(vx1 - vx0, vy1 - vy0) / (edge * k) > 16384) k *= 2;
  cairo_matrix_t placed;
  cairo_matrix_init(&placed, s * k * u.x, -s * k * u.y, s * k * v.x, -s * k * v.y, map_.x(o), map_.y(o));
  if (cairo_matrix_invert(&placed) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_invert(&placed);
  cairo_save(cr_);
  cairo_transform(cr_, &placed);
  cairo_new_path(cr_);
  if (!clip.empty()) {
    for (size_t i = 0; i < clip.size(); ++i) {
      if (i == 0) cairo_move_to(cr_, clip[i].x / k, clip[i].y / k);
      else cairo_line_to(cr_, clip[i].x / k, clip[i].y / k);
    }
    cairo_close_path(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr_);
  }
  // Only the reduced pixels under the visible area are made, one spare on
  // each side for the sampling at its edges.
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
  const SurfaceRegion whole = wholeReduced(pixels, k);
  SurfaceRegion region;
  region.x = int(std::clamp(std::floor(cx0) - 1, 0.0, double(whole.width)));
  region.y = int(std::clamp(std::floor(cy0) - 1, 0.0, double(whole.height)));
  region.width = int(std::clamp(std::ceil(cx1) + 1, 0.0, double(whole.width))) - region.x;
  region.height = int(std::clamp(std::ceil(cy1) + 1, 0.0, double(whole.height))) - region.y;
  cairo_surface_t *surface = imageSurface(pixels, k, colour, region, scratch_);
  if (!surface) {
    cairo_restore(cr_);
    return;
  }
  cairo_set_source_surface(cr_, surface, region.x, region.y);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr_, region.x, region.y, region.width, region.height);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(surface);
}

} // namespace host
