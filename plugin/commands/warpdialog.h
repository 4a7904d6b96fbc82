// The point-pair dialog of the warp command, as the command calls it: the
// growable point lists it shows, the actions it hands back, and its two
// calls. This is the scripted form the command runs against until the
// dialog library itself is built: it takes its button presses from the
// session's dialog answers ("!warp BUTTON [INDEX]", BUTTON one of add,
// delete, modify, clear, grid, ok, cancel; INDEX the selected list line,
// none or outside the list meaning no line is selected). Any other answer,
// or none, cancels it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 2-D point of the lists, drawing coordinates.
struct WarpPoint2d {
  double x, y;
};

// A growable array: data, room (physical length), count (logical length),
// growing by grow entries.
struct WarpPointArray {
  WarpPoint2d *data = nullptr;
  int physical = 0;
  int logical = 0;
  int grow = 8;
};

// 1 when appended, 0 when memory ran out (the array unchanged).
int WarpPointArrayAppend(WarpPointArray *array, WarpPoint2d p);
// Removes entry index; an index outside the array does nothing.
void WarpPointArrayRemove(WarpPointArray *array, int index);
void WarpPointArrayFree(WarpPointArray *array);

enum WarpDialogAction : int16_t {
  WARPDLG_ADD_POINT_PAIRS = 1,
  WARPDLG_DELETE_POINT_PAIR = 2,
  WARPDLG_MODIFY_POINT = 3,
  WARPDLG_CLEAR_ALL_POINTS = 4,
  WARPDLG_GENERATE_GRID = 5,
  WARPDLG_WARP = 20,
};

// The dialog's texts by id (5001-5017); it never takes a null answer.
using promptTextFunc = const char *(*)(int id);

// Keeps func for every later WarpDialog.
void SetWarpDialogPrompts(void *reserved, promptTextFunc func);
// Shows the pairs of sources and targets. An action button writes *action,
// *editRequested 1 and (Delete, Modify) *index; OK writes WARPDLG_WARP and
// 0; both answer true. Cancel writes nothing and answers false. The lists
// are only read. Delete, Modify and Clear cannot be pressed without pairs.
bool WarpDialog(void *reserved, int16_t *action, int16_t *editRequested, const WarpPointArray *sources,
                const WarpPointArray *targets, int *index);

// What the last WarpDialog showed: the texts of ids 5001-5017, then one
// line per pair (number, source x and y, target x and y, distance).
const std::vector<std::string> &WarpDialogShown();
