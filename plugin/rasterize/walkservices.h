// Small services the rasterising writers share: type tests of drawing
// objects, the largest scale of a placement chain and a distance measure.
#pragma once

#include "host/db/entitydata.h"
#include "host/db/object.h"
#include "plugin/shell/coords.h"

// Each answers the object's record when the object is an entity of that
// kind, else null (also for a null object).
const host::LwPolylineData *AsAcDbPolyline(const host::DbObject *object);
const host::Polyline2dData *AsAcDb2dPolyline(const host::DbObject *object);
const host::SplineData *AsAcDbSpline(const host::DbObject *object);
const host::HatchData *AsAcDbHatch(const host::DbObject *object);
const host::TextData *AsAcDbText(const host::DbObject *object);

// 1 for no chain, else the larger of the chain's x and y scale products,
// signs included.
double ChainMaxScale(const TransformLink *chain);
// Twice the distance from point to where the line through point along
// direction meets the line through the segment (two consecutive points);
// 0 when the lines are parallel.
double TwiceDistanceToLine(const double point[2], const double segment[4], const double direction[2]);
