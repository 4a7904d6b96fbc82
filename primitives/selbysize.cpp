// Speckle and window-object selection: label the window grown by the largest
// size of interest, keep the objects whose size is in (or out of) range and
// whose box lies wholly in the window, and set their pixels in the selection.
#include <algorithm>

#include "primitives/objlabel.h"
#include "primitives/selection.h"

namespace {

struct Window {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

// The window grown by g on every side and cut to 0..maxX, 0..maxY; 64-bit so
// that no size overflows it.
Window grownWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t g, int64_t maxX,
                   int64_t maxY) {
  return Window{int32_t(std::clamp<int64_t>(x0 - g, 0, maxX + 1)),
                int32_t(std::clamp<int64_t>(y0 - g, 0, maxY + 1)),
                int32_t(std::clamp<int64_t>(x1 + g, -1, maxX)),
                int32_t(std::clamp<int64_t>(y1 + g, -1, maxY))};
}

enum class SizeRule { Speckle, WindowObject };

// Marks the objects whose size is in range (inside) or out of it, then those
// lying wholly in the position window; an object is selected with both marks.
uint32_t filterObjects(LabelContext* c, SizeRule rule, int32_t minimum, int32_t maximum,
                       bool inside, const Window& position) {
  uint32_t sized = 0, placed = 0;
  for (LabelObject* o = c->firstObject; o != nullptr; o = o->next) {
    const int64_t w = int64_t(o->maxColumn) - o->minColumn;
    const int64_t h = int64_t(o->maxRow) - o->minRow;
    bool inRange;
    if (rule == SizeRule::Speckle)
      inRange = w >= minimum && w <= maximum && h >= minimum && h <= maximum;
    else
      inRange = std::max(w, h) >= minimum && w <= maximum && h <= maximum;
    o->flags = 0;
    if (inRange == inside) {
      o->flags |= LABEL_SIZE_OK;
      ++sized;
    }
  }
  for (LabelObject* o = c->firstObject; o != nullptr; o = o->next) {
    if (o->minColumn >= position.x0 && o->maxColumn <= position.x1 && o->minRow >= position.y0 &&
        o->maxRow <= position.y1) {
      o->flags |= LABEL_POSITION_OK;
      ++placed;
    }
  }
  uint32_t selected = 0;
  for (LabelObject* o = c->firstObject; o != nullptr; o = o->next) {
    const bool both = sized > 0 && placed > 0 && o->flags == (LABEL_SIZE_OK | LABEL_POSITION_OK);
    if (both) ++selected;
    else o->flags = 0;
  }
  c->selectedCount = selected;
  return selected;
}

int selectBySize(TPicture* source, TPicture* selection, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1, int32_t colour, SizeRule rule, int32_t minimum, int32_t maximum,
                 bool inside) {
  const int64_t maxX = int64_t(source->columns) - 1, maxY = int64_t(source->rows) - 1;
  const Window labelled = grownWindow(x0, y0, x1, y1, maximum, maxX, maxY);
  // Objects reaching into the last four columns or rows are never taken.
  const Window position = grownWindow(x0, y0, x1, y1, 0, maxX - 4, maxY - 4);
  if (labelled.empty() || position.empty()) return 0;
  LabelContext* c = label_objects(source, labelled.x0, labelled.y0, labelled.x1, labelled.y1,
                                  colour != 0 ? 1 : 0);
  if (c == nullptr) return 0;
  int result = 0;
  if (filterObjects(c, rule, minimum, maximum, inside, position) > 0)
    result = write_selected_objects(c, selection);
  free_label_context(c);
  return result;
}

}  // namespace

int SelectSpecklesTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1, int32_t colour, int32_t size) {
  return selectBySize(source, selection, x0, y0, x1, y1, colour, SizeRule::Speckle, 0, size,
                      true);
}

int SelectWindowObjectsTPicture(TPicture* source, TPicture* selection, int32_t x0, int32_t y0,
                                int32_t x1, int32_t y1, int32_t colour, int32_t minimum,
                                int32_t maximum, int32_t outside) {
  return selectBySize(source, selection, x0, y0, x1, y1, colour, SizeRule::WindowObject, minimum,
                      maximum, outside == 0);
}
