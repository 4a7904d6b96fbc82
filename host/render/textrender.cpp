// The off-screen text renderer: pango lays the text out in its style's face,
// cairo paints it without antialiasing (a pixel is the text's colour or the
// background, never a blend), and the same face measures the extents.
#include "host/render/textrender.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cmath>
#include <cstring>
#include <new>

#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/symtab.h"
#include "host/render/canvases.h"
#include "host/render/colours.h"
#include "host/render/drawshapes.h"

namespace host {

namespace {

// Pango works in whole 1/1024 units: laying out at 1000 units an em keeps
// the rounding far below a pixel whatever the later scale.
constexpr double kUnitsPerEm = 1000;

cairo_font_options_t *plainOptions() {
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  return options;
}

// A layout of one line in the face at kUnitsPerEm.
class FaceLayout {
public:
  FaceLayout(PangoContext *context, const std::string &family) {
    cairo_font_options_t *options = plainOptions();
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    layout_ = pango_layout_new(context);
    PangoFontDescription *desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.empty() ? kFallbackFamily : family.c_str());
    pango_font_description_set_absolute_size(desc, kUnitsPerEm * PANGO_SCALE);
    pango_layout_set_font_description(layout_, desc);
    pango_font_description_free(desc);
  }
  ~FaceLayout() { g_object_unref(layout_); }
  FaceLayout(const FaceLayout &) = delete;
  FaceLayout &operator=(const FaceLayout &) = delete;

  PangoLayout *set(const std::string &text) {
    pango_layout_set_text(layout_, text.c_str(), int(text.size()));
    return layout_;
  }
  double advanceEm(const std::string &text) {
    PangoRectangle logical;
    pango_layout_get_extents(set(text), nullptr, &logical);
    return logical.width / double(PANGO_SCALE) / kUnitsPerEm;
  }
  double capHeightEm() {
    PangoRectangle ink;
    pango_layout_get_extents(set("H"), &ink, nullptr);
    return ink.height > 0 ? ink.height / double(PANGO_SCALE) / kUnitsPerEm : 0.729;
  }
  double baseline() { return pango_layout_get_baseline(layout_) / double(PANGO_SCALE); }

private:
  PangoLayout *layout_ = nullptr;
};

// One font map for the process, let go only by releaseTextFaces. A map shut
// down while pango's font-sorting thread still holds patterns of it frees
// what that thread then reads, so it is not made and shut down per text.
// fontconfig is set up first: a font map sets it up on a thread of its own,
// and two set-ups racing leave the loser's configuration leaked.
PangoFontMap *fontMap = nullptr;

PangoFontMap *sharedFontMap() {
  if (fontMap == nullptr) {
    FcInit();
    fontMap = pango_cairo_font_map_new();
  }
  return fontMap;
}

// A pango context of its own for each use, so no transform or font option of
// one use reaches the next.
class FaceContext {
public:
  FaceContext() : context_(pango_font_map_create_context(sharedFontMap())) {}
  ~FaceContext() { g_object_unref(context_); }
  FaceContext(const FaceContext &) = delete;
  FaceContext &operator=(const FaceContext &) = delete;
  PangoContext *get() const { return context_; }

private:
  PangoContext *context_;
};

// Extents measured in the face.
class FaceExtentsCanvas : public ExtentsCanvas {
public:
  explicit FaceExtentsCanvas(FaceLayout &face) : face_(face), cap_(face.capHeightEm()) {}
  double advanceEm(const std::string &text) const override { return face_.advanceEm(text); }
  double capHeightEm() const override { return cap_; }

private:
  FaceLayout &face_;
  double cap_;
};

// Paints text runs only; the renderer is handed text kinds alone.
class PangoCanvas : public Canvas {
public:
  PangoCanvas(cairo_t *cr, const DeviceMap &map, FaceLayout &face)
      : cr_(cr), map_(map), face_(face), cap_(face.capHeightEm()) {}
  void polyline(const std::vector<Point3d> &, bool, Rgba) override {}
  void area(const std::vector<std::vector<Point3d>> &, Rgba, bool) override {}
  void dot(Point3d, Rgba) override {}
  void image(const PixelBuffer &, const Matrix3d &, const std::vector<Point3d> &, Rgba) override {}
  double advanceEm(const std::string &text) const override { return face_.advanceEm(text); }
  double capHeightEm() const override { return cap_; }

  void text(const TextRun &run, Rgba colour) override {
    const double s = map_.scale / kUnitsPerEm;
    cairo_matrix_t frame;
    cairo_matrix_init(&frame, s * run.xAxis.x, -s * run.xAxis.y, -s * run.yAxis.x, s * run.yAxis.y,
                      map_.x(run.origin), map_.y(run.origin));
    // A singular frame would stop every later call of the context.
    const double det = frame.xx * frame.yy - frame.xy * frame.yx;
    if (!(std::abs(det) > 1e-12) || !(std::abs(det) < 1e10)) return;
    cairo_save(cr_);
    cairo_transform(cr_, &frame);
    PangoLayout *layout = face_.set(run.text);
    pango_cairo_update_layout(cr_, layout);
    cairo_new_path(cr_);
    cairo_move_to(cr_, 0, -face_.baseline());
    cairo_set_source_rgb(cr_, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
  }

private:
  cairo_t *cr_;
  DeviceMap map_;
  FaceLayout &face_;
  double cap_;
};

// The style a text kind is drawn in, or null for other kinds.
const std::string *styleOf(const EntityData &data) {
  if (const auto *t = std::get_if<TextData>(&data)) return &t->style;
  if (const auto *m = std::get_if<MTextData>(&data)) return &m->style;
  if (const auto *a = std::get_if<AttributeDefinitionData>(&data)) return &a->text.style;
  if (const auto *a = std::get_if<AttributeData>(&data)) return &a->text.style;
  return nullptr;
}

// The colour index an entity draws in: its own, its layer's for by-layer,
// white for by-block (a model-space entity has no block to take it from).
int colourIndexOf(Database &db, const Entity &entity) {
  int index = entity.colorIndex();
  if (index == kColorByLayer) {
    index = 7;
    ObjectId layerId;
    if (db.getRecord(TableKind::Layer, entity.layer(), &layerId) == Es::Ok)
      if (auto layer = db.open<LayerRecord>(layerId, OpenMode::ForRead)) index = std::abs(layer->color);
  }
  return index >= 1 && index <= 255 ? index : 7;
}

// cairo's native words (premultiplied, opaque here) to red, green, blue,
// alpha bytes, in place.
void toRgbaBytes(std::vector<uint8_t> &bytes) {
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    uint32_t word;
    std::memcpy(&word, &bytes[i], 4);
    bytes[i] = uint8_t(word >> 16), bytes[i + 1] = uint8_t(word >> 8), bytes[i + 2] = uint8_t(word);
    bytes[i + 3] = uint8_t(word >> 24);
  }
}

} // namespace

void releaseTextFaces() {
  if (fontMap == nullptr) return;
  // The map's fonts hold the map: shut down, it lets them go.
  pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(fontMap));
  g_object_unref(fontMap);
  fontMap = nullptr;
}

TextRenderStatus renderTextEntity(Database &db, ObjectId id, const TextRenderRequest &request, RgbaImage *out) {
  auto entity = db.open<Entity>(id, OpenMode::ForRead);
  if (!entity) return TextRenderStatus::NotText;
  const std::string *style = styleOf(entity->data());
  if (style == nullptr) return TextRenderStatus::NotText;
  const int w = request.width, h = request.height;
  const double dx = request.viewMax.x - request.viewMin.x, dy = request.viewMax.y - request.viewMin.y;
  if (w < 1 || h < 1 || w > kMaxTextDevice || h > kMaxTextDevice || !(dx > 0) || !(dy > 0) ||
      !std::isfinite(dx) || !std::isfinite(dy))
    return TextRenderStatus::BadSize;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(w) * size_t(h) * 4);
  } catch (const std::bad_alloc &) {
    return TextRenderStatus::NoMemory;
  }
  cairo_surface_t *surface = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t *cr = cairo_create(surface);
  const Rgba bg = request.background;
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, bg.r / 255.0, bg.g / 255.0, bg.b / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (entity->visible()) {
    const std::array<Rgba, 256> &palette = request.palette ? *request.palette : kAciColours;
    Rgba colour = palette[size_t(colourIndexOf(db, *entity))];
    colour.a = 255;
    DeviceMap map;
    map.scale = std::min(w / dx, h / dy);
    map.origin = {(request.viewMin.x + request.viewMax.x) / 2, (request.viewMin.y + request.viewMax.y) / 2, 0};
    map.offsetX = w / 2.0, map.offsetY = h / 2.0;
    FaceContext context;
    pango_cairo_update_context(cr, context.get());
    FaceLayout face(context.get(), textStyleFace(db, *style).family);
    PangoCanvas canvas(cr, map, face);
    drawShape(entity->data(), Matrix3d{}, colour, canvas);
  }
  cairo_surface_flush(surface);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (!ok) return TextRenderStatus::Failed;
  toRgbaBytes(bytes);
  out->width = w, out->height = h;
  out->bytes = std::move(bytes);
  return TextRenderStatus::Ok;
}

bool textEntityExtents(Database &db, const EntityData &data, Extents3d *out) {
  const std::string *style = styleOf(data);
  if (style == nullptr) return false;
  FaceContext context;
  FaceLayout face(context.get(), textStyleFace(db, *style).family);
  FaceExtentsCanvas canvas(face);
  drawShape(data, Matrix3d{}, Rgba{}, canvas);
  if (canvas.empty()) return false;
  out->min = canvas.min(), out->max = canvas.max(), out->valid = true;
  return true;
}

bool measureMText(Database &db, const MTextData &mtext, MTextMetrics *out) {
  MTextData along = mtext;
  along.location = {};
  along.direction = {1, 0, 0};
  along.normal = kZAxis;
  Extents3d box;
  if (!textEntityExtents(db, EntityData(along), &box)) return false;
  out->actualWidth = box.max.x - box.min.x;
  out->actualHeight = box.max.y - box.min.y;
  return true;
}

} // namespace host

