// Drags that show an arc, a circle, a rotated rectangle or a four-corner
// shape following the cursor before the geometry goes to a command. Each drag
// function builds its jig, runs the host's drag loop with the caller's prompt
// and copies the result out only when the drag ended normally.
//
// Points given and handed back are x and y in the current UCS; the jigs turn
// the host's world samples into the UCS, so the shapes agree with the
// prompts' points in any UCS. Each jig keeps its own last sample: one shared
// by every drag made a drag whose first pick repeated the previous drag's
// last point end without ever computing its shape.
#pragma once

#include <optional>

#include "host/core/geom.h"
#include "host/input/jig.h"
#include "korvane/geometry.h"
#include "plugin/shell/coords.h"

// The entities a jig shows: plain shapes, never added to the drawing.
struct ShownArc;
struct ShownCircle;
struct ShownPolyline;

// The arc through two given points and the dragged third.
class CVyrArcJig : public host::Jig {
public:
  CVyrArcJig(const double first[2], const double second[2]);
  DragStatus sampler() override;
  bool update() override;
  const host::JigEntity *entity() const override;
  void setShown(ShownArc *arc) { shown_ = arc; }
  // Whether an arc was ever computed, and the last one.
  bool hasArc() const { return hasArc_; }
  const ArcRec &arc() const { return arc_; }

private:
  double first_[2], second_[2];
  ArcRec arc_{};
  bool hasArc_ = false;
  std::optional<host::Point3d> lastSample_;
  ShownArc *shown_ = nullptr;
};

// A circle by its centre and a dragged radius (radius mode), or by a fixed
// point and the dragged other end of a diameter (two-point mode).
class CVyrCircleJig : public host::Jig {
public:
  CVyrCircleJig(const double point[2], int radiusMode);
  DragStatus sampler() override;
  bool update() override;
  const host::JigEntity *entity() const override;
  void setShown(ShownCircle *circle) { shown_ = circle; }
  CircleRec circle() const { return {centre_[0], centre_[1], radius_}; }

private:
  double first_[2];
  double centre_[2];
  double dragged_[2] = {0, 0};
  double radius_ = 0.025;
  int mode_;
  std::optional<host::Point3d> lastSample_;
  std::optional<double> lastRadius_;
  ShownCircle *shown_ = nullptr;
};

// A rectangle on the base edge p1-p2 whose far side follows the cursor
// projected onto the perpendicular through p2. Throws when its polyline
// cannot be made.
class CVyrRotatedRectangleJig : public host::Jig {
public:
  CVyrRotatedRectangleJig(const double p1[2], const double p2[2]);
  ~CVyrRotatedRectangleJig() override;
  DragStatus sampler() override;
  bool update() override;
  const host::JigEntity *entity() const override;
  // Vertex i (0-3) of the shown rectangle.
  G_POINT corner(int i) const;

private:
  ShownPolyline *shape_;
  double p1_[2], p2_[2];
  std::optional<host::Point3d> acquired_;
};

// Four corners moved by the cursor's increments from its first sample.
// Throws when its polyline cannot be made.
class CVyrPolyJig : public host::Jig {
public:
  CVyrPolyJig(const G_POINT corners[4], const double base[2]);
  ~CVyrPolyJig() override;
  DragStatus sampler() override;
  bool update() override;
  const host::JigEntity *entity() const override;
  G_POINT corner(int i) const;
  // The last sample taken, UCS.
  const double *lastPoint() const { return last_; }
  void setFirstSample() { firstSample_ = true; }

private:
  ShownPolyline *shape_;
  double base_[2];
  double acquired_[2] = {0, 0};
  double last_[2] = {0, 0};
  bool firstSample_ = true;
};

// Drag functions: 1 when the drag ended normally, else 0 with nothing written.
int DragArc3Points(const double first[2], const double second[2], const char *prompt, ArcRec *arc);
int DragCircle2Points(const char *prompt, const double first[2], CircleRec *circle);
int DragCircleRadius(const char *centrePrompt, const char *radiusPrompt, CircleRec *circle);
// Vertices 0 and 1 are the base edge; 2 and 3 are written.
int DragRotatedRectangle(G_POINT *vertices, const char *prompt);
// The moved corners are written back, point gets the last sample.
int DragPolyShape(G_POINT corners[4], const double base[2], double point[2], const char *prompt);

int RunCircleJig(const char *prompt, const double centre[2], CircleRec *out, int mode);
int RunJigWithArc(CVyrArcJig *jig, const char *prompt);
int RunJigWithCircle(CVyrCircleJig *jig, const char *prompt);
