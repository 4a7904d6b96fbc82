// Compiled shape fonts: the three file kinds (shape fonts, big fonts with
// escape ranges for double-byte text, Unicode fonts), the cache of the six
// fonts last handed out, and the glyph byte codes looked up by number.
// Every length, offset and count read from a file is checked against the
// file before it is used: a damaged font is refused or loses the glyphs
// that do not fit, it never makes a read outside what was loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One lent read buffer of a big font (free ones sit on one list shared by
// every font).
struct GlyphBuffer {
  GlyphBuffer *next;
  int32_t size;      // bytes that fit in data
  int32_t bytesLeft; // bytes of the glyph read into data
  unsigned char data[1];
};

struct ShapeFontEntry {
  int32_t number; // glyph number (16 bits in the file, unsigned)
  int32_t length; // bytes of the definition, name included
  int64_t offset; // big fonts: from the file start; others: into data
};

enum : int16_t { kShapeFontShapes = 0, kShapeFontBig = 1, kShapeFontUnicode = 2 };

struct ShapeFont {
  uint32_t stamp = 0;
  std::string name; // as asked for; stored whole, compared exactly
  std::string path; // the file found
  // Big fonts: the escape ranges of lead bytes, first and last of each.
  std::vector<std::pair<unsigned char, unsigned char>> ranges;
  GlyphBuffer *inUse = nullptr;
  std::FILE *file = nullptr;
  std::vector<unsigned char> data; // definitions of shape and Unicode fonts
  int64_t fileSize = 0;            // big fonts: bytes of the file when loaded
  int16_t kind = kShapeFontShapes;
  unsigned char above = 0, below = 0, modes = 0;
  int16_t version = 0; // 10, 11, or 0 when not recognised
  int32_t count = 0;
  int16_t outline = 0; // a Type 1 file of the same name is on the support path
  bool infoRead = false; // above, below and modes taken from glyph 0
  int32_t bufferSize = 0;
  std::vector<ShapeFontEntry> index;
};

// The font named (".shx" added when the name has no dot), from the cache or
// loaded; the font information into the three outs (may be null). Null when
// not found or not readable (reported on the command line).
ShapeFont *OpenShapeFont(int infoOnly, const char *name, int *above, int *below, int *modes);
// The file of the font name on the support path, else the font of the
// FONTALT variable, else simplex.shx. 1 found, 0 not (reported).
int FindFontFile(const char *name, std::string *path);
// Reads and caches the font of path; null on failure (reported).
ShapeFont *LoadFontFile(int infoOnly, const char *path);
// The glyph's byte codes (past its name) and their count into length, or
// null. name is not used (callers look up by number). Shape and Unicode
// fonts fall back to glyph 63 and report when that is missing too; a big
// font lends a read buffer that ReleaseGlyphBuffer gives back.
const unsigned char *FindGlyph(ShapeFont *font, int number, const char *name, int *length);
// The byte codes of the shape whose name is exactly name (fonts held in
// memory), or null.
const unsigned char *FindShapeByName(ShapeFont *font, const char *name, int *length);
// Returns the font's most recently lent read buffer to the free list.
void ReleaseGlyphBuffer(ShapeFont *font);
// 1 when byte lies in one of the font's escape ranges.
int IsBigFontLeadByte(const ShapeFont *font, int byte);
void CloseFontFile(ShapeFont *font);
// Frees the font and its cache slot.
void FreeShapeFont(ShapeFont *font);
// Frees every cached font.
void FreeShapeFontCache();
// Reads the numbers of the degree, plus-minus and diameter signs of
// version 1.0 fonts from the catalogue.
void LoadSpecialCodes();

// Reading a font from an open stream (the stream is the font's afterwards
// when it is a big font). 0 and the font in *out, or the catalogue number
// of the failure (451 short header, 452 not a font file, 454 out of memory,
// 457 file ends inside the data); *versionUnknown set when the version text
// was not recognised.
int ReadShapeFont(std::FILE *file, ShapeFont **out, int *versionUnknown);
// The glyph's definition (name included) without messages or fallbacks:
// 0 found, 455 no such glyph, 454 out of memory, 456/457 seek or read
// failed (big fonts, which lend a buffer only on success).
int LocateGlyph(ShapeFont *font, int number, const unsigned char **definition, int *length);
// The definition past its name; the name runs at most to the definition's
// end.
const unsigned char *SkipGlyphName(const unsigned char *definition, int *length);
// Frees what the font holds and the record (not its cache slot).
void DestroyShapeFont(ShapeFont *font);
