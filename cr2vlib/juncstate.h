// Working state of junction processing, shared by its source files only: the
// end lines and through records of the junction under treatment, the table of
// meeting points, the junctions made for it, and the small helpers on line
// ends that every step uses. Every set is a bounded array; appending past its
// end is refused.
#pragma once

#include <cstdint>

#include "cr2vlib/intgeom.h"
#include "cr2vlib/vrrecord.h"

class jpRefIndex;

constexpr int JP_MAX_END_LINES = 32;
constexpr int JP_MAX_THROUGH = 16;
constexpr int JP_MAX_TABLE = 32;
constexpr int32_t JP_TOP = int32_t(VR_MAX_EXTENDED);

// Flag bits of line-kind records during junction processing.
constexpr uint16_t JP_START_SETTLED = 0x0001;
constexpr uint16_t JP_END_SETTLED = 0x0002;
constexpr uint16_t JP_START_MOVED = 0x0004;
constexpr uint16_t JP_END_MOVED = 0x0008;
constexpr uint16_t JP_PAIRED = 0x0010;
constexpr uint16_t JP_TAKEN = 0x0020;
constexpr uint16_t JP_EXCLUDED = 0x0040;
constexpr uint16_t JP_ADOPTED = 0x0080;  // geometry from the owner, or already cut at a crossing
constexpr uint16_t JP_MADE = 0x0001;     // on junctions: made by junction processing

struct jpEntry {
  vrPoint point;
  vrRecord* line;
  vrRecord* other;
};

struct jpState {
  vrRecord* ends[JP_MAX_END_LINES];
  int endCount;
  vrRecord* through[JP_MAX_THROUGH];
  int throughCount;
  jpEntry table[JP_MAX_TABLE];
  int tableCount;
  vrRecord* made;    // new junctions, most recent first, chained by prev/next
  vrRecord* object;  // the object whose record is under treatment
};

extern jpState jp;

// The picture's extent in extended units: no line end is set beyond it.
// Outside a run on a database it is the whole coordinate range.
extern vrPoint jpPageLow, jpPageHigh;

void jpClearTable();

// Line ends at a junction.
bool jpStartsAt(vrRecord* line, vrRecord* junction);
vrPoint jpEndAt(vrRecord* line, vrRecord* junction);
bool jpSettledAt(vrRecord* line, vrRecord* junction);
void jpClearSettledAt(vrRecord* line, vrRecord* junction);
// Sets the end at the junction to p, settled (and moved when asked); updates
// the table entry of the line, or appends one when a partner is named.
void jpSetEnd(vrRecord* line, vrRecord* junction, vrPoint p, bool moved, vrRecord* partner);
bool jpInRange(vrPoint p);
vrPoint jpCentre(vrRecord* junction);
vrPoint jpClamp(vrPoint p);  // onto the picture's extent

// Measures of a line.
int64_t jpPixelCount(vrRecord* line);
double jpEndTolerance(vrRecord* line);
double jpThroughTolerance(vrRecord* line, vrRecord* other);
bool jpLongLine(vrRecord* line);
bool jpNearJunction(vrRecord* junction, vrPoint p);
double jpUnits(vrRecord* r, int divisor);  // 1024 * trunc(width / divisor)

// Junction point solving, one junction at a time.
void project_end_onto_self(vrRecord* junction, vrRecord* line);
void resolve_two_lines(vrRecord* junction, vrRecord* a, vrRecord* b);
void resolve_owner_lines(vrRecord* junction);
void centroid_of_crossings(vrRecord* junction, vrRecord* fixed);
void connect_to_nearest_crossing(vrRecord* junction);
void owner_ends_onto_through(vrRecord* junction);
void snap_to_table_points(vrRecord* junction);
void ends_onto_through_records(vrRecord* junction);
void merge_ends_per_through(vrRecord* junction);
void pair_end_lines(vrRecord* junction);
void resolve_two_through(vrRecord* junction);
void single_end_onto_through(vrRecord* junction);
int crossing_of_two(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint* p);
int meet_point_of_two(vrRecord* junction, vrRecord* a, vrRecord* b, vrPoint* p);
int meet_point_near(vrRecord* a, vrRecord* b, vrPoint x, vrPoint* p);

// Junction replacement and split lines.
// New junctions go to the head of the working list with no references; the
// creators add theirs. Null when memory ran out and the handler returned.
vrRecord* new_junction(vrPoint p);
// A junction made for the junction under treatment within a pixel of p.
vrRecord* jpMadeJunctionNear(vrPoint p);
vrRecord* detach_end(vrRecord* junction, vrRecord* line);
vrRecord* new_junction_pair(vrPoint p, vrRecord* a, vrRecord* b);
void add_split_point(vrRecord* record, vrRecord* at);
void add_split_point_once(vrRecord* record);
void split_through_records(vrRecord* junction);
void junctions_from_table(vrRecord* junction);
void resolve_two_end_lines(vrRecord* junction, vrRecord* a, vrRecord* b);
void replace_junction(vrRecord* junction);
void finish_topology();
void re_order_split_line(vrRecord* line, jpRefIndex& refs);
void merge_junctions(vrRecord* a, vrRecord* b);
vrRecord* replace_line_in_polyline(vrRecord* line);

// The driver's re-fit of one end line (arc rule for circular kinds).
void jpRefit(vrRecord* line);
// Puts a record at the head of its type's list in the object under treatment.
void jpLinkToIterObject(vrRecord* record);
// Gives a record a new type, moving it to that list of the object holding it.
void jpRetype(vrRecord* record, int type);
// An arc that has shrunk or flattened becomes a line through its ends.
void jpArcToLine(vrRecord* arc);
// Module state noted before an internal error: its kind and the record.
extern int jpErrorKind;
extern vrRecord* jpSuspect;
