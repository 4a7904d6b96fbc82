// Geometry records of the edit engine, in pixels of the current image (x the
// column, y the row growing downwards), with the accessors callers use on them.
#pragma once

#include <cstdint>

struct G_POINT {
  double x;
  double y;
};

struct G_LINE {
  double x1, y1, x2, y2;
};

struct G_EXTENTS {
  double xmin, ymin, xmax, ymax;
};

struct G_CIRC {
  double xcenter, ycenter, radius;
};

// The point at angle a is (xcenter + radius cos a, ycenter - radius sin a); the
// arc runs counter-clockwise as displayed from the start to the end angle.
struct G_ARC {
  double xcenter, ycenter, radius, stangle, endangle;
};

// The four leading doubles are neither read nor written by the engine.
struct G_PGON {
  double reserved[4];
  int32_t vertcnt;
  int16_t closed;
  G_POINT* vertlst;
};

struct G_PLINE {
  double reserved[4];
  int32_t vertcnt;
  int16_t closed;
  G_POINT* vertlst;
};

#define G_XPOINT(p) ((p)->x)
#define G_YPOINT(p) ((p)->y)
#define G_LINE_X1(p) ((p)->x1)
#define G_LINE_Y1(p) ((p)->y1)
#define G_LINE_X2(p) ((p)->x2)
#define G_LINE_Y2(p) ((p)->y2)
#define G_EXTENTS_XMIN(p) ((p)->xmin)
#define G_EXTENTS_YMIN(p) ((p)->ymin)
#define G_EXTENTS_XMAX(p) ((p)->xmax)
#define G_EXTENTS_YMAX(p) ((p)->ymax)
#define G_CIRC_XCENTER(p) ((p)->xcenter)
#define G_CIRC_YCENTER(p) ((p)->ycenter)
#define G_CIRC_RADIUS(p) ((p)->radius)
#define G_ARC_XCENTER(p) ((p)->xcenter)
#define G_ARC_YCENTER(p) ((p)->ycenter)
#define G_ARC_RADIUS(p) ((p)->radius)
#define G_ARC_STANGLE(p) ((p)->stangle)
#define G_ARC_ENDANGLE(p) ((p)->endangle)
#define G_PGON_VERTCNT(p) ((p)->vertcnt)
#define G_PGON_CLOSED(p) ((p)->closed)
#define G_PGON_VERTLST(p) ((p)->vertlst)
#define G_PLINE_VERTCNT(p) ((p)->vertcnt)
#define G_PLINE_CLOSED(p) ((p)->closed)
#define G_PLINE_VERTLST(p) ((p)->vertlst)
