// Writing modified images back to their files: the drawing-save pass, the
// close-time pass, and the save of one definition's image, which replaces an
// existing file only by renaming a whole new one over it.
#include "plugin/images/imagesave.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "host/render/imagefile.h"
#include "plugin/commands/errorreport.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imageformats.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"
#include "plugin/shell/paths.h"

namespace {

// The extension of the path's file name, without the dot; empty when none.
std::string extensionOf(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= start) return {};
  return path.substr(dot + 1);
}

bool extIn(const std::string &ext, std::initializer_list<const char *> list) {
  for (const char *e : list)
    if (strcasecmp(ext.c_str(), e) == 0) return true;
  return false;
}

int tiffSettingType() { return FileTypeForTiffSetting(RastLayerTable.current->tiffCompression); }

// The file type when the drawing is saved, by the target's extension.
int typeAtDrawingSave(const std::string &target) {
  const std::string ext = extensionOf(target);
  if (extIn(ext, {"b4", "c4", "g3", "g4", "img", "oce", "opt", "ps", "rlc", "rnl", "cit", "mmr"})) return 19;
  if (extIn(ext, {"cg4", "gp4", "cal", "mil", "nkk"})) return 12;
  if (extIn(ext, {"tif"})) return tiffSettingType();
  if (extIn(ext, {"bmp", "dib"})) return 15;
  if (extIn(ext, {"pcx"})) return 21;
  if (extIn(ext, {"png"})) return 14;
  return 0;
}

int typeAtClose(const std::string &target) { return extIn(extensionOf(target), {"tif"}) ? tiffSettingType() : 0; }

// The ids of the image dictionary's definitions; false when the drawing has
// none or it does not open (text 872 said when asked).
bool imageDefinitions(host::Database &db, std::vector<host::ObjectId> *ids, bool reportUnopened) {
  host::ObjectId dictId;
  if (db.imageDictionary(&dictId, false) != host::Es::Ok || dictId.isNull()) return false;
  auto dict = db.open<host::Dictionary>(dictId, host::OpenMode::ForRead);
  if (!dict) {
    if (reportUnopened) PromptLine(PromptText(872));
    return false;
  }
  for (const auto &entry : dict->entries()) ids->push_back(entry.second);
  return true;
}

// Yes on the command line; Enter, No and the end of input keep the file.
bool commandLineYes(const std::string &target) {
  std::string keywords;
  for (const KeywordEntry *row = YesNoKeywordTable; row->name; ++row)
    keywords += (keywords.empty() ? "" : " ") + std::string(row->name);
  int value = -1;
  const std::string question = FormatText(PromptText(913), target.c_str()) + " ";
  return AskKeyword(YesNoKeywordTable, keywords.c_str(), question.c_str(), &value) && value == 1;
}

// A claimed temporary file, removed unless it was kept. It holds the
// caller's buffer, so taking it on cannot fail.
struct TemporaryFile {
  const char *path = nullptr;
  ~TemporaryFile() {
    if (path) std::remove(path);
  }
};

int saveDefImage(host::ObjectId defId, const char *path, int type) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr || path == nullptr || path[0] == '\0') return 0;
  const std::string target = path;
  auto def = db->open<host::ImageDef>(defId, host::OpenMode::ForWrite);
  if (!def) return 0;
  const std::shared_ptr<host::PixelBuffer> pixels = def->pixels();
  if (!pixels) {
    acutPrintf("\n pImage is NULL - can't copy image - Out of memory\n");
    return 0;
  }
  if (!IsImageValid(pixels.get())) {
    acutPrintf("\n pImage not valid\n");
    return 0;
  }
  if (type == 0) {
    int flags = 0;
    type = GetFileTypeOfImage(*def, &flags);
    if ((flags & 2) == 0) type = 1;
  }

  // The image is written whole under a claimed temporary name beside the
  // target and only then renamed over it: neither an existing file nor a new
  // one is ever left half written. A folder or a device is never replaced.
  struct stat st {};
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    PrintText("\n%s: not a regular file\n", target.c_str());
    return 0;
  }
  char temp[PathBufferSize] = {};
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  if (folder.size() >= PathBufferSize) return 0;
  std::snprintf(temp, sizeof temp, "%s", folder.c_str());
  if (!MakeTempTifName(temp)) {
    ReportLastOsError();
    return 0;
  }
  TemporaryFile claimed{temp};
  const std::string writePath = temp;
  // The names the definition may take, made before anything is written so
  // that taking them cannot fail: the target's, or the temporary file's.
  std::string newSource[2] = {target, writePath}, newActive[2] = {target, writePath};
  if (!WriteImageFile(*def, *pixels, writePath.c_str(), type)) return 0;
  int used = 0;
  if (std::rename(writePath.c_str(), target.c_str()) != 0) {
    ReportLastOsError();
    used = 1;
  }
  claimed.path = nullptr;
  // The definition follows its image to a new file (a save under another
  // name, or a target that could not be replaced); the name it was given
  // stays while the file is the same.
  if (newActive[used] != def->activeFile) {
    def->sourceFile.swap(newSource[used]);
    def->activeFile.swap(newActive[used]);
  }
  def->modified = false;
  // Told once all is done; a message that cannot be had changes nothing.
  try {
    if (used == 1) {
      acutPrintf("\n \n");
      PromptLine(PromptText(1127));
    }
    PrintText(PromptText(889), def->activeFile.c_str());
  } catch (const std::bad_alloc &) {
  }
  return 1;
}

} // namespace

int SaveDefImage(host::ObjectId defId, const char *path, int type) {
  // Memory running short anywhere fails the save with every file as it was.
  try {
    return saveDefImage(defId, path, type);
  } catch (const std::bad_alloc &) {
    acutPrintf("\n pImage is NULL - can't copy image - Out of memory\n");
    return 0;
  }
}

int SaveImageToFile(const char *path, int type) {
  const host::ObjectId defId = GetZevState().GetSaveDefId();
  if (defId.isNull()) return 0;
  return SaveDefImage(defId, path, type);
}

int SaveModifiedImages() {
  CZevState &state = GetZevState();
  state.SetSaveDefId({});
  acutPrintf("\n");
  host::Database *db = WorkingDatabase();
  std::vector<host::ObjectId> ids;
  if (db == nullptr || !imageDefinitions(*db, &ids, true)) return 0;
  if (ids.empty()) {
    PromptLine(PromptText(873));
    return 0;
  }
  int failures = 0;
  for (host::ObjectId id : ids) {
    state.SetSaveDefId({});
    auto def = db->open<host::ImageDef>(id, host::OpenMode::ForRead);
    if (!def) continue;
    if (!def->isLoaded()) {
      PromptLine(PromptText(888));
      continue;
    }
    acutPrintf("\n");
    const int entities = def->entityCount();
    if (entities == 0) continue;
    const std::string target = def->activeFile;
    if (def->pixels()->model() != host::PixelModel::Bitonal) {
      PrintText(PromptText(891), entities);
      continue;
    }
    if (!def->modified) {
      PrintText(PromptText(890), target.c_str());
      acutPrintf("\n");
      continue;
    }
    const int type = typeAtDrawingSave(target);
    state.SetSaveDefId(id);
    def.close();
    if (!SaveImageToFile(target.c_str(), type)) {
      PrintText(PromptText(887), target.c_str());
      ++failures;
    }
  }
  state.SetSaveDefId({});
  return failures == 0 ? 1 : 0;
}

int SaveModifiedImagesAsk(int ask) {
  CZevState &state = GetZevState();
  state.SetSaveDefId({});
  acutPrintf("\n");
  host::Database *db = WorkingDatabase();
  std::vector<host::ObjectId> ids;
  if (db == nullptr || !imageDefinitions(*db, &ids, false)) return 0;
  for (host::ObjectId id : ids) {
    state.SetSaveDefId({});
    auto def = db->open<host::ImageDef>(id, host::OpenMode::ForRead);
    if (!def) continue;
    if (!def->isLoaded()) PromptLine(PromptText(888));
    if (def->activeFile.empty()) continue;
    acutPrintf("\n");
    const std::string target = def->activeFile;
    if (!def->isLoaded() || def->pixels()->model() != host::PixelModel::Bitonal || !def->modified) continue;
    if (ask == 1) {
      const std::string question = FormatText(PromptText(1003), target.c_str()) + "\n\t" + PromptText(1004);
      int yes = 0;
      def.close();
      if (!YesNoCancelBox(question.c_str(), &yes)) break;
      if (!yes) continue;
    } else {
      // Without dialogs the same question goes to the command line, so the
      // edits are never dropped unseen.
      def.close();
      if (!commandLineYes(target)) continue;
    }
    state.SetSaveDefId(id);
    if (!SaveImageToFile(target.c_str(), typeAtClose(target))) {
      PrintText(PromptText(887), target.c_str());
      break;
    }
  }
  state.SetSaveDefId({});
  return 0;
}

void WarnReadOnlyImages() {
  host::Database *db = WorkingDatabase();
  std::vector<host::ObjectId> ids;
  if (db == nullptr || !IsDrawingWritable() || !imageDefinitions(*db, &ids, false)) return;
  for (host::ObjectId id : ids) {
    auto def = db->open<host::ImageDef>(id, host::OpenMode::ForRead);
    if (!def || def->activeFile.empty()) continue;
    if (!IsReadWritable(def->activeFile.c_str())) {
      PromptLine(PromptText(1165));
      return;
    }
  }
}
