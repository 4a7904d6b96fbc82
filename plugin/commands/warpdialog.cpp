// The scripted point-pair dialog of the warp command and its point lists.
#include "plugin/commands/warpdialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/app/facade.h"
#include "host/app/session.h"

namespace {

// Plays the point-pair dialog from scripted answers and keeps the growable point arrays behind its
// lists. WarpDialog first rebuilds Shown from the texts and pairs, then reads answers until one is
// a usable button, the dialog is cancelled or none are left. SetWarpDialogPrompts has to come
// before it, or the texts are shown empty. The caller changes the arrays between two showings; the
// dialog itself only reads them.
promptTextFunc DialogTexts = nullptr;
std::vector<std::string> Shown;

constexpr int kFirstTextId = 5001;
constexpr int kLastTextId = 5017;

// Rows are numbered from 1 for display, while the index in an answer counts from 0.
std::string Row(int i, const WarpPoint2d &s, const WarpPoint2d &t) {
  char text[160];
  std::snprintf(text, sizeof text, "%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f", i + 1, s.x, s.y, t.x, t.y,
                std::hypot(t.x - s.x, t.y - s.y));
  return text;
}

// The list line an answer selects, -1 for none.
int Selected(const std::string &word, int count) {
  int n = -1;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
  // The whole word must be a number within the list. With three pairs "2" gives 2, while "3",
  // "-1", "2x" and an empty word give -1.
  return ec == std::errc() && end == word.data() + word.size() && n >= 0 && n < count ? n : -1;
}

} // namespace

int WarpPointArrayAppend(WarpPointArray *array, WarpPoint2d p) {
  if (array->logical == array->physical) {
    // A step of zero or less falls back to 8, so the array grows in any case: a full array of 8
    // gets room for 16.
    const int room = array->physical + (array->grow > 0 ? array->grow : 8);
    // The result is held separately until it is known to be good, because a failed realloc leaves
    // the old block valid and still owned by the array.
    auto *data = static_cast<WarpPoint2d *>(std::realloc(array->data, sizeof(WarpPoint2d) * room));
    if (data == nullptr) return 0;
    array->data = data;
    array->physical = room;
  }
  array->data[array->logical++] = p;
  return 1;
}

void WarpPointArrayRemove(WarpPointArray *array, int index) {
  if (index < 0 || index >= array->logical) return;
  // Later entries move down one place, so the order is kept and every index above the removed one
  // drops by 1.
  for (int i = index; i + 1 < array->logical; ++i) array->data[i] = array->data[i + 1];
  --array->logical;
}

void WarpPointArrayFree(WarpPointArray *array) {
  std::free(array->data);
  // The array is left empty but usable: a later append starts again from a null block.
  array->data = nullptr;
  array->physical = array->logical = 0;
}

void SetWarpDialogPrompts(void *, promptTextFunc func) { DialogTexts = func; }

bool WarpDialog(void *, int16_t *action, int16_t *editRequested, const WarpPointArray *sources,
                const WarpPointArray *targets, int *index) {
  Shown.clear();
  for (int id = kFirstTextId; id <= kLastTextId; ++id) {
    const char *text = DialogTexts ? DialogTexts(id) : nullptr;
    Shown.emplace_back(text ? text : "");
  }
  // The shorter list sets the number of rows, so neither array is read past its end.
  const int pairs = sources->logical > 0 ? std::min(sources->logical, targets->logical) : 0;
  for (int i = 0; i < pairs; ++i) Shown.push_back(Row(i, sources->data[i], targets->data[i]));
  // Checked after Shown is filled, so WarpDialogShown reflects this call even without a session.
  host::Session *session = host::facadeSession();
  if (session == nullptr) return false;
  for (;;) {
    // Each round consumes one answer. A press that does nothing moves on to the next, and running
    // out counts as cancel.
    const std::optional<std::string> answer = session->answers().nextDialogAnswer();
    if (!answer) return false;
    std::istringstream words(*answer);
    std::string dialog, button, line;
    // Missing words stay empty, so delete or modify without an index selects no line.
    words >> dialog >> button >> line;
    if (dialog != "warp" || button == "cancel") return false;
    if (button == "ok") {
      *action = WARPDLG_WARP;
      *editRequested = 0;
      return true;
    }
    int16_t pressed = 0;
    if (button == "add") pressed = WARPDLG_ADD_POINT_PAIRS;
    else if (button == "grid") pressed = WARPDLG_GENERATE_GRID;
    else if (pairs > 0 && button == "delete") pressed = WARPDLG_DELETE_POINT_PAIR;
    else if (pairs > 0 && button == "modify") pressed = WARPDLG_MODIFY_POINT;
    else if (pairs > 0 && button == "clear") pressed = WARPDLG_CLEAR_ALL_POINTS;
    if (pressed == 0) continue; // no such button, or one disabled: nothing happens
    *action = pressed;
    *editRequested = 1;
    // Other buttons leave the caller's index as it was.
    if (pressed == WARPDLG_DELETE_POINT_PAIR || pressed == WARPDLG_MODIFY_POINT) *index = Selected(line, pairs);
    return true;
  }
}

const std::vector<std::string> &WarpDialogShown() { return Shown; }
