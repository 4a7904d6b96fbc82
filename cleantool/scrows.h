// Text rows of a page: where text is (character boxes reduced until words and
// paragraphs run together), the page's character size, rows chained through
// the object grid from character-sized seeds, and each row's character
// height, top line and base line. Vertical rows are stored transposed so that
// later steps treat every row as horizontal.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

// 1, or 0 when memory ran out (rows found before stay).
int detectRows(scPage* page);

// Each step: 1, or 0 when memory ran out.
int buildRowMasks(scPage* page);
int charSizeStats(scPage* page);
int rowsFromAreas(scPage* page);
// 4 text-like, 5 a long line or bar, 6 a sparse structure.
int blobClass(const scPage* page, const scObject* blob);
int seedRows(scPage* page, scObject* area, int horizontal);
// The new row, or null when the seed makes none or memory ran out.
scRow* buildRow(scPage* page, scObject* seed, int horizontal);
// The number of real characters chained (0 also when memory ran out).
int chainRowX(scPage* page, scRow* row, scObject* seed, int32_t* aligned);
int chainRowY(scPage* page, scRow* row, scObject* seed, int32_t* aligned);
// Fits the row's box to its lines (forced < 1) or centres it on the forced
// height, then takes in the unclassified objects the box covers. 0 only
// without a query record.
int completeRow(scPage* page, scRow* row, int32_t forced);
// Takes a grid object into the row: out of its cell, into the row's
// orientation and its place among the members, class 4.
void addRowMember(scPage* page, scRow* row, scObject* object);
// Letters the speck step took for noise go back into their rows: an object of
// class 64 standing on a row's base line within its band, and a dot right
// above such a letter (an i-dot). 1, or 0 without a query record.
int reclaimRowLetters(scPage* page);
int rowLines(scPage* page, scRow* row);

void transposeRow(scRow* row);

// Takes an object out of the page grid cell that holds it; an object on no
// cell list is left alone.
void takeFromGrid(scGrid* grid, scObject* object);
