// The engine records of the display path, filled and handed to RasterEdit.
#include "plugin/commands/enginedisplay.h"

// Passes display callbacks, colours and pixel rows to the engine. Installing sends three records
// in turn: the callbacks with their buffer and context, the colour numbers with the colour
// callback, then the layer's colours. Clearing sends only a zeroed callback record, so it issues
// no colour call.
void ReditSetDisplayFunction(int32_t layer, int32_t *slineBuffer, void *context, setColorFunc colour,
                             DispInitFunc start, SlineFunc sline, DispTermFunc end) {
  reditFunction f{};
  REDIT_FUNCTION_INIT_ADDRESS(&f) = start;
  REDIT_FUNCTION_TERM_ADDRESS(&f) = end;
  REDIT_FUNCTION_SLINE_ADDRESS(&f) = sline;
  REDIT_FUNCTION_SLINE_BUFFER(&f) = slineBuffer;
  REDIT_FUNCTION_CONTEXT(&f) = context;
  RasterEdit(REDIT_FUNCTION, &f);
  reditColor c{0, 2, 1, colour};
  RasterEdit(REDIT_COLOR, &c);
  reditLayerColor l{0, 1, layer};
  RasterEdit(REDIT_SET_COLOR_BY_LAYER, &l);
}

void ReditClearDisplayFunction() {
  reditFunction f{};
  RasterEdit(REDIT_FUNCTION, &f);
}

int32_t ReditPutRow(int32_t row, uint32_t *bits) {
  reditRow r{row, bits};
  return RasterEdit(REDIT_PUT_ROW, &r);
}
