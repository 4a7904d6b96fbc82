// Geometric tolerance frames burnt into the raster: the entity's text split
// into rows, each row laid out as cells of symbols and characters between
// separator lines inside a frame box. Symbols are drawn from a table of
// lines, circles and arcs; characters from the shape fonts of the
// dimension style's text style. Points are in the tolerance's own frame
// (the chain places it); rows start at the origin and go down.
#pragma once

#include "host/app/resbuf.h"
#include "plugin/rasterize/linetypes.h"
#include "plugin/shell/coords.h"

// Burns the tolerance's text in frames from origin, the frames with
// framePattern and the symbols and separators with symbolPattern; origin
// is moved down row by row. 0 done, 2 failed (rows already burnt stay).
int RasterizeTolerance(const long *entity, const char *dimensionStyle, const char *text,
                       const DashPattern *framePattern, const DashPattern *symbolPattern, double origin[2],
                       int width, const TransformLink *link);

// One row: its tallest symbol sets the row height, the origin moves down
// (by half a row for row 1, a whole row after), the cells are laid out and
// the box drawn round them. textStyle is the style entity found so far
// (filled in by the first character that needs it). 0 done, 2 failed.
int WriteToleranceRow(int row, const char *rowText, double gap, double textHeight, double styleTextHeight,
                      long textStyle[2], const char *dimensionStyle, const DashPattern *framePattern,
                      const DashPattern *textPattern, double origin[2], int width, const TransformLink *link);

// Lays out the row's cells from the row origin (its box's lower left
// corner) with row height rowHeight; the row's end point into end. 1 done,
// 0 failed.
int WriteToleranceText(int row, const char *rowText, double sizeScale, double gap, double textHeight,
                       const double origin[2], double end[2], double rowHeight, long textStyle[2],
                       const char *dimensionStyle, const DashPattern *symbolPattern, int width,
                       const TransformLink *link);

// The largest SymbolHeightFactor of the row's symbols into factor (0 with
// none): 1, or 0 when the row marks are missing from the catalogue or a
// symbol mark is not followed by a symbol.
int TallestToleranceSymbol(const char *rowText, double *factor);

// One character (or one text code such as %%c) of a row drawn at position
// (its baseline start) with the style's shape fonts; the pen position
// reached into advance. 0 drawn, 2 failed (reported).
int RasterizeToleranceChars(const char *character, long textStyle[2], const char *dimensionStyle,
                            double textHeight, const double position[2], double *advance,
                            const TransformLink *link, int width);

// The record's group: kind 1040 its real into real, kind 1000 its string
// into text (at most length bytes with the terminator). 1 found, 0 not.
int TableRecordValue(const char *table, const char *record, int code, int kind, double *real, char *text,
                     int length);

// The symbol's centre: point + (b / 2, a / 2), a the row height and b the
// symbol's advance.
void OffsetSymbolOrigin(const double point[2], double out[2], double a, double b);
// A full circle of radius about the symbol's centre (into centre). 1
// burnt, 0 failed.
int DrawSymbolCircle(double radius, const double point[2], double centre[2], double a, double b,
                     const DashPattern *pattern, int width, const TransformLink *link);

// Burns the symbol whose character is symbol in the cell starting at
// start, its advance into advance. 1 drawn, 0 no symbol or a burn failed.
int DrawToleranceSymbol(int symbol, const double start[2], double rowHeight, double *advance, double sizeScale,
                        const DashPattern *pattern, int width, const TransformLink *link);
// 1 and the symbol's index when character is one of the symbol characters
// (main text 768), else 0.
int SymbolIndex(int character, int *index);
// 1 and the symbol height factor (0.18 through UnitFactor) for a symbol
// character, else 0.
int SymbolHeightFactor(int character, double *factor);
// A length of the tolerance tables in the raster's units: times 13.9 when
// the current raster works in millimetres.
double UnitFactor(double length);
double UnitLength(double length, double scale);
// The entity's dimension-style overrides from its extended data: text
// height, gap and text style entity, each left alone when absent. 1 read,
// 0 when the extended data cannot be read.
int ReadDimStyleOverrides(const long *entity, double *textHeight, double *gap, long textStyle[2]);
