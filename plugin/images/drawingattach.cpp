// Image files attached when a drawing starts: the files the launcher handed
// over (each taken once: reading a value deletes it), and an image named like
// the drawing, found beside it.
//
// A handed-over value is outside input: it is attached only when it names a
// regular file by an absolute path within the length limit; any other value
// is named in a message and skipped.
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "host/app/facade.h"
#include "host/db/database.h"
#include "host/db/dictionary.h"
#include "host/db/imagedef.h"
#include "plugin/commands/layerstate.h"
#include "plugin/commands/openrasters.h"
#include "plugin/images/activeimage.h"
#include "plugin/images/imagecommands.h"
#include "plugin/images/imageentity.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/handoff.h"
#include "plugin/shell/input.h"
#include "plugin/shell/pathparts.h"
#include "plugin/shell/paths.h"

namespace {

constexpr int kMaxHandoffImages = 99;
// Values shorter than this end the hand-off list.
constexpr size_t kMinHandoffLength = 4;
// A handed-over value that is not an attachable file.
constexpr int kTextHandoffRefused = 1225;

RastLayerState &currentState() { return RastLayerTable.current ? *RastLayerTable.current : RasterSettings; }

// Whether a definition of the image dictionary already shows a file of
// this name and extension (in any folder); -1 when the dictionary is there
// but does not open.
int nameAlreadyAttached(const std::string &path) {
  host::Database *db = WorkingDatabase();
  host::ObjectId dictId;
  if (!db || db->imageDictionary(&dictId, false) != host::Es::Ok) return 0;
  auto dict = db->open<host::Dictionary>(dictId, host::OpenMode::ForRead);
  if (!dict) return -1;
  for (const auto &entry : dict->entries()) {
    auto def = db->open<host::ImageDef>(entry.second, host::OpenMode::ForRead);
    if (def && SamePathParts(def->sourceFile.c_str(), path.c_str(), 0, 1, 1)) return 1;
  }
  return 0;
}

} // namespace

int AttachImageFile(const std::string &path, const std::string &layerName) {
  const double origin[2] = {0, 0};
  return AttachImage(path, 1, nullptr, origin, layerName, currentState().color);
}

int AttachLauncherImages() {
  CVyrRegistryFileViewer key;
  if (!key.OpenKey()) return 0;
  int firstRead = 0;
  for (int n = 1; n <= kMaxHandoffImages; ++n) {
    std::string path;
    if (!key.TakeImage(n, &path)) break;
    if (n == 1) firstRead = 1;
    if (path.size() < kMinHandoffLength) break;
    if (!IsHandoffImagePath(path)) {
      PromptLine(FormatText(PromptText(kTextHandoffRefused), path).c_str());
      continue;
    }
    AttachImageFile(path, currentState().imageLayer);
  }
  key.CloseKey();
  return firstRead;
}

int AttachDrawingNamedImage(char *nameBuffer, size_t nameSize, char *extBuffer, size_t extSize,
                            const std::vector<std::string> &extensions) {
  char name[PathBufferSize];
  char folder[PathBufferSize];
  if (!GetSysvarStringInto(PromptText(177), name, sizeof name)) return 0;
  if (strcasecmp(name, PromptText(803)) == 0) return 0;
  if (!GetSysvarStringInto("DWGPREFIX", folder, sizeof folder)) folder[0] = '\0';
  std::string base = name;
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
  if (base.size() >= 256) return 0;
  for (const std::string &extension : extensions) {
    const std::string candidate = std::string(folder) + base + extension;
    char found[PathBufferSize];
    if (acedFindFile(candidate.c_str(), found, sizeof found) != host::RTNORM) continue;
    const int attached = nameAlreadyAttached(found);
    if (attached < 0) return 0;
    if (attached > 0) return 1;
    const std::string path = found;
    if (extension.size() >= extSize || path.size() >= nameSize) return 1;
    std::strcpy(extBuffer, extension.c_str());
    std::strcpy(nameBuffer, path.c_str());
    RastLayerState &state = currentState();
    const double origin[2] = {0, 0};
    host::ObjectId id;
    if (AttachImage(path, 0, &id, origin, state.imageLayer, state.color) && state.activateOnAttach == 1)
      ActivateAttachedImage(0, id, 1);
    return 1;
  }
  return 1;
}
