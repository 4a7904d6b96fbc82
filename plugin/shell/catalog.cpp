// Loading the two catalogues from the support path and looking texts up.
// Tables are read once per load; a table replaced by a later load is kept
// (texts handed out stay valid) until the process ends.
#include "plugin/shell/catalog.h"

#include <cstdio>

#include "host/app/facade.h"
#include "plugin/shell/catalogreader.h"
#include "plugin/shell/paths.h"

PromptTable *MainPromptTable = nullptr;
PromptTable *DialogPromptTable = nullptr;

namespace {

// Owns every table loaded in this process.
std::vector<std::unique_ptr<PromptTable>> &loadedTables() {
  static std::vector<std::unique_ptr<PromptTable>> tables;
  return tables;
}

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};

// Steps shared by both catalogues; the table or null (failure printed).
PromptTable *loadCatalogue(const char *fileName, std::unique_ptr<std::FILE, FileCloser> *openFile) {
  char path[PathBufferSize];
  if (vyr_FindFile(fileName, path) != host::RTNORM) {
    acutPrintf("vyr_FindFile() cannot find %s.\n", fileName);
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
  if (!file) {
    acutPrintf("ERROR: Unable to open prompts file %s.\n", fileName);
    std::fflush(stdout);
    return nullptr;
  }
  std::unique_ptr<PromptTable> table = LoadPromptTable(file.get());
  if (!table) {
    std::printf("ERROR: %s: Initialization of prompt table failed.\n", fileName);
    acutPrintf("ERROR: %s: Initialization of prompt table failed.\n", fileName);
    std::fflush(stdout);
    return nullptr;
  }
  loadedTables().push_back(std::move(table));
  *openFile = std::move(file);
  return loadedTables().back().get();
}

} // namespace

std::unique_ptr<PromptTable> LoadPromptTable(std::FILE *file) {
  if (file == nullptr) return nullptr;
  return ParsePromptFile(file, ModuleCodePage());
}

int LoadDialogPrompts() {
  std::unique_ptr<std::FILE, FileCloser> file;
  PromptTable *table = loadCatalogue("breldlg.pmt", &file);
  if (table == nullptr) return 0;
  DialogPromptTable = table;
  return 1;
}

int LoadMainPrompts() {
  std::unique_ptr<std::FILE, FileCloser> file;
  PromptTable *table = loadCatalogue("brel.pmt", &file);
  if (table == nullptr) return 0;
  MainPromptTable = table;
  FillKeywordTables();
  FillCommandNames();
  file.reset();
  ReadStartupConfig();
  return 1;
}

const char *GetPromptText(const PromptTable *table, int n) {
  if (table == nullptr) return "Prompt Table non-existent!";
  if (n < 0 || n >= table->count) return "Prompt out of range of table!";
  return table->texts[n];
}

const char *PromptText(int n) { return GetPromptText(MainPromptTable, n); }
const char *DlgPromptText(int n) { return GetPromptText(DialogPromptTable, n); }
