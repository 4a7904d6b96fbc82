// Intersection and meeting points of vector records: lines (supporting point
// and Q15 direction) and circles (centre and radius) in pixel or 1/1024-pixel
// coordinates, the choice between two crossings by a junction, crossovers,
// nearest ends and angle codes. Pure arithmetic: nothing allocated or reported.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrrecord.h"

// Result codes of the figure intersections.
enum : int {
  VR_ISECT_NONE = 0,
  VR_ISECT_ONE_IN = 1,
  VR_ISECT_ONE_OUT = 2,
  VR_ISECT_TWO_IN = 3,
  VR_ISECT_TWO_ONE_OUT = 4,
  VR_ISECT_TWO_OUT = 5,
};

int circle_circle_intersect(vrPoint c1, int32_t r1, vrPoint c2, int32_t r2, vrPoint out[2]);
int line_circle_intersect(vrPoint m, int16_t dx, int16_t dy, vrPoint c, int32_t r, vrPoint out[2]);
int line_circle_intersect_2p(vrPoint c, int32_t r, vrPoint p1, vrPoint p2, vrPoint out[2]);
int line_line_intersect(vrPoint m1, int16_t dx1, int16_t dy1, vrPoint m2, int16_t dx2, int16_t dy2,
                        vrPoint* out);

// Meeting points of figures that need not cross: 1 with a point and a Q15
// direction, 0 when there is none.
int line_line_meet(vrPoint m1, int16_t dx1, int16_t dy1, vrPoint m2, int16_t dx2, int16_t dy2,
                   vrPoint* point, int16_t* dx, int16_t* dy);
int line_circle_meet(vrPoint m, int16_t dx, int16_t dy, vrPoint c, int32_t r, vrPoint* point,
                     int16_t* odx, int16_t* ody);
int circle_circle_meet(vrPoint c1, int32_t r1, vrPoint c2, int32_t r2, vrPoint* point, int16_t* dx,
                       int16_t* dy);


int record_meet_point(vrRecord* a, vrRecord* b, vrPoint* point, int16_t* dx, int16_t* dy);
// 0 none; 1 one point (two straight records, or two crossings of which one
// was chosen by the junction); 2 a single point with a circular record.
int record_intersect(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint* point);
// The first of the crossover's intvec, link1 and link2 crossed inside its
// extent; gives record_intersect's result and the part hit, 0 when none.
int record_crossover_intersect(vrRecord* junction, vrRecord* record, vrRecord* crossover,
                               vrPoint* point, vrRecord** part);
int crossover_crossover_intersect(vrRecord* junction, vrRecord* c1, vrRecord* c2, vrPoint* point,
                                  vrRecord** part1, vrRecord** part2);

vrRecord* nearer_junction(vrPoint p, vrRecord* record);
vrPoint nearer_end_point(vrPoint p, vrRecord* record);
double nearest_end_dist_sq(vrPoint p, vrRecord* record);
double end_dist_sq(vrPoint p, vrRecord* record, vrRecord* junction);
// The direction p -> q as a code over a full turn of 2147483647, and as
// single-precision radians in [0, 2 pi).
int32_t angle_code(vrPoint p, vrPoint q);
float point_angle(vrPoint p, vrPoint q);
