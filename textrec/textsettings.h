// The plug-in's text-recognition lists (fonts, orientations, ambiguous
// strings, dictionaries), the settings bridge that copies them and the
// layer's scalar settings into the settings record, runs the sheet and merges
// the result back, and the small list operations the commands and the
// configuration reader use.
#pragma once

#include <cstdint>

#include "textrec/textconfig.h"

constexpr int TEXT_FONT_PATH_MAX = 255;   // characters of a font path
constexpr int TEXT_AMBIGUOUS_COUNT = 20;  // entries of the ambiguous table
constexpr int TEXT_AMBIGUOUS_CHARS = 8;   // characters of one entry
constexpr int TEXT_SIZE_COUNT = 8;
constexpr int TEXT_SIM_PATH_MAX = 1023;
constexpr int TEXT_USER_DICT_MAX = 511;

// Flag bits of a font node.
enum : int16_t {
  ICRF_OPEN = 1,
  ICRF_CLOSE = 2,
  ICRF_TRAIN = 4,
  ICRF_SAVE = 8,
  ICRF_UNREADABLE = 16,
  ICRF_BAD_RECORDS = 32,
  ICRF_BAD_HEADER = 64,
};

struct IcrFontNode {
  char* path;
  int16_t flags;
  int32_t fileID;  // the engine's font id
  IcrFontNode* next;
};

struct OrientationNode {
  int16_t orientation;
  OrientationNode* next;
};

// The scalar text settings of the current raster layer, with the layer's
// units (1 inches, 2 millimetres); sizes are stored in inches.
struct TextLayerSettings {
  int32_t textRecogThreshold;
  double textMinCharSize;
  double textMaxCharSize;
  double textSpaceSize;
  double textCharAlignment;
  double textSizes[TEXT_SIZE_COUNT];  // 0 = not set
  int32_t textMaxSpaces;
  int32_t textTouchFlag;
  char textSimFile[TEXT_SIM_PATH_MAX * 4 + 1];  // UTF-8, up to 1023 characters
  int32_t textVerifyThreshold;
  int32_t textForceFitThreshold;
  int32_t textConvertMethod;
  int32_t units;
};
// The defaults of a new layer.
void textDefaultLayerSettings(TextLayerSettings* settings);

// The module state of the lists, kept while the plug-in is loaded.
struct TextRecognitionLists {
  IcrFontNode* configuredFontList;
  IcrFontNode* fontList;
  OrientationNode* orientationList;
  // TEXT_AMBIGUOUS_COUNT UTF-8 entries of up to 8 characters once made; "" = free.
  char (*ambiguousTable)[TEXT_AMBIGUOUS_CHARS * 4 + 1];
  int32_t dictionaryCount;
  char** dictionaryList;  // allocated with calloc, entries too
  int32_t dictTrainIndex;
  char userDictionaryName[TEXT_USER_DICT_MAX * 4 + 1];
  int32_t firstConfiguration;
  int32_t deleteRasterFlag;
  int32_t firstOrientation;  // kept between sheet runs
};
TextRecognitionLists* textLists();
// Frees every list, as when the plug-in unloads.
void textFreeLists();

// The settings bridge: copy in, run the sheet, copy out. Returns the sheet's
// result; dictSave gets the sheet's answer.
int editTextSettings(TextLayerSettings* layer, TextRecognitionLists* lists,
                     textConfigSheetFunc sheet, promptTextFunc text, int32_t* dictSave);

// Creates the ambiguous table when missing: 0, or 1 without memory.
int ensureAmbiguousTable(TextRecognitionLists* lists);

// Configuration hooks (keys 40, 41, 69 and 37). Each returns 0, or 1 when it
// ran out of memory or (for a font) the file cannot be read.
int addAmbiguousChar(const char* value);
int addIcrFontFile(const char* path);
int addDictionaryFile(const char* path);
void unusedTextSetting(const char* const* values);

// The narrow ambiguous strings handed to recognition: TEXT_AMBIGUOUS_COUNT
// entries of up to 8 bytes and a NUL, the table's entries in order ("" when an
// entry does not fit in 8 bytes). Free with freeNarrowAmbiguous.
char** buildNarrowAmbiguous(const TextRecognitionLists* lists);
void freeNarrowAmbiguous(char** table);

// List operations.
IcrFontNode* appendFontNode(IcrFontNode** list, const char* path, int16_t flags);
IcrFontNode* findFontNode(IcrFontNode* list, const char* path);
// 0 added or present, 1 unreadable file or no memory.
int addFontFileToList(IcrFontNode** list, const char* path);
int addOrientationNode(OrientationNode** list, int16_t orientation);
// One int16 per node, or {0} for an empty list, allocated with calloc:
// status 0, or 27 without memory.
int32_t buildOrientationArray(const OrientationNode* list, int16_t** array, int32_t* count);
void freeFontList(IcrFontNode** list);
void freeOrientationList(OrientationNode** list);
// Creates path as an empty file when it does not exist; 1 when it exists after.
int createFileIfMissing(const char* path);
// Unlinks every node marked to close or failed to open; report(node) is called
// first for each failed one (the alert boxes).
void pruneFontList(IcrFontNode** list, void (*report)(const IcrFontNode* node));
// Asks (ask(path) gives 1 yes, 0 no, -1 cancel) whether to save the training
// font, then the user dictionary; 1 when a font was marked to save.
int askSaveTrainingData(IcrFontNode* list, char* userDictionaryName, int (*ask)(const char* path));
