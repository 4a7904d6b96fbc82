// RasterEdit: clears the last error, traces the call, runs direct codes at
// once and counted codes inside the section that keeps the scratch heap and
// the vectorizer's object memory alive, and stores the current image into the
// current layer record on the way out.
#include "engine/rasteredit.h"

#include "engine/dispatch.h"
#include "engine/engineops.h"
#include "cr2vlib/ogmm.h"

namespace {

// Codes whose record the engine reads or writes; a null handle for them is
// refused before anything is touched.
bool takesRecord(int32_t code) {
  switch (code) {
    case REDIT_ERASE: case REDIT_PREVIOUS: case REDIT_ALL: case REDIT_CANVAS:
    case REDIT_ADD: case REDIT_UNDO: case REDIT_REDRAW: case REDIT_UNPICK:
    case REDIT_REMOVE: case REDIT_CLEAR: case REDIT_CANCEL: case REDIT_PICK_SELECT:
    case REDIT_PICK_CUT: case REDIT_APPLY: case REDIT_MERGE: case REDIT_REPLACE:
    case REDIT_SPECK_END: case REDIT_CLOSE: case REDIT_END_RASTERIZE:
    case REDIT_OUT_OF_MEMORY: case REDIT_ROTATE_ALL: case REDIT_INVERT:
    case REDIT_PICK_ENT: case REDIT_PICK_SHOW_ENT: case REDIT_VIEW: case REDIT_LAYER:
    case REDIT_HIGHLIGHT_REDRAW: case REDIT_FOREGROUND_REDRAW: case REDIT_AUTODESKEW:
    case REDIT_TEXTIOP: case REDIT_TEXT_EXTRACT:
      return false;
    default:
      return code >= REDIT_LOAD && code <= REDIT_TEXT_EXTRACT && code != 18 && code != 20 &&
             code != 40 && code != 43 && code != 65 && code != 83;
  }
}

bool isDirect(int32_t code) {
  switch (code) {
    case REDIT_SPECKLE: case REDIT_ADD: case REDIT_STATUS: case REDIT_FUNCTION:
    case REDIT_REMOVE: case REDIT_COLOR: case REDIT_PICK_SELECT: case REDIT_PICK_CUT:
    case REDIT_PICK_ENT: case REDIT_PICK_SHOW_ENT: case REDIT_OUT_OF_MEMORY:
    case REDIT_GET_DEFAULTS: case REDIT_SET_DEFAULTS: case REDIT_SET_CUR_RAST_LAYER:
    case REDIT_SET_LAYER_VISIBLE: case REDIT_SET_COLOR_BY_LAYER:
    case REDIT_SET_INSERT_BY_LAYER: case REDIT_LAYER_STATUS: case REDIT_GET_ROW:
    case REDIT_PUT_ROW:
      return true;
    default:
      return false;
  }
}

// The counted section: the nesting count is raised for its lifetime, and
// whatever way the call leaves, the outermost one takes the scratch heap and
// the object memory down with it.
class CountedCall {
 public:
  CountedCall() { ++engine.nesting; }
  CountedCall(const CountedCall&) = delete;
  CountedCall& operator=(const CountedCall&) = delete;
  ~CountedCall() {
    if (--engine.nesting <= 0) {
      if (rastHeap) HeapDestroy(rastHeap);
      rastHeap = nullptr;
      ogmmDestroy();
    }
    reditCheckpoint("After Rastedt", 1);
  }

  // The heap and object memory; false when either cannot be had.
  bool enter() {
    bool madeHeap = false;
    if (!rastHeap) {
      rastHeap = HeapCreate(0, 0, 0);
      if (!rastHeap) return false;
      madeHeap = true;
    }
    if (VYR_initOGMMPool()) return true;
    // Only a heap this call made is taken down: an outer call still uses its own.
    if (madeHeap) {
      HeapDestroy(rastHeap);
      rastHeap = nullptr;
    }
    return false;
  }
};

int32_t counted(int32_t code, void* handle) {
  CountedCall call;
  if (!call.enter()) return REDIT_ST_NO_MEMORY;
  return engine.outOfMemory ? dispatchAfterOutOfMemory(code, handle)
                            : dispatchCounted(code, handle);
}

}  // namespace

int32_t reditCheckpoint(const char*, int32_t) { return 0; }

int32_t enterOutOfMemoryMode() {
  if (engine.pasteBuffer) rastFreeImage(engine.pasteBuffer);
  engine.pasteBuffer = nullptr;
  engine.pasteUnits = 1.0;
  // Picked pixels go back first; a selection that cannot be merged keeps its
  // image, so nothing of the picture is dropped.
  if (mergeSelectionBack()) {
    freeWorkImages();
  } else {
    if (engine.register1) rastFreeImage(engine.register1);
    if (engine.register2) rastFreeImage(engine.register2);
    engine.register1 = engine.register2 = nullptr;
  }
  if (engine.current) {
    rastUndoResetImage(engine.current);
    rastUndoAbandonImage(engine.current);
  }
  engine.outOfMemory = 1;
  return REDIT_ST_OUT_OF_MEMORY_MODE;
}

int32_t RasterEdit(int32_t code, void* handle) {
  rastClearLastError();
  if (!handle && takesRecord(code)) return REDIT_ST_FAILED;
  traceRasterEditCall(code, handle);
  const int32_t status = isDirect(code) ? dispatchDirect(code, handle) : counted(code, handle);
  if (reditLayer* layer = engine.layers.current) layer->image = engine.current;
  return status;
}
