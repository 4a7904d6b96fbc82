// Page uncurving: straightens the curved page edges of a book page scanned near
// its binding by stretching every column (or, for a page turned a quarter,
// every row) so that the dark border's profile becomes a straight line, or by
// curves taken from the text near the page corners.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cleantool/scpage.h"

// The result of the last border method run by uncurveImage.
extern int bordersUncurved;

// Step 1 runs a border method (selector < 2: the turned one, for a horizontal
// gutter), step 2 the text method when the border method did not succeed. A
// "~ucfg.txt" holding 0, or one that cannot be read, turns uncurving off: the
// result is then 0, else 1.
int uncurveImage(scPage* page, TPicture* picture, int step, int selector, int side);

// Border profiles from the top and the bottom; false for a page with a
// horizontal gutter, without a border, or when memory runs out (the page is
// then as it was).
bool uncurveImageUsingBorders(scPage* page);
// Border profiles from the left and the right, for a page with a horizontal
// gutter only.
bool uncurveImageUsingBordersTurned(scPage* page);
// Top and bottom edges from the corner text boxes: side 1 the eastern ones,
// side 2 the western ones.
bool uncurveImageUsingText(scPage* page, TPicture* picture, int side);

// The page picture as one byte per pixel (1 black), row by row; the run buffer
// holds columns + 5 values.
void pictureToBytes(const scPage* page, uint8_t* byteMap, int32_t* sline);
// Evens out a border profile in place and writes its smallest entry.
void smoothProfile(int32_t* profile, int32_t length, int32_t* minimum);

// The corner text boxes the text method reads; a box whose minx and maxx are
// equal is absent.
struct scCornerBox {
  int32_t minx, maxx, miny, maxy;
};
enum : int { SC_CORNER_NE = 0, SC_CORNER_SE = 1, SC_CORNER_NW = 2, SC_CORNER_SW = 3 };
void setCornerTextBox(int corner, const scCornerBox* box);

// The uncurving switch file.
constexpr const char* kUncurveConfigName = "~ucfg.txt";
enum : int { SC_CONFIG_ABSENT = 0, SC_CONFIG_READ = 1, SC_CONFIG_BAD = -1 };
// Reads the integer the file starts with (blanks before it allowed, a blank or
// the end after it): SC_CONFIG_READ with the value, SC_CONFIG_BAD for an empty
// file, a word that is not an integer or one beyond 32 bits. With
// SC_CONFIG_BAD, *problem (when given) says what is wrong, in words that
// follow the file's name ("holds no integer", "has other characters right after its
// integer ...").
int readUncurveConfig(std::FILE* file, int32_t* value, const char** problem = nullptr);
// Finds and reads "~ucfg.txt"; the path found goes to where (when given,
// ended within whereSize).
int loadUncurveConfig(int32_t* value, char* where, size_t whereSize, const char** problem = nullptr);
