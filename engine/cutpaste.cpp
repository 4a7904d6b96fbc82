// The selection leaving the engine (cut to a raster file or to the in-memory
// paste buffer), coming back in as a new selection (paste), and the scaled
// picture of a window written to a file.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/engineops.h"
#include "engine/filereplace.h"
#include "engine/rasteredit.h"
#include "korvane/boolean.h"

namespace {

constexpr const char* kPasteBuffer = "PasteBuffer";

bool memoryRanOut() { return rastGetLastError() == RAST_ERR_NOMEM; }

// A fresh blank first register image of the current image's size; when even
// that cannot be had the engine enters its out-of-memory mode.
int32_t renewRegister1(int32_t status) {
  if (engine.register1) rastFreeImage(engine.register1);
  engine.register1 = rastAllocRegisterImage(engine.current);
  return engine.register1 ? status : enterOutOfMemoryMode();
}

void roundWindow(G_EXTENTS* w) {
  w->xmin = std::floor(w->xmin + 0.5);
  w->ymin = std::floor(w->ymin + 0.5);
  w->xmax = std::floor(w->xmax + 0.5);
  w->ymax = std::floor(w->ymax + 0.5);
}

int32_t cutToBuffer(const G_EXTENTS* window) {
  if (!engine.selection) return REDIT_ST_NOTHING;
  if (engine.pasteBuffer) rastFreeImage(engine.pasteBuffer);
  // The scaler's window is continuous: the inclusive pixel window ends one
  // further, which makes the copy exactly 1:1.
  const G_EXTENTS continuous{window->xmin, window->ymin, window->xmax + 1, window->ymax + 1};
  engine.pasteBuffer =
      rastScaleImageWindow(engine.selection, window->xmax - window->xmin + 1,
                           window->ymax - window->ymin + 1, &continuous);
  if (!engine.pasteBuffer) return memoryRanOut() ? REDIT_ST_NO_MEMORY : rastGetLastError();
  engine.pasteUnits = currentLayerUnits();
  return REDIT_OK;
}

int32_t cutToFile(const char* path, const G_EXTENTS* window, int32_t format) {
  if (path[0] == '\0') return REDIT_ST_FILE_NAME;
  ReplacingFile out;
  if (!out.open(path, nullptr)) return REDIT_ST_FILE_NAME;
  if (rastExportImageWindow(out.stream(), engine.selection, format, engine.userData, nullptr,
                            nullptr, window, 0) &&
      out.commit())
    return REDIT_OK;
  // The selection is opened again so that the user can try once more.
  engine.sel.selecting = 1;
  engine.sel.mode = REDIT_MODE_ADD;
  engine.sel.lastPickCode = REDIT_WINDOW;
  return REDIT_ST_WRITE_FAILED;
}

// The picture to paste, or null with the status to return.
rastImage pastedPicture(const reditPaste* record, FILE* file, int32_t* status) {
  const double rowDPI = REDIT_PASTE_ROW_DPI(record), columnDPI = REDIT_PASTE_COLUMN_DPI(record);
  rastImage picture;
  rastClearLastError();
  if (!file) {
    rastImage buffer = engine.pasteBuffer;
    const double k = currentLayerUnits() / engine.pasteUnits;
    // The record's row DPI drives the columns, as for loading.
    const double fx = rowDPI == 0 || columnDPI == 0 ? 1 : columnDPI / rastGetImageRowDPI(buffer) * k;
    const double fy = rowDPI == 0 || columnDPI == 0 ? 1 : rowDPI / rastGetImageColumnDPI(buffer) * k;
    // The scaler shifts even an unscaled picture by a row: same size is a copy.
    picture = fx == 1 && fy == 1 ? rastCopyImage(buffer) : rastScaleImage(buffer, fx, fy, 1);
  } else {
    rioFormatId read = 0;
    void* userData = nullptr;
    picture = rowDPI != 0 && columnDPI != 0
                  ? rastImportScaleImage(file, REDIT_PASTE_FMT(record), nullptr, &read, &userData,
                                         columnDPI, rowDPI, nullptr)
                  : rastImportImage(file, REDIT_PASTE_FMT(record), nullptr, &read, &userData,
                                    nullptr);
    std::free(userData);
  }
  if (!picture) *status = memoryRanOut() ? REDIT_ST_NO_MEMORY : REDIT_ST_NOT_RASTER;
  return picture;
}

}  // namespace

int32_t cutToFileOrBuffer(reditCut* record) {
  if (!engine.current) return REDIT_ST_NO_IMAGE;
  G_EXTENTS* window = REDIT_CUT_WINDOW(record);
  roundWindow(window);
  clipExtentsToImage(window, engine.current);
  const char* path = REDIT_CUT_FN(record);
  const int32_t status = std::strcmp(path, kPasteBuffer) == 0
                             ? cutToBuffer(window)
                             : cutToFile(path, window, REDIT_CUT_FMT(record));
  if (status != REDIT_OK) return status;
  if (engine.sel.pickKind == 1) return eraseSelection();
  setDisplayColors(engine.foreground, engine.foreground);
  displayImage(engine.selection);
  return applySelection();
}

int32_t pasteFromFileOrBuffer(reditPaste* record) {
  const char* path = REDIT_PASTE_FN(record);
  FILE* file = nullptr;
  if (std::strcmp(path, kPasteBuffer) == 0) {
    if (!engine.pasteBuffer) return REDIT_ST_NOTHING;
  } else {
    if (path[0] == '\0') return REDIT_ST_FILE_NAME;
    file = std::fopen(path, "rb");
    if (!file) return REDIT_ST_FILE_NAME;
  }
  struct CloseFile {
    FILE* f;
    ~CloseFile() {
      if (f) std::fclose(f);
    }
  } closeFile{file};
  if (!engine.current) return REDIT_ST_NO_IMAGE;
  if (!mergeSelectionBack()) return REDIT_ST_NO_MEMORY;

  rastImage c = engine.current, s = engine.selection;
  if (engine.register1) rastFreeImage(engine.register1);
  engine.register1 = nullptr;
  // The kept selection is given up only once there is a picture to paste,
  // and the current image's journal only once the paste is staged: a paste
  // that fails before its merge leaves the last edit undoable.
  int32_t status = REDIT_OK;
  rastImage picture = pastedPicture(record, file, &status);
  if (!picture) return renewRegister1(status);
  const bool warned = rastGetLastError() != RAST_OK;
  rastClearImage(engine.register2);
  rastUndoDisableImage(s);
  rastClearImage(s);
  rastUndoResetImage(s);
  rastUndoEnableImage(s);

  rastImage placed = placeImageAt(picture, c, REDIT_PASTE_INSERT(record));
  if (!placed || !rastOrImage(s, placed, 0) || !rastAndImage(placed, c, 0)) {
    if (placed) rastFreeImage(placed);
    rastClearImage(s);
    rastUndoResetImage(s);
    return renewRegister1(REDIT_ST_NO_MEMORY);
  }
  engine.register1 = placed;
  rastPackWhiteImage(placed);
  // The merge's tiles are taken while the last edit can still be undone:
  // resetting the journal only gives tiles back, so the merge then cannot fail.
  if (!TPictureReserveJournaledCombine(c, s, TPICTURE_OR)) {
    rastClearImage(engine.register1);
    rastClearImage(s);
    rastUndoResetImage(s);
    return REDIT_ST_NO_MEMORY;
  }
  setDisplayColors(engine.foreground, engine.foreground);
  displayImage(s);
  rastUndoResetImage(c);
  rastUndoEnableImage(c);
  rastOrImage(c, s, 0);
  return warned ? REDIT_ST_READ_WARNING : REDIT_OK;
}

int32_t saveScaledSelection(reditSaveSelection* record) {
  if (!engine.current) return REDIT_ST_NO_IMAGE;
  const char* path = REDIT_SAVE_SELECTION_FN(record);
  if (path[0] == '\0') return REDIT_ST_FILE_NAME;
  ReplacingFile out;
  if (!out.open(path, nullptr)) return REDIT_ST_FILE_NAME;
  ScaledDrawing& sd = engine.scaled;
  sd.pending = 0;
  rastImage scaled = engine.register1;
  engine.register1 = nullptr;
  if (scaled && sd.angle != 0) {
    rastImage turned = rastRotateImage(scaled, sd.angle, nullptr, 0);
    if (turned) scaled = turned;
    else rastFreeImage(scaled);
    scaled = turned;
  }
  if (scaled && sd.quarterTurn) {
    rastImage sized = rastResizeImage(scaled, sd.rows, sd.columns);
    if (!sized) rastFreeImage(scaled);
    scaled = sized;
  }
  if (!scaled) return renewRegister1(REDIT_ST_NO_MEMORY);
  int32_t status = REDIT_ST_WRITE_FAILED;
  if (rastExportImage(out.stream(), scaled, REDIT_SAVE_SELECTION_FMT(record), engine.userData,
                      nullptr, nullptr) &&
      out.commit()) {
    setDisplayColors(engine.foreground, engine.foreground);
    displayImage(engine.selection);
    status = REDIT_OK;
  }
  rastFreeImage(scaled);
  return renewRegister1(status);
}
