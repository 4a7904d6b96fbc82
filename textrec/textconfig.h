// The text-recognition settings record exchanged with the settings sheet, and
// the signatures of the sheet's entry and its text, allocation and release
// callbacks. Strings are UTF-8; every array and string of the record is
// allocated with the allocator handed to the sheet and released with its
// release function, by whichever side holds it.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextConfigParams {
  double minCharSize;  // millimetres when the layer's units are 2
  double maxCharSize;
  double spaceSize;
  int32_t maxSpaces;
  double alignOffset;
  int32_t autoConvertThreshold;
  int32_t touchFlag;
  int32_t icrCount;
  int32_t icrSave;
  int32_t icrTrainIndex;
  char** icrFiles;
  int32_t verifyThreshold;
  int32_t forceFitThreshold;
  int32_t dictCount;
  char** dictFiles;
  char* simFile;
  int32_t dictSave;
  int32_t dictTrainIndex;
  uint8_t orientations[360];
  int32_t firstOrientation;
  int32_t ambiguousCount;
  char** ambiguous;
  int32_t textSizeCount;
  double* textSizes;
  int32_t convertMethod;  // 0 word, 1 character, -1 neither
  int32_t saveRaster;
};

typedef const char* (*promptTextFunc)(int id);
typedef void* (*textConfigAllocFunc)(size_t count, size_t size);
typedef void (*textConfigFreeFunc)(void* block);
// The sheet: releases every array and string it is given and always writes the
// record back with new ones; returns 1.
typedef int (*textConfigSheetFunc)(TextConfigParams* params, promptTextFunc text,
                                   textConfigAllocFunc alloc, textConfigFreeFunc release);
