// MAP junction preparation: where two contour lines cross at a shallow angle
// the vectorizer leaves two three-way junctions joined by a short bridge; the
// bridge is collapsed into one four-way junction, and the four branches of
// every such junction are paired so that each line goes straight through
// (the partners the polyline growth follows first).
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrrecord.h"

void Collapse_crossing_bridges(uint16_t candidateMask, int32_t minAngle, int32_t tieAngle);
// Where two tiny lines join the same two blobs (a pinhole where two curves
// cross) both go and the blobs become one; the first step of the above.
void Collapse_pinhole_pairs();
// 1 when the line is a bridge between two junctions; width gets the larger
// of the continuing branches' widths in pixels where that test decided.
int Bridge_between_junctions(vrRecord* line, int32_t* width);
int Branches_diverge_at(vrRecord* blob, vrRecord* line, vrPoint p, vrPoint q);
int Branches_continue_at(vrRecord* blob, vrRecord* line, double limit, vrPoint p, vrPoint q,
                         int32_t* width, double* cosine);
// The least cosine accepted between the branches beside a bridge of the
// pixel count, and the cosine a continuing branch may reach at most.
double Bridge_collinearity_limit(int32_t pixelCount);
double Bridge_junction_limit(int32_t pixelCount);
void Get_index_in_4_junc(vrRecord* blob, int32_t minAngle, int32_t tieAngle);
// The branch that continues the given one through a four-way blob by side
// tests, with its end at the blob; null when none does.
vrRecord* Continuation_through_4_junc(vrRecord* blob, vrRecord* branch);
