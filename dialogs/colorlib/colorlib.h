// The colour dialog library: four modal dialogs the plug-in calls by name,
// each as (owner, request, lookups) on the drawing's thread, answering 0 when
// the user cancelled or the dialog could not be shown. The records are
// exchanged by byte offset, so their layout is fixed here and checked.
//
// The dialogs are models run by the host's dialog runtime: a script fills
// and presses them headless, the window draws them when there is one.
#pragma once

#include <cstddef>
#include <cstdint>

// Only the calls below leave the library.
#define COLORLIB_API __attribute__((visibility("default")))

extern "C" {

// The caller's catalogue texts by number: main, then dialog catalogue. A
// null function or a null text falls back on the library's own wording.
struct PromptLookups {
  const char *(*mainText)(int number);
  const char *(*dialogText)(int number);
};

// The image list's rows, handed to the list-filling callback: four columns
// (name, file, kind, full path), each row carrying an entity id.
struct ColorLibList;

struct ImageSelectRequest;
using ImageListFiller = int (*)(ImageSelectRequest *request, ColorLibList *list);

struct ImageSelectRequest {
  ImageListFiller fill = nullptr;
  int filter = 3;             // 1 bitonal, 2 colour, 3 all
  int allEntities = 1;        // 0: the first entity of each definition only
  std::int64_t reserved = 0;
  std::uint64_t chosenId = 0; // out: the chosen row's entity id
  int rowCount = 0;           // written by the callback
  int noChoice = 0;           // out: 1 when no row was chosen
};

struct ColorReduceRequest {
  int target = 0;    // in: proposal; out: the count chosen
  int present = 0;   // colours in the image
  int maximum = 256;
  int minimum = 4;
  int reduce = 1;    // out: 0 asks for two colours instead
};

// Tools of the colour tool choice.
inline constexpr int kColorToolReduce = 0;
inline constexpr int kColorToolSeparate = 1;
inline constexpr int kColorToolBitonal = 2;

// The array settings; a default record holds the values a first use shows.
struct ArrayDialogParams {
  unsigned char rectangular = 1; // 0 polar
  int rows = 3;
  int columns = 2;
  double rowDistance = 1.0;
  double columnDistance = 1.0;
  int polarCount = 4;
  double fillAngle = 360.0; // degrees
  unsigned char rotateItems = 1;
  int pickSpacing = 0; // out: 1 when the distances are to be picked in the drawing
  int errorCode = 0;   // out: an errno value when the result is 0 without a cancel
};

// Adds a row at index (at the end when past it) with the name in column 0;
// the row's index, or -1.
COLORLIB_API int ColorLibListInsertRow(ColorLibList *list, int index, const char *text);
// Column 1..3 of a row; 0 when there is no such row or column.
COLORLIB_API int ColorLibListSetText(ColorLibList *list, int row, int column, const char *text);
COLORLIB_API int ColorLibListSetItemData(ColorLibList *list, int row, std::uint64_t data);

COLORLIB_API int ColorLibSelectImage(void *owner, ImageSelectRequest *request, const PromptLookups *lookups);
COLORLIB_API int ColorLibReduceColors(void *owner, ColorReduceRequest *request, const PromptLookups *lookups);
COLORLIB_API int ColorLibChooseTool(void *owner, int *tool, const PromptLookups *lookups);
COLORLIB_API int ColorLibArray(void *owner, ArrayDialogParams *params, const PromptLookups *lookups);

} // extern "C"

static_assert(offsetof(ImageSelectRequest, fill) == 0 && offsetof(ImageSelectRequest, filter) == 8 &&
              offsetof(ImageSelectRequest, allEntities) == 12 && offsetof(ImageSelectRequest, chosenId) == 24 &&
              offsetof(ImageSelectRequest, rowCount) == 32 && offsetof(ImageSelectRequest, noChoice) == 36);
static_assert(offsetof(ColorReduceRequest, target) == 0 && offsetof(ColorReduceRequest, present) == 4 &&
              offsetof(ColorReduceRequest, maximum) == 8 && offsetof(ColorReduceRequest, minimum) == 12 &&
              offsetof(ColorReduceRequest, reduce) == 16);
static_assert(offsetof(ArrayDialogParams, rectangular) == 0 && offsetof(ArrayDialogParams, rows) == 4 &&
              offsetof(ArrayDialogParams, columns) == 8 && offsetof(ArrayDialogParams, rowDistance) == 16 &&
              offsetof(ArrayDialogParams, columnDistance) == 24 && offsetof(ArrayDialogParams, polarCount) == 32 &&
              offsetof(ArrayDialogParams, fillAngle) == 40 && offsetof(ArrayDialogParams, rotateItems) == 48 &&
              offsetof(ArrayDialogParams, pickSpacing) == 52 && offsetof(ArrayDialogParams, errorCode) == 56);
