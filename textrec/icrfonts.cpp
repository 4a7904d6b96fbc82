// The list of open fonts: opening a font file, choosing the font that learns,
// saving and closing, and the ids the fonts are known by.

#include "textrec/icrstate.h"
#include "textrec/tryalloc.h"

// The division by 400 matches matchGlyph, which divides its full cross sum by 400 too; a glyph
// with all cells 255 gives 65025.
void icrComputeSumSquares(icrGlyph* glyph) {
  int64_t sum = 0;
  for (const auto& column : glyph->cells)
    for (uint8_t v : column) sum += static_cast<int64_t>(v) * v;
  glyph->sumsqrs = static_cast<int32_t>(sum / (ICR_CELLS * ICR_CELLS));
}

void pushGlyph(icrFont* font, icrGlyph* glyph) {
  glyph->next = font->glyphs;
  font->glyphs = glyph;
}

void icrFreeGlyph(icrGlyph* glyph) { delete glyph; }

void icrFreeFont(icrFont* font) {
  while (icrGlyph* g = font->glyphs) {
    font->glyphs = g->next;
    delete g;
  }
  delete font;
}

icrFont* icrFontList() { return icrState().fonts; }

int32_t nextFontId() {
  icrModuleState& st = icrState();
  if (!st.fonts) {
    st.idCounter = 1;
    return 1;
  }
  // idCounter is the highest id given out since the list was last empty. With 1, 2 and 3 given out
  // and 2 closed, the loop returns 2; with all three open, the counter moves on to 4.
  for (int32_t i = 1; i <= st.idCounter; ++i) {
    bool used = false;
    for (const icrFont* f = st.fonts; f && !used; f = f->next) used = f->fileID == i;
    if (!used) return i;
  }
  return ++st.idCounter;
}

int32_t icrOpen(const char* fileName, int32_t* fileID, int32_t* numOfChars, int32_t* detail) {
  int32_t id = 0, count = 0, why = 0;
  int32_t status = ICR_ST_OK;
  if (!fileName || !*fileName) {
    why = ICR_READ_CANNOT_OPEN;
    status = ICR_ST_FILE;
  } else if (auto* font = tryNew<icrFont>(nullptr, 0u, -1, nullptr)) {
    // Glyphs are pushed as they are read, so a failed read can leave some in the font; icrFreeFont
    // releases them with it. The font joins the list only after a complete read.
    int32_t read = readIcrFile(fileName, font, &count);
    if (read != ICR_READ_OK) {
      icrFreeFont(font);
      if (read < 0) {
        status = ICR_ST_NO_MEMORY;
      } else {
        why = read;
        status = ICR_ST_FILE;
      }
    } else {
      id = nextFontId();
      font->fileID = id;
      font->next = icrState().fonts;
      icrState().fonts = font;
    }
  } else {
    status = ICR_ST_NO_MEMORY;
  }
  if (fileID) *fileID = id;
  if (numOfChars) *numOfChars = count;
  if (detail) *detail = why;
  return status;
}

int icrTrain(int32_t fileID, int32_t trainOn) {
  // Turning learning on clears it in the other fonts even when no font has the id; any other value
  // touches only the font named.
  for (icrFont* f = icrState().fonts; f; f = f->next) {
    if (f->fileID == fileID)
      f->trainOn = trainOn == 1 ? 1 : 0;
    else if (trainOn == 1)
      f->trainOn = 0;
  }
  return 1;
}

int32_t icrSave(const char* fileName, int32_t fileID, int32_t* numOfChars) {
  if (numOfChars) *numOfChars = 0;
  for (icrFont* f = icrState().fonts; f; f = f->next) {
    if (f->fileID != fileID || !f->glyphs) continue;
    int32_t st = writeIcrFile(fileName, numOfChars, f->glyphs);
    if (st != ICR_ST_OK) return st;
  }
  return ICR_ST_OK;
}

int icrClose(int32_t* fileID) {
  if (!fileID) return 0;
  icrModuleState& st = icrState();
  // link is the address of the pointer that leads to the font, so the first font and a later one
  // are unlinked alike.
  for (icrFont** link = &st.fonts; *link; link = &(*link)->next) {
    if ((*link)->fileID != *fileID) continue;
    icrFont* font = *link;
    *link = font->next;
    icrFreeFont(font);
    *fileID = -1;
    return 1;
  }
  return 0;
}
