// Geometric inputs built from the single prompts: two points, segments,
// windows and boxes, circles and arcs (typed, picked or dragged), rotated
// rectangles, a base point with a rotation or scale factors, the deviation
// of a picked line from the axes, a box size, and polygons and polylines
// picked point by point with marker lines showing them.
//
// Points are x and y in the current UCS. Prompts are catalogue texts the
// caller passes; table and keywords are a keyword table and its list for
// the first prompt (both may be null). Each input answers 1 on success and
// 0 when a step failed, with the input status (LastInputStatus) set by the
// prompt that failed; a failed input hands back nothing.
#pragma once

#include "korvane/geometry.h"
#include "plugin/shell/coords.h"

struct KeywordEntry;

// Enter at the second corner: second becomes the first pick, first (0, 0).
int AskWindow(double first[2], double second[2]);
int AskTwoPoints(const char *prompt1, const char *prompt2, double p1[2], double p2[2]);
// given (or null) stands for the first point.
int AskSegment(const KeywordEntry *table, const char *keywords, const char *prompt1, const char *prompt2,
               const double *given, double p1[2], double p2[2]);
// Enter at the second point answers 1 with p2 not set.
int AskSegmentOptional(const KeywordEntry *table, const char *keywords, const char *prompt1,
                       const char *prompt2, const double *given, double p1[2], double p2[2]);
// box: smaller x, smaller y, larger x, larger y.
int AskWindowBox(const KeywordEntry *table, const char *keywords, const char *prompt1, const char *prompt2,
                 const double *given, double box[4]);

int AskCircle(const char *prompt1, const char *prompt2, CircleRec *circle);
int AskCircleWithKeywords(const KeywordEntry *table, const char *keywords, const char *prompt1,
                          const char *prompt2, CircleRec *circle);
int AskCircleThreePoints(const KeywordEntry *table, const char *keywords, const char *prompt1,
                         const char *prompt2, const char *prompt3, CircleRec *circle);
// The arc runs counter-clockwise through the second point; firstOut (or
// null) gets the first point.
int AskArcThroughPoints(const KeywordEntry *table, const char *keywords, const char *prompt1,
                        const char *prompt2, const char *prompt3, const double *given, ArcRec *arc,
                        double *firstOut);
int AskArcByJig(const char *prompt1, const char *prompt2, const char *prompt3, ArcRec *arc);
// corners: room for 4.
int AskRotatedRectangle(const char *prompt1, const char *prompt2, const char *prompt3, G_POINT *corners);
// Count 5, closed, the fifth vertex repeating the first.
int AskRotatedRectangleVertices(const KeywordEntry *table, const char *keywords, const char *prompt1,
                                const char *prompt2, const char *prompt3, G_PGON *record);

// Angles in radians; *angle (and *distance, the factors) come in as the
// current values shown and kept on Enter.
int AskPointAndAngle(double *angle, double point[2]);
int AskBaseAndRotation(double *angle, double base[2], int offerReference);
int AskBaseAndAngle(double *angle, double base[2]);
int AskBaseAndScale(double base[2], double *sx, double *sy);
// How far a picked line deviates from the nearest axis, in (-pi/4, pi/4].
int AskTwoPointAngle(double *angle);
int AskCentreAndDistance(double *angle, double *distance, double point[2]);
// A typed width (then the height is asked), or two corners (signed size);
// *typed (when given) tells which: 1 typed, 0 picked.
int AskBoxSize(const char *prompt1, const char *prompt2, const char *prompt3, double *width, double *height,
               int *typed = nullptr);

// The record's vertex list has room for 128 points. A closed polygon's
// count includes its last vertex, equal to the first.
int AskPolygonVertices(const KeywordEntry *table, const char *keywords, const char *prompt1,
                       const char *prompt2, G_PGON *record);
int AskPolylineVertices(const KeywordEntry *table, const char *keywords, const char *prompt1,
                        const char *prompt2, G_PLINE *record);
// Four corners dragged from base; point gets the last cursor point.
int AskPolylineByJig(G_POINT corners[4], const double base[2], double point[2]);

// 0 with centre (0, 0) and radius 0 when the points lie on one line.
int CircleFromThreePoints(const double p1[2], const double p2[2], const double p3[2], double centre[2],
                          double *radius);
int CircleFromDiameter(const double p1[2], const double p2[2], double centre[2], double *radius);
