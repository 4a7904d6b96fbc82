// Integer geometry of the vectorizer: projections, squared distances,
// intersections, extent and sector tests on records, Q15 unit directions and
// the circle through three points, in pixel or 1/1024-pixel coordinates.
#pragma once

#include <cstdint>

#include "cr2vlib/vrrecord.h"

struct vrPoint {
  int32_t x, y;
};

// A link record's start and end points, and the exact squared distance of
// two points (64-bit: 1/1024-pixel coordinates square past 32 bits).
struct vrEndPoints {
  vrPoint s, e;
};
inline vrEndPoints vrEndPointsOf(vrRecord* r) {
  vrEndPoints x;
  vrGetEnds(vrAsLink(r), x.s.x, x.s.y, x.e.x, x.e.y);
  return x;
}
inline int64_t vrSqDist(vrPoint a, vrPoint b) {
  const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
  return dx * dx + dy * dy;
}

// Range codes of produced points.
enum : int { VR_IN_RANGE = 1, VR_OUT_OF_RANGE = 2 };

constexpr uint32_t VR_MASK_STRAIGHT = 0x40A6;  // types 1, 2, 5, 7, 14
constexpr uint32_t VR_MASK_CIRCLES = 0x440;    // types 6, 10
constexpr uint32_t VR_MASK_ARCS = 0x548;       // types 3, 6, 8, 10

void Unit_direction_vector(int32_t dx, int32_t dy, int16_t* ux, int16_t* uy);
int Foot_on_line(vrPoint p, vrPoint m, int16_t dx, int16_t dy, vrPoint* foot);
int Nearest_point_on_circle(vrPoint p, vrPoint c, int32_t r, vrPoint* out);
int Foot_on_record(vrPoint p, vrRecord* record, vrPoint* foot);
int Intersect_lines(vrPoint p1, vrPoint p2, vrPoint p3, vrPoint p4, vrPoint* out);
double Sqr_dist_points(vrPoint p, vrPoint q);
double Sqr_dist_point_line(vrPoint p, vrPoint m, int16_t dx, int16_t dy);
double Sqr_dist_point_line2p(vrPoint p, vrPoint a, vrPoint b);
double Sqr_dist_point_circle(vrPoint p, vrPoint c, int32_t r);
double Sqr_dist_point_record(vrPoint p, vrRecord* record);
int Point_in_box(vrPoint p, vrPoint q, vrPoint r);
int Point_in_line_extent(vrPoint p, vrRecord* record);
int Point_in_arc_sector(vrPoint p, vrRecord* record);
int Point_in_record_extent(vrPoint p, vrRecord* record);
int Lines_overlap(vrRecord* a, vrRecord* b);
int Is_farther(vrPoint p, vrPoint q, vrPoint r);
int Cross_positive(vrPoint p, vrPoint q, vrPoint r);
float Angle_between_vectors(vrPoint p, vrPoint q, vrPoint r);
int Circle_through_3_points(vrPoint p1, vrPoint p2, vrPoint p3, vrPoint* centre,
                            int32_t* radius);
// A straight figure: supporting point and direction (any length but 0).
struct vrStraight {
  vrPoint m;
  int16_t dx, dy;
};
// The straight figure of a straight record. Flat arcs keep a centre and a
// radius where lines keep a direction: they are taken along their chord.
vrStraight vrStraightOf(vrRecord* record);

void Set_coordinate_unit(int32_t unit);
int32_t Get_coordinate_unit();
double Squared_point_count(vrRecord* record);
