// Rectangular and polar arrays of a selection: the arithmetic both ways of
// asking share (command line and the array dialog) and the dialog path.
#pragma once

struct reditRectArray;
struct reditPolarArray;

// The row and column distances from a box-size answer. Typed numbers come
// in the prompts' order, rows then columns; a picked box is a unit cell, its
// width the column distance and its height the row distance.
void ArraySpacingFromBox(double first, double second, int typed, double *rowDistance, double *columnDistance);
// Degrees between items when their count and a non-zero fill angle are
// given: a full turn is shared by all items, any other fill spans from the
// first item to the last. 0 for a single item (nothing to spread).
int PolarStepFromItems(int items, double fill, double *step);
// The count and signed step (the fill's sign) from a fill and a positive
// step: whole steps that fit the fill, plus the end item when they fill it
// exactly and it is not a full turn. 0 when the count would not fit an int.
int PolarItemsFromStep(double fill, double step, int *items, double *signedStep);

// GARRAY through the colour library's array dialog.
int ArrayWithDialog();
// Runs the dialog (picking the spacing in the drawing when asked) until the
// user accepts or cancels; on accept fills rect or polar (both zeroed
// first; the polar angle is the fill in degrees) and *polarType. 0 when
// cancelled or refused (the library's error reported).
int ArrayDialog(reditRectArray *rect, reditPolarArray *polar, int *polarType);
