// GHYBRIDMODE: whether the draw commands also add their geometry to the
// drawing as entities.
#include "host/core/result.h"
#include "plugin/commands/editcommands.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"

namespace {

// Asks for 0 or 1 and stores it in the current layer's record, with the present value shown in
// angle brackets.
constexpr int kTextBadValue = 44;
constexpr int kTextHybridMode = 1175;

} // namespace

int GHYBRIDMODE() {
  RastLayerState *layer = RastLayerTable.current;
  char prompt[kInputBufferSize];
  FormatTextInto(prompt, sizeof prompt, layer->hybridMode ? " %s: 0,<1> : " : " %s: <0>,1 : ",
                 PromptText(kTextHybridMode));
  // RSG_NONEG refuses negative input, so -1 after the question means no number was stored and the
  // mode stays unchanged.
  int value = -1;
  if (!AskInteger(host::RSG_NONEG, prompt, &value) || value == -1) return 1;
  if (value == 0 || value == 1)
    layer->hybridMode = value;
  else
    PrintFormatted("%s: %d", PromptText(kTextBadValue), value);
  return 1;
}
