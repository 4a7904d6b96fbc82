// Handlers of commands whose work is not built yet: text picks, edge
// vectorizing and text recognition. Each answers REDIT_ST_NOT_BUILT
// and changes nothing; the dispatcher already does its own steps around them.
#pragma once

#include <cstdint>

#include "engine/rasteredit.h"

// "An operation failed for another reason": the command cannot run.
constexpr int32_t REDIT_ST_NOT_BUILT = REDIT_ST_FAILED;

// Text picks: along a line, in a window, and the clean-up driver's text.
int32_t pickText(int32_t code, void* record);

// Edge vectorizing and text recognition.
int32_t convertTextSelection(reditTextConvert* record);
int32_t edgeSelection(reditEdge* record);
int32_t trainText(reditTextTrain* record);
int32_t icrInit(reditICRInit* record);
int32_t icrOpen(reditICROpen* record);
int32_t icrTrain(reditICRTrain* record);
int32_t icrSave(reditICRSave* record);
int32_t icrClose(reditICRClose* record);
int32_t textWordInit(reditTextWordInit* record);
int32_t textWordSave(reditTextWordSave* record);
int32_t textTouchInit(reditTextTouchInit* record);
