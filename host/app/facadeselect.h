// The module-facing calls that pick entities and build selection sets on the
// current document's editor, the two-line intersection and angle of the
// geometry calls, and the command call with typed values (the result-buffer
// form, beside facade.h's token form).
#pragma once

#include <cstdint>

#include "host/app/facade.h"

extern "C" {

// A selection set by mode (null or "" interactive, "X", "P", "I", "L", "W"
// and "C" with the corners p1 and p2 as ads_point), the filter a group-code
// list (-4 groups included). RTNORM with a set that is not empty, its name
// into ss; RTERROR when nothing was selected, the filter does not parse or
// too many sets are open; RTCAN.
int acedSSGet(const char *mode, const void *p1, const void *p2, const resbuf *filter, ads_name ss);
int acedSSFree(const ads_name ss);
int acedSSLength(const ads_name ss, std::int32_t *length);
// The entity at index; RTERROR past the end.
int acedSSName(const ads_name ss, std::int32_t index, ads_name entity);
// With a null entity a new empty set into result; else the entity added to
// the set ss (result names ss again).
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result);

// One entity picked: its name and the pick point (UCS). RTNORM; RTERROR for
// Enter or a pick on nothing; RTCAN; RTKWORD.
int acedEntSel(const char *prompt, ads_name entity, ads_point pickPoint);
// As acedEntSel, into block references. With pickFlag non-zero the pick is
// at pickPoint without a question. xform (4 x 4, may be null) gets the
// transform from the entity to world; the container list is not given
// (refstk, when not null, is set to null).
int acedNEntSelP(const char *prompt, ads_name entity, ads_point pickPoint, int pickFlag, double xform[4][4],
                 resbuf **refstk);

// The crossing of the lines p1-p2 and p3-p4 (within both segments when
// onSegments). RTNORM, or RTNONE for parallel lines or a crossing off them.
int acdbInters(const ads_point p1, const ads_point p2, const ads_point p3, const ads_point p4, int onSegments,
               ads_point result);
// The direction from p1 to p2 in the xy plane, radians in [0, 2 pi).
double acutAngle(const ads_point p1, const ads_point p2);

// Runs a host command from inside a command, the values typed: RTSTR (the
// first names the command; "" is Enter), RTENAME an entity, RTPICKS every
// member of a set, RTPOINT and RT3DPOINT points, RTREAL, RTSHORT and RTLONG
// numbers, and RTLB entity point RTLE an entity picked at a point; the list
// ends at RTNONE or its end. RTERROR for another kind or no command name.
int acedCmdS(const resbuf *list);

} // extern "C"
