// Operations the engine's commands share: painting, layers, the working
// images, and settling and merging the selection.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/enginestate.h"
#include "engine/rasteredit.h"

// A picture a command owns while it runs.
struct ImageFree {
  void operator()(TPicture* p) const {
    if (p) rastFreeImage(p);
  }
};
using OwnedImage = std::unique_ptr<TPicture, ImageFree>;

// Display.
void setDisplayColors(int32_t colour, int32_t base);
bool displayImage(rastImage image);
bool displayLayerImage(int32_t index, rastImage image, int32_t colour, int32_t second);
int32_t loadLayerView(int32_t index);
// setDisplayColors (colour, foreground) and displayImage.
bool paintImage(rastImage image, int32_t colour);
// Whether painting a picture of the current layer would deliver any row, so
// that a picture made only to be painted need not be made.
bool paintReachesCanvas();
void redrawAll();
void redrawHighlight();
void redrawForeground();
void setPickColor();
int32_t zoomSelection(const reditZoomSelection* record);

// Layers.
int32_t growLayerTable();
reditLayer* findLayer(int32_t index);
reditLayer* getOrCreateLayer(int32_t index);
void removeCurrentLayer();
// The current record's inches per user unit; 1.0 without a record or a value.
double currentLayerUnits();

// Working images and pictures.
int32_t clipExtentsToImage(G_EXTENTS* extents, rastImage image);
rastImage placeImageAt(rastImage picture, rastImage reference, const G_POINT* point);
void freeWorkImages();
int32_t allocWorkImages();
void closeCurrentImage();

// Working images made for a picture before anything current is given up;
// freed unless taken over by install().
struct WorkImages {
  rastImage register1 = nullptr, register2 = nullptr, selection = nullptr;
  WorkImages() = default;
  WorkImages(const WorkImages&) = delete;
  WorkImages& operator=(const WorkImages&) = delete;
  ~WorkImages();
  // Blank pictures of the model's size and DPI, the selection image protected
  // with journaling off; false when any cannot be made.
  bool make(rastImage model);
  // Frees the engine's working images and puts these in their place.
  void install();
};

// Selection: the settling every operation on a selection starts with, the
// merge back into the current image, and the merge that needs no memory
// before the working images are dropped.
// Both settle a pending whole-image pick; false when memory ran out, which
// leaves the pick pending and the images as they were.
bool settleAllSelection();
// Settling for an operation on a counted selection: in remove mode the two
// images then exchange roles, so that the current one holds the rest.
bool settleForOperation();
// The selection merged into the current image. An all-white current image
// is simply exchanged with the selection, unless the current image's journal
// must take the merge (journaled).
int32_t applySelection(bool journaled = false);
void exchangeCurrentAndSelection();
// A selection being picked (or held) is open: the current image lacks its
// pixels, or in remove mode holds only them.
bool selectionIsOpen();
// An open selection goes back into the current image, consuming its pictures,
// so that freeing or clearing the working images cannot lose picked pixels.
// false when a tile could not be had: the two halves are left holding every
// pixel between them and the selection stays open.
bool mergeSelectionBack();
// The selection state back to idle with no pick counted.
void forgetSelection();

// Erases the settled selection from the current image (undoably).
int32_t eraseSelection();

// File commands.
int32_t createBlankImage(double width, double height, double columnDPI, double rowDPI);
int32_t loadRasterFile(reditLoad* record);
int32_t saveCurrentImage(reditSave* record);
int32_t cutToFileOrBuffer(reditCut* record);
int32_t pasteFromFileOrBuffer(reditPaste* record);
int32_t saveScaledSelection(reditSaveSelection* record);
int32_t closeLayerImage();
void reportStatus(reditStatus* record);
void reportBounds(reditBounds* record);

// Layer and display commands.
int32_t setCurrentRasterLayer(const reditCurRastLayer* record);
int32_t reportLayer(reditLayerStatus* record);

// Row access.
int32_t getRow(reditRow* record);
int32_t putRow(reditRow* record);

// The entry's out-of-memory command.
int32_t enterOutOfMemoryMode();

// The call trace's single hook.
void traceRasterEditCall(int32_t code, const void* handle);
int32_t reditCheckpoint(const char* message, int32_t level);
