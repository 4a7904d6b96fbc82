// The text codes of RasterEdit over the installed text-recognition table: the
// engine's steps around each back end and the turning of back-end results
// into the statuses the commands expect.
#include "engine/texthooks.h"

#include "engine/engineops.h"
#include "engine/pending.h"

namespace {

reditTextHooks hooks{};

template <class Record>
Record* as(void* handle) {
  return static_cast<Record*>(handle);
}

// The recognised selection leaves the picture as REDIT_ERASE would leave it.
int32_t eraseRecognised() {
  const int32_t status = eraseSelection();
  if (status == REDIT_OK) engine.sel.pickHeld = 0;
  return status;
}

}  // namespace

void reditSetTextHooks(const reditTextHooks* table) {
  hooks = table ? *table : reditTextHooks{};
}

int32_t pickText(int32_t code, void* record) {
  if (code == REDIT_TEXTLINE && hooks.pickTextLine)
    return hooks.pickTextLine(as<reditTextLine>(record));
  if (code == REDIT_TEXTWINDOW && hooks.pickTextWindow)
    return hooks.pickTextWindow(as<reditTextWindow>(record));
  return REDIT_ST_NOT_BUILT;
}

// The back end works on a copy, so that whatever it does to its pixels the
// selection is still whole to go back or to be erased.
int32_t convertTextSelection(reditTextConvert* record) {
  if (!hooks.convertText) return REDIT_ST_NOT_BUILT;
  rastImage copy = rastCopyImage(engine.selection);
  if (!copy) {
    applySelection();
    return REDIT_OK;
  }
  const int32_t done = hooks.convertText(record, copy);
  rastFreeImage(copy);
  if (done && record->delraster) return eraseRecognised();
  applySelection();
  return REDIT_OK;
}

int32_t runTextCode(int32_t code, void* record) {
  switch (code) {
    case REDIT_TRAIN_TEXT:
      if (!hooks.trainText) break;
      hooks.trainText(as<reditTextTrain>(record));
      return REDIT_OK;
    case REDIT_TEXT_ICR_INIT:
      if (!hooks.icrInit) break;
      return hooks.icrInit(as<reditICRInit>(record)) ? REDIT_OK : REDIT_ST_FAILED;
    case REDIT_TEXT_ICR_OPEN:
      if (!hooks.icrOpen) break;
      return hooks.icrOpen(as<reditICROpen>(record));
    case REDIT_TEXT_ICR_TRAIN:
      if (!hooks.icrTrain) break;
      hooks.icrTrain(as<reditICRTrain>(record));
      return REDIT_OK;
    case REDIT_TEXT_ICR_SAVE:
      if (!hooks.icrSave) break;
      return hooks.icrSave(as<reditICRSave>(record));
    case REDIT_TEXT_ICR_CLOSE:
      if (!hooks.icrClose) break;
      return hooks.icrClose(as<reditICRClose>(record)) ? REDIT_OK : REDIT_ST_FAILED;
    case REDIT_TEXT_WORD_INIT:
      if (!hooks.wordInit) break;
      switch (hooks.wordInit(as<reditTextWordInit>(record))) {
        case 0: return REDIT_OK;
        case 1: return REDIT_ST_FILE_NAME;
        default: return 2;
      }
    case REDIT_TEXT_WORD_SAVE:
      if (!hooks.wordSave) break;
      return hooks.wordSave(as<reditTextWordSave>(record)) == 1 ? REDIT_ST_WRITE_FAILED : REDIT_OK;
    case REDIT_TEXT_TOUCH_INIT:
      if (!hooks.touchInit) break;
      switch (hooks.touchInit(as<reditTextTouchInit>(record))) {
        case 1: return REDIT_ST_FILE_NAME;
        case 2: return REDIT_ST_OUT_OF_MEMORY_MODE;
        default: return REDIT_OK;
      }
    default:
      break;
  }
  return REDIT_ST_NOT_BUILT;
}
