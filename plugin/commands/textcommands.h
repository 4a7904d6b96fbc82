// The text-recognition commands and hooks the module calls: the three
// command bodies, the string callback that makes the text entities, the
// shutdown at the close of the last document and the release at unload, and
// the training dialog.
#pragma once

#include <cstdint>
#include <string>

#include "textrec/textrecords.h"

int GTCONFIG(int flag);
int GTCONVRT(int flag);
int GTRAIN(int flag);
// One text entity per non-empty string at its place (pixels), height
// (pixels) and orientation (degrees). 1, or 0 when an entity could not be
// made (the conversion then fails and the entities already made go).
int32_t callbackTextString(int32_t count, char **strings, double *heights, textPoint *positions,
                           int16_t orientation, int32_t firstGroup);
// Offers to save the training font and the user dictionary, saves what the
// user confirms and drops the fonts saved.
void textRecognitionShutdown();
// Frees every list, font, dictionary and touching table, as the module
// unloads.
void textRecognitionUnload();
