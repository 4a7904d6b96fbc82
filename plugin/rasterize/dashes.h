// Lines, arcs, circles and ellipses burnt with a linetype's dashes, in
// drawing coordinates through an optional placement chain; pen widths in
// pixels. Curves are cut into chords no farther than one pixel from the
// curve where a chain makes them elliptical and for true ellipses. Each
// answers 0 when done (also when nothing lay on the raster) and 2 when a
// burn failed or the curve could not be cut (reported).
#pragma once

#include <cstdint>

#include "host/db/database.h"
#include "host/db/symtab.h"
#include "plugin/rasterize/linetypes.h"
#include "plugin/shell/coords.h"

// The caller's points are read only.
int DashLine(const DashPattern *pattern, const double from[2], const double to[2], double width,
             const TransformLink *chain);
int DashLinePoints(const DashPattern *pattern, const double from[2], const double to[2], double width,
                   const TransformLink *chain);
int DashedArc(const ArcShape *arc, const DashPattern *pattern, double width, const TransformLink *chain);
// width in drawing units, measured across the arc at its start through the
// chain.
int WideArc(const ArcShape *arc, const DashPattern *pattern, double width, const TransformLink *chain);
int DashedCircle(const ArcShape *circle, const DashPattern *pattern, double width, const TransformLink *chain);
// radius is the major, radius2 the minor radius; the angles are parameters.
int DashedEllipse(const ArcShape *ellipse, const DashPattern *pattern, double width, const TransformLink *chain);
int DashedEllipticalArc(const ArcShape *ellipse, const DashPattern *pattern, double width,
                        const TransformLink *chain);
// A segment in a linetype whose elements may place shapes and text.
int ComplexLinetypeLine(const host::LinetypeRecord *linetype, const double from[2], const double to[2],
                        double width, double linetypeScale, const TransformLink *chain);

// Pixels per drawing unit of the active raster.
double PixelsPerDrawingUnit();
// The number of chords that keeps a sweep of a curve of radius R pixels
// within one pixel of it: the integer part of 1 + sweep / (2a) with
// a = acos((R - 1) / R); -1 when 2a is not a finite number (R below half a
// pixel) or 0 (R beyond any raster). Capped at kMaxChords, where a chord of a curve far larger than any
// raster may stray further.
inline constexpr int32_t kMaxChords = 1 << 20;
int32_t ChordCount(double radius, double sweep);
// The larger of the chain's absolute scales; 1 without a chain.
double LargerChainScale(const TransformLink *chain);
