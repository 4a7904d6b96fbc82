// The drawing view's map, painting and mouse.
#include "host/window/view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <charconv>
#include <cmath>

#include "host/app/session.h"
#include "host/db/database.h"
#include "host/input/editor.h"
#include "host/render/colours.h"
#include "host/render/paint.h"
#include "host/script/script.h"
#include "host/window/answers.h"
#include "host/window/requests.h"

namespace host {

namespace {

// The render's blank border, so a fitted view frames the drawing as it does.
constexpr int kFitMargin = 16;
// The pick box, in pixels either side of the cursor.
constexpr double kPickBoxPixels = 4;
// Scale factor for one wheel notch: one step in takes 30 pixels a unit to 37.5, one step out takes
// it to 24.
constexpr double kWheelStep = 1.25;

// Without a precision argument to_chars writes the shortest text that reads back as the same
// double, whatever the locale. The longest such text has 24 characters, so the buffer cannot run
// out.
std::string number(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

QColor qcolour(Rgba c) { return QColor(c.r, c.g, c.b, c.a); }

} // namespace

DrawingView::DrawingView(Session &session, WindowAnswers &answers, const PointRequests &requests, QWidget *parent)
    : QWidget(parent), session_(session), answers_(answers), requests_(requests) {
  // Without tracking, Qt sends moves only while a button is held, and the rubber band would not
  // follow a free cursor.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  // paintEvent covers the whole widget with the base image, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
}

Document *DrawingView::document() const { return session_.documents().curDocument(); }

void DrawingView::fitDrawing() {
  map_ = DeviceMap{};
  map_.offsetX = width() / 2.0;
  map_.offsetY = height() / 2.0;
  if (Document *doc = document()) fitModelSpace(doc->database(), width(), height(), kFitMargin, &map_);
  // Recorded so that the next followDrawingView takes this document as already fitted and keeps
  // later pans and zooms.
  shown_ = document();
  viewChanged();
}

void DrawingView::setView(Point3d centre, double scale) {
  // Written as !(scale > 0) so that NaN is refused too. A refused view leaves the map as it was,
  // which keeps the divisions by scale elsewhere meaningful.
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
  map_.origin = {centre.x, centre.y, 0};
  map_.scale = scale;
  viewChanged();
}

// Changes of the map end here: the origin is put back at the widget's centre, the cached base
// image is dropped and the drawing's variables are rewritten.
void DrawingView::viewChanged() {
  map_.offsetX = width() / 2.0;
  map_.offsetY = height() / 2.0;
  baseValid_ = false;
  if (Document *doc = document()) {
    // The drawing's view variables follow the window, so ZOOM and the
    // plug-in work from what is on the screen.
    SysVars &vars = doc->database().sysVars();
    // The values written are also remembered, so followDrawingView does not take the window's own
    // change for a command's. A 300-pixel view at scale 37.5 gives a size of 8 units.
    seenCentre_ = map_.origin;
    seenSize_ = height() / map_.scale;
    vars.setInternal("VIEWCTR", seenCentre_);
    vars.setInternal("VIEWSIZE", seenSize_);
    vars.setInternal("SCREENSIZE", Point3d{double(width()), double(height()), 0});
    // The aperture is in drawing units, so it has to be worked out again whenever the scale
    // changes.
    doc->editor().setPickAperture(kPickBoxPixels / map_.scale);
  }
  update();
}

void DrawingView::followDrawingView() {
  Document *doc = document();
  if (doc != shown_) {
    fitDrawing();
    return;
  }
  if (!doc) return;
  const SysVars &vars = doc->database().sysVars();
  const Point3d centre = vars.getPoint("VIEWCTR");
  const double size = vars.getReal("VIEWSIZE", seenSize_);
  // A height of 10 units in a 300-pixel view becomes scale 30. A size of zero gives an infinite or
  // NaN scale, which setView refuses.
  if (centre.x != seenCentre_.x || centre.y != seenCentre_.y || size != seenSize_) setView(centre, height() / size);
}

void DrawingView::refresh() {
  followDrawingView();
  baseValid_ = false;
  update();
}

// Pixel y grows downwards and world y upwards, hence the reversed subtraction. With origin (200,
// 150), scale 1 and a 400 x 300 widget, pixel (10, 290) is the point (10, 10).
Point3d DrawingView::toWorld(QPointF p) const {
  return {map_.origin.x + (p.x() - map_.offsetX) / map_.scale, map_.origin.y + (map_.offsetY - p.y()) / map_.scale,
          0};
}

QPointF DrawingView::toPixel(Point3d w) const { return {map_.x(w), map_.y(w)}; }

std::string DrawingView::pointToken(QPointF pixel) const {
  Point3d p = toWorld(pixel);
  if (Document *doc = document()) doc->editor().trans(p, CoordSys::World, CoordSys::Ucs, false, &p);
  return number(p.x) + "," + number(p.y);
}

// The model is painted again only when the base is stale or of another size; a cursor move redraws
// just the overlays over the cached image.
void DrawingView::paintEvent(QPaintEvent *) {
  if (!baseValid_ || base_->size() != size()) {
    if (Document *doc = document()) {
      base_ = &painter_.paint(doc->database(), map_, size());
    } else {
      blank_ = QImage(size(), QImage::Format_RGB32);
      blank_.fill(Qt::white);
      base_ = &blank_;
    }
    baseValid_ = true;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, *base_);
  paintOverlays(painter);
}

void DrawingView::paintOverlays(QPainter &painter) {
  Document *doc = document();
  if (!doc) return;
  Editor &ed = doc->editor();
  const auto world = [&](Point3d ucs) {
    Point3d w = ucs;
    ed.trans(ucs, CoordSys::Ucs, CoordSys::World, false, &w);
    return toPixel(w);
  };
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const GrVector &v : ed.graphics().shown()) {
    // A negative colour inverts what lies beneath: white XORed over white gives black.
    QPen pen(v.color < 0 ? QColor(Qt::white) : qcolour(aciColour(v.color)));
    if (v.highlight) pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setCompositionMode(v.color < 0 ? QPainter::RasterOp_SourceXorDestination
                                           : QPainter::CompositionMode_SourceOver);
    painter.drawLine(world(v.from), world(v.to));
  }
  // The loop may end in XOR mode, which would distort the band, marker and tooltip.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const auto &history = ed.inputPointManager().history();
  if (!requests_.active() || history.empty() || history.back().picked) return;
  const InputPointRecord &cursor = history.back();
  // The cursor's result is used as a world point, while the request's base is in the UCS and goes
  // through world().
  const QPointF at = toPixel(cursor.result);
  if (const std::optional<Point3d> base = requests_.base()) {
    painter.setPen(QPen(QColor(80, 80, 80), 1, Qt::DashLine));
    const QPointF from = world(*base);
    if (requests_.box()) painter.drawRect(QRectF(from, at).normalized());
    else painter.drawLine(from, at);
  }
  if (cursor.osnapGlyph) {
    painter.setPen(QPen(QColor(220, 120, 0), 2));
    painter.drawRect(QRectF(at.x() - 5, at.y() - 5, 10, 10));
  }
  if (!cursor.tooltip.empty()) {
    painter.setPen(Qt::black);
    painter.drawText(at + QPointF(12, -8), QString::fromStdString(cursor.tooltip));
  }
}

void DrawingView::resizeEvent(QResizeEvent *) { viewChanged(); }

void DrawingView::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::MiddleButton) {
    panFrom_ = e->position().toPoint();
    return;
  }
  // At the command prompt a click is ignored, since its coordinates would be taken as a command.
  if (e->button() == Qt::LeftButton && answers_.waiting() && !answers_.atCommandPrompt()) {
    const std::string token = pointToken(e->position());
    emit picked(QString::fromStdString(token));
    answers_.push(token);
  }
}

void DrawingView::mouseMoveEvent(QMouseEvent *e) {
  const Point3d w = toWorld(e->position());
  emit cursorMoved(w.x, w.y);
  if (panFrom_) {
    // The distance is from the previous move, because the map has already followed that one.
    // Dragging 30 pixels right at scale 37.5 moves the origin 0.8 units left.
    const QPoint now = e->position().toPoint(), d = now - *panFrom_;
    panFrom_ = now;
    setView({map_.origin.x - d.x() / map_.scale, map_.origin.y + d.y() / map_.scale, 0}, map_.scale);
    return;
  }
  if (requests_.active() && answers_.waiting()) answers_.push("~" + pointToken(e->position()));
}

void DrawingView::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() == Qt::MiddleButton) panFrom_.reset();
}

void DrawingView::wheelEvent(QWheelEvent *e) {
  const double notches = e->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const QPointF p = e->position();
  // Taken before the scale changes; the new origin is then solved so that this point maps back to
  // the same pixel.
  const Point3d fixed = toWorld(p);
  const double scale = map_.scale * std::pow(kWheelStep, notches);
  // The point under the cursor stays there.
  setView({fixed.x - (p.x() - map_.offsetX) / scale, fixed.y - (map_.offsetY - p.y()) / scale, 0}, scale);
}

void DrawingView::keyPressEvent(QKeyEvent *e) {
  // An eighth of the shorter side, in drawing units: 1 unit for a 400 x 300 view at scale 37.5.
  const double step = std::min(width(), height()) / 8.0 / map_.scale;
  Point3d c = map_.origin;
  switch (e->key()) {
  case Qt::Key_Left: c.x -= step; break;
  case Qt::Key_Right: c.x += step; break;
  case Qt::Key_Up: c.y += step; break;
  case Qt::Key_Down: c.y -= step; break;
  case Qt::Key_Escape:
    if (answers_.waiting()) answers_.push(std::string(kCancelToken));
    return;
  default: QWidget::keyPressEvent(e); return;
  }
  setView(c, map_.scale);
}

} // namespace host
