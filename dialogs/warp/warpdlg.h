// The warp point-pair dialog library: the dialog that shows the warp
// command's point pairs and hands each button back to the command as an
// action. It edits nothing itself; the command carries the action out on its
// own lists and opens the dialog again. The two calls have plain C names; the
// point lists are exchanged by layout, so that layout is fixed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Only the calls below leave the library.
#define WARPDLG_API __attribute__((visibility("default")))

extern "C" {

// A point of the lists, drawing coordinates.
struct WarpPoint2d {
  double x, y;
};

// A growable point list as the caller holds it: the points, the room
// (physical length), the count (logical length) and the step it grows by.
// The library reads data and logical only and never writes the caller's.
struct WarpPointArray {
  WarpPoint2d *data = nullptr;
  std::int32_t physical = 0;
  std::int32_t logical = 0;
  std::int32_t grow = 8;
};

enum WarpDialogAction : std::int16_t {
  WARPDLG_ADD_POINT_PAIRS = 1,
  WARPDLG_DELETE_POINT_PAIR = 2,
  WARPDLG_MODIFY_POINT = 3,
  WARPDLG_CLEAR_ALL_POINTS = 4,
  WARPDLG_GENERATE_GRID = 5,
  WARPDLG_WARP = 20,
};

// The dialog's texts by id: 5001 the caption, 5002-5017 the controls.
typedef const char *(*promptTextFunc)(int id);

// Keeps func for every later WarpDialog; a later call replaces it. The
// first argument is reserved (0).
WARPDLG_API void SetWarpDialogPrompts(void *reserved, promptTextFunc func);

// Shows the pairs (sources[i], targets[i]). 1 when it closed through an
// action button (*action, *editRequested 1, and for Delete and Modify *index
// the selected line or -1) or through WARP (*action WARPDLG_WARP,
// *editRequested 0); 0 when cancelled or it could not be shown, and then
// nothing is written. The lists are only read.
WARPDLG_API int WarpDialog(void *reserved, std::int16_t *action, std::int16_t *editRequested,
                           const WarpPointArray *sources, const WarpPointArray *targets, std::int32_t *index);

} // extern "C"

// What the last WarpDialog showed: the texts of ids 5001-5017, then one list
// line per pair. Kept for the session's record and its tests.
WARPDLG_API const std::vector<std::string> &WarpDialogShown();

static_assert(sizeof(WarpPoint2d) == 16);
static_assert(offsetof(WarpPointArray, data) == 0 && offsetof(WarpPointArray, physical) == 8 &&
              offsetof(WarpPointArray, logical) == 12 && offsetof(WarpPointArray, grow) == 16);
