// The plug-in's text-recognition lists and the small operations on them that
// the commands and the configuration reader use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include <unistd.h>

#include "textrec/textsettings.h"
#include "textrec/tryalloc.h"
#include "textrec/utf8text.h"

TextRecognitionLists* textLists() {
  static TextRecognitionLists lists{nullptr, nullptr, nullptr, nullptr, 0, nullptr, -1, {}, 1, 0, 0};
  return &lists;
}

// Pointers and counts are reset as their blocks go, so a second call finds nothing to free. The
// two font lists are freed separately and must not share nodes.
void textFreeLists() {
  TextRecognitionLists* l = textLists();
  freeFontList(&l->configuredFontList);
  freeFontList(&l->fontList);
  freeOrientationList(&l->orientationList);
  // The table was allocated as plain chars, so it is cast back to that type for delete[].
  delete[] reinterpret_cast<char*>(l->ambiguousTable);
  l->ambiguousTable = nullptr;
  freeStringArray(l->dictionaryList, l->dictionaryCount);
  l->dictionaryList = nullptr;
  l->dictionaryCount = 0;
  l->dictTrainIndex = -1;
  l->userDictionaryName[0] = 0;
  l->firstConfiguration = 1;
  l->deleteRasterFlag = 0;
}

// Copies the path and links the node at the tail, keeping the order of adding. A null or overlong
// path or a failed allocation returns null and leaves the list unchanged.
IcrFontNode* appendFontNode(IcrFontNode** list, const char* path, int16_t flags) {
  if (!path || utf8Length(path) > TEXT_FONT_PATH_MAX) return nullptr;
  auto* node = tryNew<IcrFontNode>(strdup(path), flags, 0, nullptr);
  if (!node || !node->path) {
    delete node;
    return nullptr;
  }
  while (*list) list = &(*list)->next;
  *list = node;
  return node;
}

// Paths are compared byte for byte, so two spellings of one file count as different. The node
// stays owned by the list.
IcrFontNode* findFontNode(IcrFontNode* list, const char* path) {
  if (!path || !*path) return nullptr;
  for (; list; list = list->next)
    if (std::strcmp(list->path, path) == 0) return list;
  return nullptr;
}

// Returns 0 when the path is on the list afterwards, also if it already was. Readability is tested
// first, so a listed file that can no longer be read gives 1.
int addFontFileToList(IcrFontNode** list, const char* path) {
  if (!path || access(path, R_OK) != 0) return 1;
  if (findFontNode(*list, path)) return 0;
  return appendFontNode(list, path, ICRF_OPEN) ? 0 : 1;
}

int addOrientationNode(OrientationNode** list, int16_t orientation) {
  while (*list) {
    if ((*list)->orientation == orientation) return 0;
    list = &(*list)->next;
  }
  *list = tryNew<OrientationNode>(orientation, nullptr);
  return *list ? 0 : 1;
}

// An empty list gives one zero element and a count of 1; orientations 90 and 180 give {90, 180}
// and 2. On 27 the outputs are untouched. The array is released with free.
int32_t buildOrientationArray(const OrientationNode* list, int16_t** array, int32_t* count) {
  int32_t n = 0;
  for (const OrientationNode* o = list; o; o = o->next) ++n;
  auto* a = static_cast<int16_t*>(std::calloc(n ? n : 1, sizeof(int16_t)));
  if (!a) return 27;
  int32_t i = 0;
  for (const OrientationNode* o = list; o; o = o->next) a[i++] = o->orientation;
  *array = a;
  *count = n ? n : 1;
  return 0;
}

void freeFontList(IcrFontNode** list) {
  while (IcrFontNode* n = *list) {
    *list = n->next;
    std::free(n->path);
    delete n;
  }
}

void freeOrientationList(OrientationNode** list) {
  while (OrientationNode* n = *list) {
    *list = n->next;
    delete n;
  }
}

// Returns 1 for success, unlike the add functions here. The existence test must come first,
// because opening with "wb" would empty an existing file.
int createFileIfMissing(const char* path) {
  if (!path || !*path) return 0;
  if (access(path, F_OK) == 0) return 1;
  FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  return std::fclose(f) == 0;
}

// Failed nodes are all reported before the second pass frees any. Nodes marked only ICRF_CLOSE go
// without a report.
void pruneFontList(IcrFontNode** list, void (*report)(const IcrFontNode* node)) {
  const int16_t failed = ICRF_UNREADABLE | ICRF_BAD_RECORDS | ICRF_BAD_HEADER;
  for (IcrFontNode* n = *list; n; n = n->next)
    if ((n->flags & failed) && report) report(n);
  while (IcrFontNode* n = *list) {
    if (n->flags & (ICRF_CLOSE | failed)) {
      *list = n->next;
      std::free(n->path);
      delete n;
    } else {
      // Only a kept node moves the link on; after a removal it already points to the next node.
      list = &n->next;
    }
  }
}

// The first training font answered with 1 is marked for saving and ends the questions. Only when
// there is none is the dictionary asked about, and an answer of 0 clears its name.
int askSaveTrainingData(IcrFontNode* list, char* userDictionaryName, int (*ask)(const char* path)) {
  for (IcrFontNode* n = list; n; n = n->next) {
    if (!(n->flags & ICRF_TRAIN)) continue;
    if (ask && ask(n->path) == 1) {
      n->flags |= ICRF_SAVE;
      return 1;
    }
  }
  if (userDictionaryName && userDictionaryName[0] && ask && ask(userDictionaryName) == 0)
    userDictionaryName[0] = 0;
  return 0;
}

int ensureAmbiguousTable(TextRecognitionLists* lists) {
  if (!lists->ambiguousTable)
    lists->ambiguousTable = reinterpret_cast<char(*)[TEXT_AMBIGUOUS_CHARS * 4 + 1]>(tryNewArray<char>(TEXT_AMBIGUOUS_COUNT * (TEXT_AMBIGUOUS_CHARS * 4 + 1)));
  return lists->ambiguousTable ? 0 : 1;
}

// Entries fill from the front, so the first empty one ends the search. Duplicates are judged after
// the cut to TEXT_AMBIGUOUS_CHARS characters, and a new value that finds the table full is dropped
// with 0.
int addAmbiguousChar(const char* value) {
  TextRecognitionLists* l = textLists();
  if (ensureAmbiguousTable(l) != 0) return 1;
  if (!value || !*value) return 0;
  size_t bytes = utf8Prefix(value, TEXT_AMBIGUOUS_CHARS);
  for (auto& entry : std::span(l->ambiguousTable, TEXT_AMBIGUOUS_COUNT)) {
    if (!entry[0]) {
      std::memcpy(entry, value, bytes);
      entry[bytes] = 0;
      return 0;
    }
    if (std::strlen(entry) == bytes && std::memcmp(entry, value, bytes) == 0) return 0;
  }
  return 0;
}

int addIcrFontFile(const char* path) { return addFontFileToList(&textLists()->configuredFontList, path); }

int addDictionaryFile(const char* path) {
  TextRecognitionLists* l = textLists();
  if (!path) return 0;
  char* copy = strdup(path);
  auto** grown = static_cast<char**>(std::calloc(l->dictionaryCount + 1, sizeof(char*)));
  if (!copy || !grown) {
    std::free(copy);
    std::free(grown);
    return 1;
  }
  // The strings move by pointer, so only the old array is freed below. With two names, three slots
  // are allocated and the copy goes to index 2.
  for (int32_t i = 0; i < l->dictionaryCount; ++i) grown[i] = l->dictionaryList[i];
  grown[l->dictionaryCount] = copy;
  std::free(l->dictionaryList);
  l->dictionaryList = grown;
  ++l->dictionaryCount;
  return 0;
}

void unusedTextSetting(const char* const*) {}

char** buildNarrowAmbiguous(const TextRecognitionLists* lists) {
  // Each entry holds a whole label of 8 bytes and its NUL, so an 8-character
  // string reaches the recogniser.
  auto** table = static_cast<char**>(std::calloc(TEXT_AMBIGUOUS_COUNT, sizeof(char*)));
  if (!table) return nullptr;
  for (int i = 0; i < TEXT_AMBIGUOUS_COUNT; ++i) {
    table[i] = static_cast<char*>(std::calloc(TEXT_AMBIGUOUS_CHARS + 1, 1));
    if (!table[i]) {
      // Slots from i on are still null from calloc, so the release has to accept null strings.
      freeNarrowAmbiguous(table);
      return nullptr;
    }
    const char* entry = lists->ambiguousTable ? lists->ambiguousTable[i] : "";
    // The limit is in bytes: eight ASCII letters are copied, while five two-byte characters make
    // 10 bytes and leave the slot empty.
    if (std::strlen(entry) <= TEXT_AMBIGUOUS_CHARS) std::strcpy(table[i], entry);
  }
  return table;
}

// Expects all TEXT_AMBIGUOUS_COUNT slots, as buildNarrowAmbiguous allocates them.
void freeNarrowAmbiguous(char** table) { freeStringArray(table, TEXT_AMBIGUOUS_COUNT); }
