// The door through which the text-recognition library serves the engine's
// text codes. The engine sits below that library and cannot call it by name:
// whoever links both installs a table of its entry points here. Without a
// table (or a slot) a text code refuses as a command that is not built.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"
#include "rastapi/rastapi.h"

struct reditTextHooks {
  // REDIT_TEXTLINE and REDIT_TEXTWINDOW inside an open selection: an engine status.
  int32_t (*pickTextLine)(reditTextLine* record);
  int32_t (*pickTextWindow)(reditTextWindow* record);
  // REDIT_CONVERT_TEXT on a copy of the settled selection, which stays the
  // engine's: 1 done, 0 failed.
  int32_t (*convertText)(reditTextConvert* record, rastImage selectionCopy);
  // REDIT_TRAIN_TEXT; the result is not examined.
  int32_t (*trainText)(reditTextTrain* record);
  // The font codes: icrInit 1 done, 0 failed; icrOpen and icrSave an engine
  // status; icrTrain not examined; icrClose 1 closed, 0 no such font.
  int32_t (*icrInit)(reditICRInit* record);
  int32_t (*icrOpen)(reditICROpen* record);
  int32_t (*icrTrain)(reditICRTrain* record);
  int32_t (*icrSave)(reditICRSave* record);
  int32_t (*icrClose)(reditICRClose* record);
  // Word and touching data: the back ends' own results (0, 1 or 2).
  int32_t (*wordInit)(reditTextWordInit* record);
  int32_t (*wordSave)(reditTextWordSave* record);
  int32_t (*touchInit)(reditTextTouchInit* record);
};

// Copies the table (null removes it).
void reditSetTextHooks(const reditTextHooks* hooks);

// The engine's side of each text code: the hook called and its result turned
// into the engine's status.
int32_t pickText(int32_t code, void* record);
int32_t convertTextSelection(reditTextConvert* record);
int32_t runTextCode(int32_t code, void* record);
