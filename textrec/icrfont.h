// Recognition fonts: the reference glyphs the recogniser compares characters
// with, the list of open fonts, the ".icr" file that holds a font, and the
// fixed tables and orientation templates shared with the recogniser.
// Flat functions over plain records; nothing here throws.
#pragma once

#include <cstdint>

constexpr int ICR_CELLS = 20;          // a glyph is ICR_CELLS x ICR_CELLS grey cells
constexpr int ICR_LABEL = 8;           // label bytes; a label of 8 has no NUL
constexpr int ICR_HEADER_BYTES = 20;
constexpr int ICR_RECORD_BYTES = 416;

// One reference glyph, or the normalised image of a character being recognised.
struct icrGlyph {
  uint8_t cells[ICR_CELLS][ICR_CELLS];  // [column cell][row cell], 255 = ink
  char id[ICR_LABEL];
  int16_t orient;   // degrees the reference was trained in; 0 = any orientation
  int16_t size;     // text size in pixels the reference stands for
  int16_t gorient;  // kept and written, never used
  int16_t gsize;    // the character's pixel size: larger of width and height
  int32_t sumsqrs;  // sum of the squared cells / 400; not stored in the file
  icrGlyph* next;
};

// One open font: its glyphs newest first.
struct icrFont {
  icrGlyph* glyphs;
  uint32_t trainOn;  // 1: this font learns new glyphs
  int32_t fileID;    // -1 while being opened
  icrFont* next;
};

// The mapping of a reference cell onto the character glyph for one angle;
// column cell -1 marks a cell that falls outside.
struct icrTemplate {
  int16_t angle;
  int8_t map[ICR_CELLS][ICR_CELLS][2];  // [c][r] -> {column cell, row cell}
  icrTemplate* next;
};

// Results of readIcrFile and the detail of icrOpen.
enum : int32_t {
  ICR_READ_OK = 0,
  ICR_READ_NO_MEMORY = -2,
  ICR_READ_CANNOT_OPEN = 16,
  ICR_READ_BAD_RECORD = 32,
  ICR_READ_BAD_HEADER = 64,
};

// Statuses of icrOpen and icrSave (the edit engine's message numbers).
enum : int32_t {
  ICR_ST_OK = 0,
  ICR_ST_WRITE_FAILED = 6,
  ICR_ST_FILE = 19,
  ICR_ST_NO_MEMORY = 27,
};

// --- engine operations -------------------------------------------------------
// Builds the tables (once) and the templates of the angles; 1 done, 0 failed.
int icrInit(const int16_t* orientations, int count);
// Opens a font file as a new font at the front of the font list.
int32_t icrOpen(const char* fileName, int32_t* fileID, int32_t* numOfChars, int32_t* detail);
// Makes the font learn (trainOn 1: and no other) or stop learning; always 1.
int icrTrain(int32_t fileID, int32_t trainOn);
// Writes every font with that id and at least one glyph to fileName.
int32_t icrSave(const char* fileName, int32_t fileID, int32_t* numOfChars);
// Closes the font; sets *fileID to -1. 1 closed, 0 no such font.
int icrClose(int32_t* fileID);

// --- files ---------------------------------------------------------------------
// Reads path into font (glyphs put at the front); count gets the glyphs read.
int32_t readIcrFile(const char* path, icrFont* font, int32_t* count);
// Writes the glyph list starting at first to path, which must exist; the old
// file stays whole unless the new one has fully replaced it.
int32_t writeIcrFile(const char* path, int32_t* count, const icrGlyph* first);

// --- module state ------------------------------------------------------------
icrFont* icrFontList();
icrTemplate* icrTemplateList();
int icrOrientationCount();
// The lowest id from 1 up that no open font uses.
int32_t nextFontId();
// Puts a glyph at the front of a font's list.
void pushGlyph(icrFont* font, icrGlyph* glyph);
// Sets sumsqrs from the cells.
void icrComputeSumSquares(icrGlyph* glyph);
// Frees a glyph taken from a list (glyphs are allocated with new).
void icrFreeGlyph(icrGlyph* glyph);
// w[j][k] = trunc(255 / e^((j*j + k*k) / 5)); null before the first icrInit.
const int (*icrWeightTable())[6];
// p[j][k] = j * k; null before the first icrInit.
const int (*icrProductTable())[256];
// Closes every font and frees the tables, templates and orientations, as when
// the plug-in unloads.
void icrShutdown();
