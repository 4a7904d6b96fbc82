// The settings bridge: the layer's text settings and the plug-in's lists are
// copied into the settings record, the sheet edits it, and the record is
// merged back. The sheet sets no limits, so what comes back is cut to what
// the plug-in keeps: the first sizes and strings that fit.
#include <cstdlib>
#include <cstring>

#include "textrec/textsettings.h"
#include "textrec/utf8text.h"

namespace {

// Layer sizes are stored in inches; the record holds them in the layer's own units, so this factor
// multiplies on the way in and divides on the way out.
constexpr double MM_PER_INCH = 25.4;

// The record's arrays built for the sheet; released unless handed over.
struct CopyIn {
  TextConfigParams* p;
  // Set once the record is complete; from then on the destructor leaves the arrays alone.
  bool handed = false;
  ~CopyIn() {
    if (handed) return;
    std::free(p->textSizes);
    freeStringArray(p->ambiguous, p->ambiguousCount);
    freeStringArray(p->icrFiles, p->icrCount);
    freeStringArray(p->dictFiles, p->dictCount);
    std::free(p->simFile);
    // The record outlives the guard, so cleared pointers keep a later run from releasing the same
    // arrays again.
    p->textSizes = nullptr;
    p->ambiguous = p->icrFiles = p->dictFiles = nullptr;
    p->simFile = nullptr;
  }
};

// A calloc'd copy of count strings (an array of one entry when empty);
// null without memory.
char** copyStringArray(char* const* list, int32_t count) {
  // At least one entry is allocated, so a null result means lack of memory even for an empty list.
  auto** copy = static_cast<char**>(std::calloc(count > 0 ? count : 1, sizeof(char*)));
  for (int32_t i = 0; copy && i < count; ++i)
    if (list[i] && !(copy[i] = strdup(list[i]))) {
      // Entry i failed, so just the i entries before it are released with the array.
      freeStringArray(copy, i);
      return nullptr;
    }
  return copy;
}

// Fills the record and returns false as soon as memory runs out. It releases nothing itself: the
// caller's guard does, so each count must match what has been stored so far.
bool copyIn(TextConfigParams* p, const TextLayerSettings* layer, TextRecognitionLists* lists) {
  // With units 2, a stored minimum of 0.04 inches reaches the sheet as 1.016 mm. The space size
  // and the alignment offset are passed unscaled.
  const double unit = layer->units == 2 ? MM_PER_INCH : 1.0;
  p->autoConvertThreshold = layer->textRecogThreshold;
  p->spaceSize = layer->textSpaceSize;
  p->alignOffset = layer->textCharAlignment;
  p->maxSpaces = layer->textMaxSpaces;
  p->minCharSize = layer->textMinCharSize * unit;
  p->maxCharSize = layer->textMaxCharSize * unit;

  p->textSizeCount = 0;
  p->textSizes = static_cast<double*>(std::calloc(TEXT_SIZE_COUNT, sizeof(double)));
  if (!p->textSizes) return false;
  // Unset entries are dropped and the rest close up: 0.1, 0, 0.2 gives a count of 2 with 0.1 and
  // 0.2.
  for (double s : layer->textSizes)
    if (s > 0) p->textSizes[p->textSizeCount++] = s * unit;

  p->ambiguousCount = 0;
  p->ambiguous = static_cast<char**>(std::calloc(TEXT_AMBIGUOUS_COUNT, sizeof(char*)));
  if (!p->ambiguous) return false;
  for (int i = 0; lists->ambiguousTable && i < TEXT_AMBIGUOUS_COUNT; ++i) {
    const char* entry = lists->ambiguousTable[i];
    if (!entry[0]) continue;
    // Room for 8 characters of up to 4 bytes and the terminator.
    auto* copy = static_cast<char*>(std::calloc(TEXT_AMBIGUOUS_CHARS * 4 + 1, 1));
    if (!copy) return false;
    std::strcpy(copy, entry);
    p->ambiguous[p->ambiguousCount++] = copy;
  }

  // On the first run the configured fonts replace the current list. The nodes change owner, so the
  // source pointer is cleared to leave them with one list. This stays in force even if the sheet
  // is cancelled.
  if (lists->firstConfiguration && lists->configuredFontList) {
    freeFontList(&lists->fontList);
    lists->fontList = lists->configuredFontList;
    lists->configuredFontList = nullptr;
    lists->firstConfiguration = 0;
  }
  int32_t fonts = 0;
  for (IcrFontNode* n = lists->fontList; n; n = n->next) ++fonts;
  p->icrCount = 0;
  // -1 stands for no training font; if several nodes carry the flag, the last one wins.
  p->icrTrainIndex = -1;
  p->icrFiles = static_cast<char**>(std::calloc(fonts ? fonts : 1, sizeof(char*)));
  if (!p->icrFiles) return false;
  for (IcrFontNode* n = lists->fontList; n; n = n->next) {
    if (!(p->icrFiles[p->icrCount] = strdup(n->path))) return false;
    if (n->flags & ICRF_TRAIN) p->icrTrainIndex = p->icrCount;
    // Counted after the copy succeeded, so a failed strdup leaves the count at the entries that
    // exist.
    ++p->icrCount;
  }

  std::memset(p->orientations, 0, sizeof p->orientations);
  // An empty list gets orientation 0, so the sheet starts with at least one angle marked.
  if (!lists->orientationList && addOrientationNode(&lists->orientationList, 0) != 0) return false;
  for (OrientationNode* o = lists->orientationList; o; o = o->next)
    if (o->orientation >= 0 && o->orientation < 360) p->orientations[o->orientation] = 1;
  // The lowest marked angle becomes the first orientation: with 90 and 270 marked it is 90. If
  // none is marked, the earlier value stays.
  for (int d = 0; d < 360; ++d)
    if (p->orientations[d]) {
      lists->firstOrientation = d;
      break;
    }
  p->firstOrientation = lists->firstOrientation;

  // The record's flag has the opposite sense of the list's: saving the raster means not deleting
  // it.
  p->saveRaster = lists->deleteRasterFlag == 0 ? 1 : 0;
  p->touchFlag = layer->textTouchFlag;
  p->verifyThreshold = layer->textVerifyThreshold;
  p->forceFitThreshold = layer->textForceFitThreshold;
  p->convertMethod = layer->textConvertMethod;
  if (!(p->simFile = strdup(layer->textSimFile))) return false;
  // The sheet releases what it is given: it gets a copy, so the list stays
  // the plug-in's until the sheet has handed back a new one.
  p->dictCount = 0;
  if (!(p->dictFiles = copyStringArray(lists->dictionaryList, lists->dictionaryCount))) return false;
  p->dictCount = lists->dictionaryCount;
  p->dictTrainIndex = lists->dictTrainIndex;
  p->icrSave = 0;
  p->dictSave = 0;
  return true;
}

// Works by elimination: every node is first marked to close, then each path the sheet returned
// clears the mark on its node or adds a new one. Nodes are only flagged here, not unlinked.
void mergeFonts(TextConfigParams* p, TextRecognitionLists* lists) {
  for (IcrFontNode* n = lists->fontList; n; n = n->next) {
    // Must run before the loop below moves ICRF_TRAIN: the save request applies to the font that
    // was being trained when the sheet opened, even if that font is now closed or no longer
    // trained.
    if ((n->flags & ICRF_TRAIN) && p->icrSave == 1) n->flags |= ICRF_SAVE;
    n->flags |= ICRF_CLOSE;
  }
  for (int32_t i = 0; p->icrFiles && i < p->icrCount; ++i) {
    const char* path = p->icrFiles[i];
    if (!path) continue;
    const bool train = i == p->icrTrainIndex;
    if (IcrFontNode* n = findFontNode(lists->fontList, path)) {
      n->flags &= ~ICRF_CLOSE;
      n->flags = train ? (n->flags | ICRF_TRAIN) : (n->flags & ~ICRF_TRAIN);
      continue;
    }
    // A longer path is not cut to name another file: it is left out.
    if (!appendFontNode(&lists->fontList, path, train ? ICRF_OPEN | ICRF_TRAIN : ICRF_OPEN)) continue;
    // Only a newly added training font gets an empty file when its path does not exist.
    if (train) createFileIfMissing(path);
  }
}

// Merges an accepted record back and empties it: arrays are released once copied, except the
// dictionary array, which the lists take over.
void copyOut(TextConfigParams* p, TextLayerSettings* layer, TextRecognitionLists* lists,
             int32_t* dictSave) {
  const double unit = layer->units == 2 ? MM_PER_INCH : 1.0;
  layer->textRecogThreshold = p->autoConvertThreshold;
  layer->textSpaceSize = p->spaceSize;
  layer->textCharAlignment = p->alignOffset;
  layer->textMaxSpaces = p->maxSpaces;
  layer->textMinCharSize = p->minCharSize / unit;
  layer->textMaxCharSize = p->maxCharSize / unit;
  // Cleared first, so slots beyond the returned count read as not set.
  std::memset(layer->textSizes, 0, sizeof layer->textSizes);
  for (int32_t i = 0; p->textSizes && i < p->textSizeCount && i < TEXT_SIZE_COUNT; ++i)
    layer->textSizes[i] = p->textSizes[i] / unit;
  std::free(p->textSizes);
  p->textSizes = nullptr;

  if (ensureAmbiguousTable(lists) == 0) {
    // The old entries go first, because the sheet may return fewer strings than before.
    for (int i = 0; i < TEXT_AMBIGUOUS_COUNT; ++i) lists->ambiguousTable[i][0] = 0;
    for (int32_t i = 0, kept = 0; p->ambiguous && i < p->ambiguousCount; ++i) {
      const char* s = p->ambiguous[i];
      if (!s || kept == TEXT_AMBIGUOUS_COUNT) continue;
      // The cut falls on a character boundary: 8 characters of up to 4 bytes take at most 32
      // bytes, which leaves the entry's 33rd for the terminator.
      size_t bytes = utf8Prefix(s, TEXT_AMBIGUOUS_CHARS);
      std::memcpy(lists->ambiguousTable[kept], s, bytes);
      lists->ambiguousTable[kept++][bytes] = 0;
    }
  }
  freeStringArray(p->ambiguous, p->ambiguousCount);
  p->ambiguous = nullptr;

  lists->deleteRasterFlag = p->saveRaster == 0 ? 1 : 0;

  mergeFonts(p, lists);
  freeStringArray(p->icrFiles, p->icrCount);
  p->icrFiles = nullptr;

  // The list is rebuilt from the 360 marks, walked in ascending order of degrees.
  freeOrientationList(&lists->orientationList);
  for (int16_t d = 0; d < 360; ++d)
    if (p->orientations[d]) addOrientationNode(&lists->orientationList, d);

  if (p->simFile) {
    const size_t bytes = std::strlen(p->simFile);
    // Both limits must hold, 1023 characters and a terminator within the 4093-byte field. A longer
    // path is ignored and the layer keeps its old one.
    if (utf8Length(p->simFile) <= TEXT_SIM_PATH_MAX && bytes < sizeof layer->textSimFile)
      std::memcpy(layer->textSimFile, p->simFile, bytes + 1);
    std::free(p->simFile);
    p->simFile = nullptr;
  }

  layer->textTouchFlag = p->touchFlag;
  layer->textVerifyThreshold = p->verifyThreshold;
  layer->textForceFitThreshold = p->forceFitThreshold;
  layer->textConvertMethod = p->convertMethod;

  // The old array is released with its old count, so this must come before the count is
  // overwritten.
  freeStringArray(lists->dictionaryList, lists->dictionaryCount);
  lists->dictionaryCount = p->dictFiles && p->dictCount > 0 ? p->dictCount : 0;
  lists->dictionaryList = p->dictFiles;
  // With no dictionaries the array is released too, so an empty list is a null pointer.
  if (!lists->dictionaryCount) {
    std::free(p->dictFiles);
    lists->dictionaryList = nullptr;
  }
  // The lists own the array now; the record must not keep a second pointer to it.
  p->dictFiles = nullptr;
  if (dictSave) *dictSave = p->dictSave;
  lists->dictTrainIndex = p->dictTrainIndex;
}

// One zero-initialised record serves all runs. Its array pointers are null between runs, so a
// copy-in that fails early has no stale arrays to release.
TextConfigParams& theRecord() {
  static TextConfigParams record{};
  return record;
}

}  // namespace

void textDefaultLayerSettings(TextLayerSettings* s) {
  // The zero fill also leaves all text sizes unset and the similarity path empty.
  std::memset(s, 0, sizeof *s);
  s->textRecogThreshold = 100;
  s->textMinCharSize = 0.04;
  s->textMaxCharSize = 0.4;
  s->textSpaceSize = 1;
  s->textCharAlignment = 0;
  s->textMaxSpaces = 1;
  s->textTouchFlag = 0;
  s->textVerifyThreshold = 100;
  s->textForceFitThreshold = 0;
  s->textConvertMethod = 1;
  s->units = 1;
}

// Returns 1 when the sheet's changes were merged and 0 otherwise.
int editTextSettings(TextLayerSettings* layer, TextRecognitionLists* lists,
                     textConfigSheetFunc sheet, promptTextFunc text, int32_t* dictSave) {
  if (dictSave) *dictSave = 0;
  if (!layer || !lists || !sheet) return 0;
  if (ensureAmbiguousTable(lists) != 0) return 0;
  TextConfigParams* p = &theRecord();
  {
    // The inner scope releases a partly built record on failure; a complete one passes to the
    // sheet.
    CopyIn guard{p};
    if (!copyIn(p, layer, lists)) return 0;
    guard.handed = true;
  }
  // The sheet gets calloc and free because the arrays it hands back are released here with free.
  const int result = sheet(p, text, std::calloc, std::free);
  // A sheet that ran out of memory hands back nothing to merge: the layer
  // and the lists stay as they were.
  if (result != 1) {
    // Never marked as handed over, so leaving this block releases whatever the record still holds.
    CopyIn discard{p};
    return 0;
  }
  copyOut(p, layer, lists, dictSave);
  return result;
}
