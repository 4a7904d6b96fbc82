// The raster layer table: records found and made by index, the current layer
// switched with its working images, removed with its picture, and reported.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/engineops.h"
#include "engine/layercmds.h"
#include "engine/rasteredit.h"

// Slots are allocated in blocks of eight and no capacity is kept: count alone tells when to
// reallocate, so it may change only by growing here or by trimming empty tail slots. With count 8
// the block becomes 16 pointers, while counts 9 to 15 just use the next slot. A failed realloc
// leaves the old block and count valid.
int32_t growLayerTable() {
  LayerTable& t = engine.layers;
  if (t.count % 8 == 0) {
    auto* grown = static_cast<reditLayer**>(
        std::realloc(t.slots, sizeof(reditLayer*) * size_t(t.count + 8)));
    if (!grown) return 0;
    t.slots = grown;
  }
  t.slots[t.count++] = nullptr;
  return 1;
}

reditLayer* findLayer(int32_t index) {
  const LayerTable& t = engine.layers;
  if (index < 0 || index >= t.count) return nullptr;
  return t.slots[index];
}

// Indexes run up to REDIT_MAX_RASTER_LAYER inclusive. Slots added on the way to a high index stay
// null, which findLayer reports as no layer.
reditLayer* getOrCreateLayer(int32_t index) {
  if (index < 0 || index > REDIT_MAX_RASTER_LAYER) return nullptr;
  LayerTable& t = engine.layers;
  while (index >= t.count)
    if (!growLayerTable()) return nullptr;
  // Zeroed fields carry meaning: rowDPI 0 marks a resolution not yet saved, and inchesPerUnit 0
  // makes currentLayerUnits answer 1.0.
  if (!t.slots[index]) t.slots[index] = static_cast<reditLayer*>(std::calloc(1, sizeof(reditLayer)));
  return t.slots[index];
}

// Only empty slots at the tail are dropped, so the remaining layers keep their indexes. With
// layers 0 and 2 present, removing 2 takes count from 3 to 1, but removing 0 leaves it at 3.
void removeCurrentLayer() {
  closeCurrentImage();
  LayerTable& t = engine.layers;
  if (t.current) {
    std::free(t.current);
    t.slots[t.currentIndex] = nullptr;
    t.current = nullptr;
  }
  while (t.count > 0 && !t.slots[t.count - 1]) --t.count;
  if (t.count == 0) {
    std::free(t.slots);
    t.slots = nullptr;
  }
}

double currentLayerUnits() {
  const reditLayer* layer = engine.layers.current;
  return layer && layer->inchesPerUnit > 0 ? layer->inchesPerUnit : 1.0;
}

int32_t setCurrentRasterLayer(const reditCurRastLayer* record) {
  const int32_t index = REDIT_CUR_RASTER_LAYER(record);
  if (index < 0 || index > REDIT_MAX_RASTER_LAYER) return REDIT_ST_FAILED;
  reditLayer* next = getOrCreateLayer(index);
  if (!next) return REDIT_ST_NO_MEMORY;
  // The new layer's working images are made before anything is switched, so
  // that a failure leaves the old layer current and whole.
  rastImage image = next == engine.layers.current ? engine.current : next->image;
  WorkImages work;
  if (image && !work.make(image)) return REDIT_ST_NO_MEMORY;

  // Picked pixels must rejoin the outgoing picture before its record is saved and the working
  // images are freed.
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  // Saving comes before loading because next may be the same record: the reads below then get back
  // the live image, gc and resolution.
  if (reditLayer* old = engine.layers.current) {
    old->image = engine.current;
    old->gc = engine.gc;
    old->rowDPI = engine.defaultRowDPI;
    old->columnDPI = engine.defaultColumnDPI;
  }
  freeWorkImages();
  if (image) work.install();
  engine.layers.current = next;
  engine.layers.currentIndex = index;
  engine.gc = next->gc;
  engine.sel.wholeImage = 0;
  engine.current = next->image;
  // A layer without a saved resolution inherits the defaults in force, and they enter its record
  // when it is switched away.
  if (next->rowDPI != 0) {
    engine.defaultRowDPI = next->rowDPI;
    engine.defaultColumnDPI = next->columnDPI;
  }
  engine.foreground = next->colour;
  engine.highlight = next->highlight;
  engine.userData = next->userData;
  setDisplayColors(engine.foreground, engine.foreground);
  loadLayerView(index);
  return REDIT_OK;
}

// Returns 0 for no picture, 1 for a layer found and 2 when it is the current one. With pictures on
// 1 and 4 and layer 1 current, a start of 2 reports 4 and returns 1; a start of 5 falls back to 1
// and returns 2.
int32_t reportLayer(reditLayerStatus* record) {
  LayerTable& t = engine.layers;
  if (t.count == 0) return 0;
  int32_t found = -1;
  // A negative start finds no record there and goes on from 0.
  for (int32_t i = std::max(REDIT_LAYER_STATUS_LAYERNUM(record), 0); i < t.count; ++i) {
    const reditLayer* layer = getOrCreateLayer(i);
    if (layer && layer->image) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    const reditLayer* layer = findLayer(t.currentIndex);
    if (!layer || !layer->image) return 0;
    found = t.currentIndex;
  }
  const reditLayer* layer = findLayer(found);
  REDIT_LAYER_STATUS_LAYERNUM(record) = found;
  REDIT_LAYER_STATUS_IMAGE_WIDTH(record) = rastGetImageWidth(layer->image);
  REDIT_LAYER_STATUS_IMAGE_HEIGHT(record) = rastGetImageHeight(layer->image);
  REDIT_LAYER_STATUS_IMAGE_ROW_DPI(record) = rastGetImageRowDPI(layer->image);
  REDIT_LAYER_STATUS_IMAGE_COLUMN_DPI(record) = rastGetImageColumnDPI(layer->image);
  REDIT_LAYER_STATUS_WORLDINSERTX(record) = layer->insertX;
  REDIT_LAYER_STATUS_WORLDINSERTY(record) = layer->insertY;
  REDIT_LAYER_STATUS_INCHESPERUSERUNIT(record) = layer->inchesPerUnit;
  return found == t.currentIndex && t.current ? 2 : 1;
}

void setLayerVisible(const reditLayerVisible* r) {
  if (reditLayer* layer = findLayer(REDIT_LAYER_VISIBLE_LAYER(r)))
    layer->visible = REDIT_LAYER_VISIBLE_VALUE(r);
}

void setLayerColour(const reditLayerColor* r) {
  const int32_t index = REDIT_LAYER_COLOR_LAYER(r);
  reditLayer* layer = findLayer(index);
  if (!layer) return;
  layer->colour = REDIT_LAYER_COLOR_VALUE(r);
  layer->highlight = REDIT_LAYER_HILITE_VALUE(r);
  // Another layer's colours wait in its record until setCurrentRasterLayer loads them.
  if (layer == engine.layers.current) {
    engine.foreground = layer->colour;
    engine.highlight = layer->highlight;
    setDisplayColors(engine.foreground, engine.foreground);
  }
}

void setLayerInsert(const reditLayerInsert* r) {
  if (reditLayer* layer = findLayer(REDIT_LAYER_INSERT_LAYER(r))) {
    layer->insertX = G_XPOINT(REDIT_LAYER_INSERT_ORIGIN(r));
    layer->insertY = G_YPOINT(REDIT_LAYER_INSERT_ORIGIN(r));
    // Stored unchecked: currentLayerUnits replaces zero or negative units by 1.0, while
    // reportLayer returns them as they are.
    layer->inchesPerUnit = REDIT_LAYER_INSERT_UNITS(r);
  }
}
