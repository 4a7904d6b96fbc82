// Bit strings: one raster row (or a stretch of one) as plain 32-bit words in
// tile bit order, so row words move between pictures and strings without
// reordering. Fill, copy, OR, sub-word shifts and the conversions to and from
// run lists; also the toolkit's nearest-integer square root.
#pragma once

#include <cstdint>

// A string is an array of row words; its owner keeps the length in words.
typedef uint32_t* BitmapString;

// The integer nearest to the square root of |n| (|INT32_MIN| is taken as 2^31).
int32_t IntSqrtRound(int32_t n);

// Words needed for n pixels: ceil(n / 32); 0 for n of 0 or less.
int32_t BitmapStringWords(int32_t n);

// A zeroed string of that many words from rastHeap; null with code 1 under
// "AllocBitmapString" when the heap has no room or the count is negative.
BitmapString AllocBitmapString(int32_t words);
// Returns the string to rastHeap; nonzero on success.
int FreeBitmapString(BitmapString string);

// n of 0 or less does nothing in these three.
void FillBitmapString(BitmapString string, int32_t n, int32_t value);
void CopyBitmapString(const uint32_t* source, BitmapString destination, int32_t n);
void OrBitmapString(BitmapString destination, const uint32_t* source, int32_t n);

// Moves every pixel of the n-word string: a negative shift toward pixel 0, a
// positive one away from it. Only the low 16 bits count, as a signed number.
void ShiftBitmapString(BitmapString string, int32_t n, int32_t shift);
// Pixel k takes pixel k + count; the last count pixels become white.
void ShiftLeftBitmapString(BitmapString string, int32_t n, uint16_t count);
// Pixel k takes pixel k - count; the first count pixels become white.
void ShiftRightBitmapString(BitmapString string, int32_t n, uint16_t count);

// Colour 1 sets the pixels of every run, any other colour clears them; runs
// must lie inside the string and have start <= end.
void SlineToBitmapString(BitmapString string, const int32_t* sline, int32_t colour);
// The n-word string becomes the row of the runs: their pixels black, all
// others white. Runs are clipped to the string and must come in order, as in
// every sline (out of order ones leave some pixels unset, never stray outside
// the string); n of 0 or less does nothing.
void SlineToRowBitmapString(BitmapString string, int32_t n, const int32_t* sline);
// The black runs among pixels first to last (inclusive) in absolute pixel
// numbers, ended by (-1, -1); last below first gives the bare end pair.
void BitmapStringToSline(const uint32_t* string, int32_t* sline, uint32_t first, uint32_t last);
