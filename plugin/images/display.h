// How the edit engine's changes reach the image: the callbacks the engine
// calls while it paints (its drawing colour, each row's runs, the end), the
// runs pasted row by row into a copy of the target definition's pixels, the
// copy of a definition's pixels into the engine, and pixel access by bits
// per pixel for the colour tools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/db/objectid.h"
#include "host/db/pixels.h"

// What a 1-bit pixel reads as when set and when clear; a 1-bit write sets the
// pixel only for PixelForeground.
extern const uint32_t PixelForeground; // 0xFF000000
extern const uint32_t PixelBackground; // 0xFFFFFFFF

// The record the engine hands back to every display callback.
struct DisplayContext {
  int32_t row;
  int32_t *buffer;
};

// Pixel get and put on a definition's pixels, by bits per pixel: 1 bit,
// 8 bits (masked), every other value 32-bit words.
struct ContextPixelAccessor {
  ContextPixelAccessor(int bits, int ignored);
  uint32_t (*get)(const ContextPixelAccessor *, const host::PixelBuffer *, int x, int y);
  void (*put)(const ContextPixelAccessor *, host::PixelBuffer *, int x, int y, uint32_t value);
  int bits;
};

// Pixel get and put on one row buffer.
struct RowPixelAccessor {
  RowPixelAccessor(int bits, bool palette);
  explicit RowPixelAccessor(host::PixelModel model);
  uint32_t (*get)(const RowPixelAccessor *, const uint8_t *row, int x);
  uint32_t (*getMapped)(const RowPixelAccessor *, const uint8_t *row, int x, const uint32_t *palette);
  void (*put)(const RowPixelAccessor *, uint8_t *row, int x, uint32_t value);
  void PutForeground(uint8_t *row, int x) const { put(this, row, x, PixelForeground); }
  void PutBackground(uint8_t *row, int x) const { put(this, row, x, PixelBackground); }
  int32_t bits;
  uint8_t palette;
};

// Installing the callbacks.
int PrepareDisplay(double width, double height);
void ZevSetDrawCallbacks();
void ZevClearDrawCallbacks();
void ZevCancelPick();
void FreeDrawBuffer();
// Integers the row buffer holds now (0 when none).
size_t DrawBufferCapacity();

// The callbacks.
int DrawingColor(int32_t colour, int32_t second);
int32_t DrawingInitializer(void *context, int32_t top, int32_t left, int32_t rows, int32_t columns);
int32_t *DrawingSline(void *context);
int32_t DrawingTerminator(void *context);

// Drawing and copying.
int PreparePaint(host::ObjectId target);
int ZevDraw(host::ObjectId target);
int CopyImageToEngine();
int CopyDefImageToEngine(host::ObjectId def);

// Sets (write mode 1) or clears the pixels [first, end) of a 1-bit row of
// width pixels; columns outside the row are left alone.
void SetRunBits(int32_t first, int32_t end, uint8_t *row, int32_t width);
