// Writing the current image to a raster file. The picture in memory is never
// changed by a save: a rotated save writes a turned copy. The file is written
// beside its target and renamed over it, so a failed save leaves the old file.
#include <cstring>
#include <string>

#include "engine/engineops.h"
#include "engine/filereplace.h"
#include "engine/rasteredit.h"

int32_t saveCurrentImage(reditSave* record) {
  if (!engine.current) return REDIT_ST_NO_IMAGE;
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;
  rastClearImage(engine.register1);
  rastClearImage(engine.register2);
  rastClearImage(engine.selection);
  rastUndoResetImage(engine.selection);

  rastImage turned = nullptr;
  const double angle = REDIT_SAVE_ANGLE(record);
  if (angle != 0) {
    // Turned as a copy: a turn in place that fails part way releases the
    // picture it was given, so the caller cannot tell what is left to free.
    turned = rastRotateImage(engine.current, angle, nullptr, 1);
    if (!turned) return REDIT_ST_ROTATION_FAILED;
  }
  struct FreeTurned {
    rastImage& image;
    ~FreeTurned() {
      if (image) rastFreeImage(image);
    }
  } freeTurned{turned};

  char* path = REDIT_SAVE_FN(record);
  const setSaveFunc pageFunc = REDIT_SAVE_CALLBACK(record);
  // The caller may hold the target open as a multi-page file: then it is
  // written under the name with its last character replaced by '$'.
  std::string target = path;
  bool dollarName = false;
  if (pageFunc) {
    char* held = nullptr;
    pageFunc(0, &held);
    if (held && path[0] != '\0' && std::strcmp(held, path) == 0) {
      path[std::strlen(path) - 1] = '$';
      dollarName = true;
    }
  }
  if (target.empty()) return REDIT_ST_FILE_NAME;
  ReplacingFile out;
  if (!out.open(target.c_str(), dollarName ? path : nullptr)) return REDIT_ST_FILE_NAME;
  if (!rastExportImage(out.stream(), turned ? turned : engine.current, REDIT_SAVE_FMT(record),
                       engine.userData, nullptr, pageFunc))
    return REDIT_ST_WRITE_FAILED;
  return out.commit() ? REDIT_OK : REDIT_ST_WRITE_FAILED;
}
