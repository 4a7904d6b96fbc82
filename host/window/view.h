// The drawing view: model space of the current document through a map from
// the model to the widget's pixels, with the editor's transient graphics, the
// rubber band of a waiting point request and the input point filter's snap
// marker drawn over it. Middle button and arrow keys pan, the wheel zooms
// about the cursor; the left button picks a point for the waiting request and
// cursor moves reach point requests and jigs as the script's "~x,y" does.
#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

#include "host/core/geom.h"
#include "host/render/canvases.h"
#include "host/window/viewimage.h"

namespace host {

class Session;
class Document;
class WindowAnswers;
class PointRequests;

class DrawingView : public QWidget {
  Q_OBJECT
public:
  DrawingView(Session &session, WindowAnswers &answers, const PointRequests &requests, QWidget *parent = nullptr);

  // The map from model to widget pixels now in use.
  const DeviceMap &map() const { return map_; }
  // Shows the whole drawing as the PNG render frames it (its margin kept).
  void fitDrawing();
  // Centre (world) and pixels per drawing unit.
  void setView(Point3d centre, double scale);
  // The drawing may have changed: it is painted again, and a view a command
  // set (ZOOM) is followed.
  void refresh();

  Point3d toWorld(QPointF pixel) const;
  QPointF toPixel(Point3d world) const;
  // The token a pick at the pixel gives: the point in the UCS, written so it
  // reads back exactly.
  std::string pointToken(QPointF pixel) const;

signals:
  void cursorMoved(double x, double y);
  // A pick or cursor move was sent to the editor, as typed text.
  void picked(const QString &token);

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void mouseMoveEvent(QMouseEvent *) override;
  void mouseReleaseEvent(QMouseEvent *) override;
  void wheelEvent(QWheelEvent *) override;
  void keyPressEvent(QKeyEvent *) override;

private:
  Document *document() const;
  void viewChanged();
  void followDrawingView();
  void paintOverlays(QPainter &painter);

  Session &session_;
  WindowAnswers &answers_;
  const PointRequests &requests_;
  DeviceMap map_;
  ViewPainter painter_;
  QImage blank_; // shown when no drawing is open
  const QImage *base_ = &blank_;
  bool baseValid_ = false;
  const Document *shown_ = nullptr;
  // The view variables last seen in the drawing: a change is a command's.
  Point3d seenCentre_;
  double seenSize_ = 0;
  std::optional<QPoint> panFrom_;
};

} // namespace host
