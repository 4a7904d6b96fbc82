// The engine's text codes served by this library: each record's fields handed
// to its back end, with the engine's own images and drawing context.
#include "textrec/textengine.h"

#include "engine/enginestate.h"
#include "engine/texthooks.h"

namespace {

// The sizes go by address, so the normalised minimum and maximum come back to the caller in the
// record. The images and drawing context are the engine's, read at the time of the call.
int32_t pickLine(reditTextLine* r) {
  return selectTextAlongLine(&r->SourceLine, &r->CharSizeMin, &r->CharSizeMax, &engine.gc,
                             engine.current, engine.register1, engine.register2,
                             engine.selection);
}

int32_t pickWindow(reditTextWindow* r) {
  return selectTextInWindow(&r->Window, &r->CharSizeMin, &r->CharSizeMax, &engine.gc,
                            engine.current, engine.register1, engine.register2,
                            engine.selection);
}

// Recognition uses the image up and leaves it white, so it must not be a picture still needed. The
// orientations come from icrTemplateList() and not from the record: two templates mean up to two
// callbacks, and an empty list gives none yet still returns 1 once recognition succeeds.
// wordlowsim arrives as forceFit and wordhighsim as verify.
int32_t convert(reditTextConvert* r, rastImage copy) {
  return convertText(copy, int32_t(r->char_alignment), r->spacesize,
                     reinterpret_cast<textStringFunc>(r->callback), icrTemplateList(),
                     int32_t(r->recogthresh), r->icrflag, r->maxSpaces, r->minCharSize,
                     r->maxCharSize, r->ambiguous, r->numAmbiguous, r->ptrVerifyFunction,
                     r->wordflag, r->wordlowsim, r->wordhighsim, r->ptrWordVerifyFunction,
                     r->touchflag);
}

int32_t train(reditTextTrain* r) {
  return trainText(r->numOrients, r->SearchOrientations, r->numChars, r->SearchChars,
                   r->ptrVerifyFunction);
}

int32_t fontInit(reditICRInit* r) { return icrInit(r->orientations, r->numOfOrients); }
// The file id written here is what the train, save and close records have to carry.
int32_t fontOpen(reditICROpen* r) {
  return icrOpen(r->fileName, &r->fileID, &r->numOfChars, &r->errorCode);
}
int32_t fontTrain(reditICRTrain* r) { return icrTrain(r->fileID, r->trainOn); }
int32_t fontSave(reditICRSave* r) { return icrSave(r->fileName, r->fileID, &r->numOfChars); }
int32_t fontClose(reditICRClose* r) { return icrClose(&r->fileID); }

int32_t wordInit(reditTextWordInit* r) {
  return textWordInit(r->dictCount, r->dictNameList, r->errorFlagList, r->trainIndex,
                      r->simFileName);
}
int32_t wordSave(reditTextWordSave* r) { return textWordSave(&r->numOfWords); }
int32_t touchInit(reditTextTouchInit* r) { return textTouchInit(r->cfgFileName, r->refFileName); }

}  // namespace

void textrecInstallEngineHooks() {
  // Filled by position, so each function must stand where reditTextHooks has its member.
  const reditTextHooks table{pickLine, pickWindow, convert, train,    fontInit, fontOpen,
                             fontTrain, fontSave,  fontClose, wordInit, wordSave, touchInit};
  reditSetTextHooks(&table);
}
