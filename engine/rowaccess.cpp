// Rows of the current image as 32-bit words in file byte order: the plug-in's
// pixel transfer into and out of the engine.
#include "engine/engineops.h"
#include "engine/rasteredit.h"
#include "korvane/rowaccess.h"

namespace {

// 0 when the row can be reached, else the status to return.
int32_t rowRefusal(const reditRow* record) {
  if (!engine.current) return REDIT_ST_NO_IMAGE;
  const int32_t row = REDIT_ROW_NUMBER(record);
  if (row < 0 || uint32_t(row) >= engine.current->rows || !REDIT_ROW_BITS(record))
    return REDIT_ST_FAILED;
  return REDIT_OK;
}

uint32_t rowWords() { return (engine.current->columns + 31) / 32; }

}  // namespace

int32_t getRow(reditRow* record) {
  if (const int32_t refused = rowRefusal(record)) return refused;
  uint32_t* words = REDIT_ROW_BITS(record);
  for (uint32_t i = 0; i < rowWords(); ++i) words[i] = 0;
  GetWordsTPicture(engine.current, uint32_t(REDIT_ROW_NUMBER(record)), 0,
                   engine.current->columns - 1, nullptr, words);
  return REDIT_OK;
}

int32_t putRow(reditRow* record) {
  if (const int32_t refused = rowRefusal(record)) return refused;
  const auto row = uint32_t(REDIT_ROW_NUMBER(record));
  const uint32_t* words = REDIT_ROW_BITS(record);
  const uint32_t count = rowWords();
  // Bits beyond the last column must not reach the tile's unused columns.
  const uint32_t tail = engine.current->columns % 32;
  uint32_t last = words[count - 1];
  if (tail != 0) last &= pixelOrderToRowWord(~0u << (32 - tail));
  const bool stored = (count == 1 || PutWordsTPicture(engine.current, row, 0, words,
                                                      int32_t(count - 1))) &&
                      PutWordsTPicture(engine.current, row, count - 1, &last, 1);
  return stored ? REDIT_OK : REDIT_ST_NO_MEMORY;
}
