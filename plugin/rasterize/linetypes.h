// Linetypes as the burning writers use them: the dash pattern of a linetype
// scaled for one entity, the linetype record itself for the writers that
// place shapes and text along a line, and the name rules that pick the
// linetype of an entity from its own, its layer's and its block's.
#pragma once

#include <cstdint>

#include "host/db/database.h"
#include "host/db/symtab.h"

namespace host {
class Entity;
} // namespace host

// Element lengths in drawing units: positive dash, negative gap, 0 dot.
// count 0 (or a null pattern) draws solid.
struct DashPattern {
  int32_t count;
  double patternLength;
  double *elements; // count doubles, malloc'ed
};

// Releases the element array and leaves an empty (solid) pattern.
void FreeDashPattern(DashPattern *pattern);

// The name the entity's linetype resolves to: the inherited one for the
// by-block name, the entity's own when given and not by-layer, else the
// layer's. Names may be null (empty).
const char *ResolveLinetypeName(const char *inherited, const char *layerLinetype, const char *entityLinetype);

// Reads the resolved linetype's pattern, lengths times the global linetype
// scale times factor, into pattern (its old array released first). The
// element count; 0 for a solid or unknown linetype and when memory runs out
// (reported).
int ReadDashPattern(const char *inherited, const char *layerLinetype, const char *entityLinetype, double factor,
                    DashPattern *pattern);

// The resolved linetype's record open for read (erased records found too);
// an empty handle when there is none.
host::Opened<host::LinetypeRecord> OpenLinetypeRecord(const char *inherited, const char *layerLinetype,
                                                      const char *entityLinetype);

// New malloc'ed copies of the entity's layer and linetype names; null when
// the entity is null or memory runs out. The caller frees them.
char *EntityLayerName(const host::Entity *entity);
char *EntityLinetypeName(const host::Entity *entity);

// The global linetype scale (the variable named by main text 343); 1 when it
// cannot be read.
double GlobalLinetypeScale();

// A pattern the dash walk can use: elements, and a length above 0 that is a
// finite number. Others draw solid.
bool DashPatternUsable(const DashPattern *pattern);
