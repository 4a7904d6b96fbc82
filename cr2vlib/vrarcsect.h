// Orientation of a candidate piece that may continue an arc chain: which end
// joins the chain and which becomes its new end, decided by where the
// candidate's end points lie against the chain's sector seen from its centre.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrrecord.h"

// The growing side of a chain: its start point or its end point.
enum : int { VR_SIDE_START = 0, VR_SIDE_END = 1 };

// The chain is its header, laid out like an arc record (type 3, compact end
// points, centre and radius). Candidates are compact records. Each gives 1 with
// the joint J and far point F set when the candidate continues the chain,
// else 0; candidates of a type no arc pass reads end the run through Err_Rtn.
int Case_of_zero_points_in_sector(vrLine* chain, vrRecord* candidate, int side, vrPoint* joint,
                                  vrPoint* far);
int Case_of_one_point_in_sector(vrLine* chain, vrLine* candidate, int side, int startInside,
                                vrPoint* joint, vrPoint* far);
int Get_near_and_far_points(vrLine* chain, vrLine* candidate, int side, vrPoint* joint,
                            vrPoint* far);
// The candidate's end points beyond the chain's boundary ray at its growing
// end, start point first: 0 to 2, stored in x1 then x2.
int Ends_in_sector(vrLine* chain, int side, vrLine* candidate, vrPoint* x1, vrPoint* x2);
// Crossings of the arc's circle with the line through a and b that lie inside
// the arc's own extent: 0 to 2, the first kept in p1, the second in p2.
int arc_intersect_points_line(vrLine* arc, vrPoint a, vrPoint b, vrPoint* p1, vrPoint* p2);
