// Row access to tiled pictures: rows as run lists or as arrays of row words in
// tile bit order. Writers turn marker tiles into stored tiles only where a write
// really changes them; none of them tests or writes the undo journal.
#pragma once

#include <cstdint>

#include "korvane/tpicture.h"

// Word-offset lists hold byte offsets (4 x element index) ended by -1.
typedef int32_t rastWordOffset;

int PutSlineTPicture(TPicture* picture, uint32_t row, const int32_t* runs, int32_t colour);
int PutColumnSlineTPicture(TPicture* picture, uint32_t column, const int32_t* runs, int32_t colour);
int FillSpanTPicture(TPicture* picture, uint32_t row, int32_t first, int32_t last, int32_t colour);
void GetSlineTPicture(const TPicture* picture, uint32_t row, int32_t* runs, uint32_t first,
                      uint32_t last, int32_t** lastBound);
int PixelIsWhiteTPicture(const TPicture* picture, int32_t x, int32_t y);
int FindClosestBlackPixelTPicture(const TPicture* picture, int32_t x, int32_t y, int32_t* outX,
                                  int32_t* outY);
void FindClosestInSline(int32_t x, int32_t y, int32_t row, const int32_t* runs, int32_t* outX,
                        int32_t* outY, int64_t* best);
void GetWordsTPicture(const TPicture* picture, uint32_t row, uint32_t first, uint32_t last,
                      rastWordOffset* offsets, uint32_t* words);
void GetShiftedWordsTPicture(const TPicture* picture, uint32_t row, uint32_t first, uint32_t last,
                             rastWordOffset* offsets, uint32_t* words, int32_t shift);
void GetWordsShiftedRightTPicture(const TPicture* picture, uint32_t row, uint32_t first,
                                  uint32_t last, rastWordOffset* offsets, uint32_t* words,
                                  int32_t shift);
void GetWordsShiftedLeftTPicture(const TPicture* picture, uint32_t row, uint32_t first,
                                 uint32_t last, rastWordOffset* offsets, uint32_t* words,
                                 int32_t shift);
void GetBandWordsTPicture(const TPicture* picture, uint32_t firstRow, uint32_t lastRow,
                          uint32_t first, uint32_t last, rastWordOffset* offsets, uint32_t* words);
void list_nonzero_words(const uint32_t* words, rastWordOffset* offsets, uint32_t count);
int PutWordsTPicture(TPicture* picture, uint32_t row, uint32_t wordColumn, const uint32_t* words,
                     int32_t count);
int OrWordsTPicture(TPicture* picture, uint32_t row, uint32_t wordColumn, const uint32_t* words,
                    int32_t count);
const uint32_t* AndWordsTPicture(const TPicture* picture, uint32_t row, uint32_t wordColumn,
                                 const uint32_t* source, uint32_t* out);
void AndWordTPicture(const TPicture* picture, uint32_t row, uint32_t wordColumn, uint32_t source,
                     uint32_t* out);
