// Not-built handlers: each refuses with REDIT_ST_NOT_BUILT until its command's
// work replaces it.
#include "engine/pending.h"

int32_t pickText(int32_t, void*) { return REDIT_ST_NOT_BUILT; }
int32_t convertTextSelection(reditTextConvert*) { return REDIT_ST_NOT_BUILT; }
int32_t edgeSelection(reditEdge*) { return REDIT_ST_NOT_BUILT; }
int32_t trainText(reditTextTrain*) { return REDIT_ST_NOT_BUILT; }
int32_t icrInit(reditICRInit*) { return REDIT_ST_NOT_BUILT; }
int32_t icrOpen(reditICROpen*) { return REDIT_ST_NOT_BUILT; }
int32_t icrTrain(reditICRTrain*) { return REDIT_ST_NOT_BUILT; }
int32_t icrSave(reditICRSave*) { return REDIT_ST_NOT_BUILT; }
int32_t icrClose(reditICRClose*) { return REDIT_ST_NOT_BUILT; }
int32_t textWordInit(reditTextWordInit*) { return REDIT_ST_NOT_BUILT; }
int32_t textWordSave(reditTextWordSave*) { return REDIT_ST_NOT_BUILT; }
int32_t textTouchInit(reditTextTouchInit*) { return REDIT_ST_NOT_BUILT; }
