// The engine's one set of module-level state and its values at module start.
#include "engine/enginestate.h"

#include <cstdlib>

namespace {

EngineState initialState() {
  EngineState s{};
  s.pasteUnits = 1.0;
  s.defaultRowDPI = 200.0;
  s.defaultColumnDPI = 200.0;
  s.display.on = 1;
  return s;
}

void freeImage(rastImage image) {
  if (image) rastFreeImage(image);
}

}  // namespace

EngineState engine = initialState();

void resetEngineState() {
  LayerTable& t = engine.layers;
  for (int32_t i = 0; i < t.count; ++i) {
    reditLayer* layer = t.slots[i];
    if (!layer) continue;
    // The current layer's picture is the engine's, freed below.
    if (layer != t.current) {
      freeImage(layer->image);
      std::free(layer->userData);
    }
    std::free(layer);
  }
  std::free(t.slots);
  freeImage(engine.current);
  freeImage(engine.selection);
  freeImage(engine.register1);
  freeImage(engine.register2);
  freeImage(engine.pasteBuffer);
  std::free(engine.userData);
  engine = initialState();
}
